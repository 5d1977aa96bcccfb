// Destroy events that work on the layer whose removal destroyed their
// instance: layer_destroy_instances and layer_destroy called from the Destroy
// event of an instance that either of them is destroying. Each instance's
// event runs once, the calls end, and the pools hand out distinct records.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

enum NestedCall { NESTED_NONE, NESTED_DESTROY_INSTANCES, NESTED_DESTROY_LAYER };

int32_t s_layerId = -1;
NestedCall s_nested = NESTED_NONE;
std::vector<int32_t> s_destroyed;

void OnDestroy(CInstance* self, CInstance*)
{
    s_destroyed.push_back(self->m_id);
    // A runaway would call itself without end: stop well past the instances made.
    if (s_destroyed.size() > 16) return;
    if (s_nested == NESTED_NONE) return;
    RValue r = CallBuiltin(s_nested == NESTED_DESTROY_INSTANCES ? "layer_destroy_instances" : "layer_destroy",
                           {Num(s_layerId)});
    RValue_Release(&r);
}

struct LayerDestroyEvents : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"minion", -1, {{EVENT_DESTROY, 0, OnDestroy}}}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        s_destroyed.clear();
        s_nested = NESTED_NONE;
    }
    void TearDown() override
    {
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }
};

TEST_F(LayerDestroyEvents, EventsThatDestroyTheirOwnLayersInstancesOrLayer)
{
    const struct {
        const char* outer;
        NestedCall nested;
    } cases[] = {
        {"layer_destroy_instances", NESTED_DESTROY_LAYER},
        {"layer_destroy", NESTED_DESTROY_LAYER},
        // A walk that met the element being removed again never ended.
        {"layer_destroy_instances", NESTED_DESTROY_INSTANCES},
        {"layer_destroy", NESTED_DESTROY_INSTANCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " / nested " + std::to_string(c.nested));
        s_nested = NESTED_NONE;
        s_destroyed.clear();
        RValue made = CallBuiltin("layer_create", {Num(0), Str("Minions")});
        s_layerId = static_cast<int32_t>(made.val);
        CLayerBackgroundElement* bg = Layer_AllocBackgroundElement();
        bg->m_data = new CLayerBackgroundData();
        Layer_AddNewElement(room, Room_FindLayer(room, s_layerId), bg, true);
        std::vector<CInstance*> minions;
        for (int k = 0; k < 3; ++k) minions.push_back(Command_Create(0, 0, 0, 0, nullptr, nullptr, s_layerId));

        s_nested = c.nested;
        RValue r = CallBuiltin(c.outer, {Num(s_layerId)});
        RValue_Release(&r);
        s_nested = NESTED_NONE;

        std::multiset<int32_t> seen(s_destroyed.begin(), s_destroyed.end());
        EXPECT_EQ(seen.size(), 3u);
        for (CInstance* i : minions) {
            EXPECT_EQ(seen.count(i->m_id), 1u) << "instance " << i->m_id;
            EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
            EXPECT_FALSE(i->m_instanceFlags & INSTANCE_ON_LAYER);
        }
        CLayer* layer = Room_FindLayer(room, s_layerId);
        if (c.nested == NESTED_DESTROY_LAYER || std::string(c.outer) == "layer_destroy") {
            EXPECT_EQ(layer, nullptr);
        } else {
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->m_elementCount, 1);
            EXPECT_EQ(layer->m_elementsHead, bg);
            Room_DestroyLayer(room, s_layerId);
        }
        // No record went back to its pool twice.
        std::set<void*> taken;
        std::vector<CLayerInstanceElement*> elements;
        std::vector<CLayer*> layers;
        for (int k = 0; k < 8; ++k) {
            elements.push_back(Layer_AllocInstanceElement());
            layers.push_back(Layer_AllocLayer());
            taken.insert(elements.back());
            taken.insert(layers.back());
        }
        EXPECT_EQ(taken.size(), 16u);
        for (CLayerInstanceElement* e : elements) Layer_FreeElement(e);
        for (CLayer* l : layers) Layer_Free(l);
        room->RemoveDestroyedInstances(false);
    }
}

}  // namespace
