// Destroy events that work on the layer whose removal destroyed their
// instance: layer_destroy_instances and layer_destroy called from the Destroy
// event of an instance that either of them is destroying (each instance's
// event runs once, the calls end, and the pools hand out distinct records),
// and an instance made by such an event at the depth of the dying layer.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

enum NestedCall { NESTED_NONE, NESTED_DESTROY_INSTANCES, NESTED_DESTROY_LAYER, NESTED_SPAWN };

constexpr int32_t OBJECT_MINION = 0, OBJECT_SPARK = 1;

int32_t s_layerId = -1;
NestedCall s_nested = NESTED_NONE;
std::vector<int32_t> s_destroyed;

void OnDestroy(CInstance* self, CInstance*)
{
    s_destroyed.push_back(self->m_id);
    // A runaway would call itself without end: stop well past the instances made.
    if (s_destroyed.size() > 16) return;
    if (s_nested == NESTED_NONE) return;
    if (s_nested == NESTED_SPAWN) {
        Command_Create(OBJECT_SPARK, 0, 0, self->m_depth, nullptr, nullptr);
        return;
    }
    RValue r = CallBuiltin(s_nested == NESTED_DESTROY_INSTANCES ? "layer_destroy_instances" : "layer_destroy",
                           {Num(s_layerId)});
    RValue_Release(&r);
}

struct LayerDestroyEvents : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame(
            {objtest::ObjectDef{"minion", -1, {{EVENT_DESTROY, 0, OnDestroy}}}, objtest::ObjectDef{"spark"}}));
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
        for (int k = 0; k < 3; ++k) minions.push_back(Command_Create(OBJECT_MINION, 0, 0, 0, nullptr, nullptr, s_layerId));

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

// A spark made by a Destroy event at the depth of the dynamic layer being
// destroyed goes on a layer of its own and lives.
TEST_F(LayerDestroyEvents, AnInstanceMadeWhileItsDepthsLayerIsDestroyedLives)
{
    CInstance* minion = Command_Create(OBJECT_MINION, 0, 0, 7, nullptr, nullptr);
    const int32_t dying = minion->m_layerId;
    ASSERT_TRUE(Room_FindLayer(room, dying)->m_dynamic);
    s_nested = NESTED_SPAWN;
    RValue r = CallBuiltin("layer_destroy", {Num(dying)});
    RValue_Release(&r);
    s_nested = NESTED_NONE;

    EXPECT_TRUE(minion->m_instanceFlags & INSTANCE_DESTROYED);
    CInstance* spark = nullptr;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex == OBJECT_SPARK) spark = i;
    ASSERT_NE(spark, nullptr);
    EXPECT_FALSE(spark->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(spark->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(Room_FindLayer(room, dying), nullptr);
    CLayer* own = Room_FindLayer(room, spark->m_layerId);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->m_dynamic);
    EXPECT_EQ(own->m_depth, 7);
    EXPECT_EQ(own->m_elementCount, 1);
}

}  // namespace
