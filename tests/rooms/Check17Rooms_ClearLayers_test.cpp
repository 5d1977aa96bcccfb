// Game code run while a room's layers are all cleared (a sequence's clean-up
// event, at room end or when a saved room is read over the running room)
// naming by id a layer already gone: the call finds no layer, and the freed
// record, taken again by the next new layers, comes back as a fresh one.
#include <set>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

int32_t s_check17GoneLayer = -1;
std::vector<RValue> s_check17Args;
const char* s_check17Call = nullptr;

struct Check17ClearLayers : LayerGame {
    LayerRuntimeHooks savedHooks;
    void SetUp() override
    {
        LayerGame::SetUp();
        savedHooks = g_LayerRuntimeHooks;
        g_LayerRuntimeHooks.createSequenceInstance = [](CRoom*, CLayerSequenceElement*) { return 7; };
        g_LayerRuntimeHooks.destroySequenceInstance = [](int32_t) {
            std::vector<RValue> args{Num(s_check17GoneLayer)};
            for (const RValue& v : s_check17Args) args.push_back(v);
            // A layer not found may be a script error: only its flag is kept here.
            g_ErrorSuppress = true;
            RValue r = CallBuiltin(s_check17Call, std::move(args));
            g_ErrorSuppress = false;
            RValue_Release(&r);
        };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Room_FreeLayers(room);
        g_LayerRuntimeHooks = savedHooks;
        LayerGame::TearDown();
    }
};

TEST_F(Check17ClearLayers, ALayerGoneBeforeAClearingsCleanUpIsNotFound)
{
    const struct {
        const char* call;
        std::vector<RValue> args;
    } cases[] = {
        {"layer_depth", {Num(50)}},
        {"layer_script_begin", {Num(3)}},
        {"layer_set_visible", {Num(0)}},
        {"layer_x", {Num(99)}},
        {"layer_shader", {Num(2)}},
        {"layer_sprite_create", {Num(0), Num(0), Num(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        s_check17Call = c.call;
        s_check17Args = c.args;
        Room_FreeLayers(room);
        CLayer* first = Layer_CreateInRoom(room, -5, "First");
        s_check17GoneLayer = first->m_id;
        CLayer* seqLayer = Layer_CreateInRoom(room, 10, "Seq");
        Layer_AddNewElement(room, seqLayer, Layer_AllocSequenceElement(), true);
        Room_FreeLayers(room);
        EXPECT_EQ(room->m_layers.count, 0);
        EXPECT_EQ(room->m_layers.first, nullptr);
        // The records handed out next are distinct and fresh.
        std::set<CLayer*> taken;
        for (int32_t k = 0; k < 4; ++k) {
            CLayer* fresh = Layer_CreateInRoom(room, k, "Fresh");
            EXPECT_TRUE(taken.insert(fresh).second) << "a record handed out twice";
            EXPECT_EQ(fresh->m_elementsHead, nullptr);
            EXPECT_TRUE(fresh->m_visible);
            EXPECT_EQ(fresh->m_x, 0.0f);
            EXPECT_EQ(fresh->m_shader, -1);
            EXPECT_FALSE(fresh->HasBeginScript());
        }
        EXPECT_EQ(room->m_layers.count, 4);
    }
}

}  // namespace
