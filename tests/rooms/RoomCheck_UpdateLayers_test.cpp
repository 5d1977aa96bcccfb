// The per-step layer update runs game code (the moments a sprite's own
// sequence crosses): when that code moves a layer to another depth or
// destroys a layer, every other layer still moves by its speed exactly once.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

enum MomentAction { MOMENT_MOVE_OWN_BACK, MOMENT_MOVE_LAST_FRONT, MOMENT_DESTROY_OWN, MOMENT_DESTROY_NEXT };

MomentAction s_action = MOMENT_MOVE_OWN_BACK;
std::vector<int32_t> s_layerIds;

// A sprite with a sequence on the front layer: its moment works on the layers.
bool AdvanceWithMoment(CLayerSpriteElement* e, float)
{
    if (e->m_sprite != 99) return false;
    e->m_sprite = 98;  // the moment is crossed once
    const char* fn = (s_action == MOMENT_MOVE_OWN_BACK || s_action == MOMENT_MOVE_LAST_FRONT) ? "layer_depth"
                                                                                             : "layer_destroy";
    std::vector<RValue> args;
    switch (s_action) {
    case MOMENT_MOVE_OWN_BACK: args = {Num(s_layerIds[0]), Num(100)}; break;
    case MOMENT_MOVE_LAST_FRONT: args = {Num(s_layerIds.back()), Num(-100)}; break;
    case MOMENT_DESTROY_OWN: args = {Num(s_layerIds[0])}; break;
    case MOMENT_DESTROY_NEXT: args = {Num(s_layerIds[1])}; break;
    }
    RValue r = CallBuiltin(fn, std::move(args));
    RValue_Release(&r);
    return true;
}

struct RoomCheckUpdate : LayerGame {
    LayerRuntimeHooks saved;
    void SetUp() override
    {
        LayerGame::SetUp();
        saved = g_LayerRuntimeHooks;
        g_LayerRuntimeHooks.advanceSpriteSequence = AdvanceWithMoment;
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_LayerRuntimeHooks = saved;
        LayerGame::TearDown();
    }
};

TEST_F(RoomCheckUpdate, EveryLayerMovesOnceWhateverTheMomentsDo)
{
    const struct {
        MomentAction action;
        int32_t gone;  // index of the layer the moment destroys, or -1
    } cases[] = {{MOMENT_MOVE_OWN_BACK, -1}, {MOMENT_MOVE_LAST_FRONT, -1}, {MOMENT_DESTROY_OWN, 0},
                 {MOMENT_DESTROY_NEXT, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "moment action " << c.action);
        Room_FreeLayers(room);
        s_layerIds.clear();
        s_action = c.action;
        // Four layers at depths 0 .. 30, each moving by 1 a step and holding two
        // sprites; the front one's sprites: the one with the moment first.
        for (int32_t k = 0; k < 4; ++k) {
            CLayer* l = Layer_CreateInRoom(room, k * 10, nullptr);
            l->m_hspeed = 1;
            s_layerIds.push_back(l->m_id);
            for (int32_t s = 0; s < 2; ++s) {
                CLayerSpriteElement* e = Layer_AllocSpriteElement();
                e->m_sprite = (k == 0 && s == 1) ? 99 : -1;
                Layer_AddNewElement(room, l, e, true);
            }
        }
        Room_UpdateLayers(room, 60);
        for (int32_t k = 0; k < 4; ++k) {
            CLayer* l = Room_FindLayer(room, s_layerIds[k]);
            if (k == c.gone) {
                EXPECT_EQ(l, nullptr);
                continue;
            }
            ASSERT_NE(l, nullptr) << "layer " << k;
            EXPECT_EQ(l->m_x, 1) << "layer " << k;
        }
    }
}

}  // namespace
