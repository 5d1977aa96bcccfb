// layer_set_fx and layer_clear_fx on a layer of another room, reached through
// layer_set_target_room, while a layer of the running room draws: a room's
// definition holds layers of the same ids and the same effects as the running
// copy made from it, and changing such a layer leaves the running layer's
// single-layer pass open to its end, so all of what it draws is filtered
// (pixels read back). The other room's layer takes the change; the running
// layer keeps its filter.
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"
#include "rooms/Layer_Data.h"

namespace ck35effects_otherroom_test {

using testval::Str;

CRoom* s_ck35EffectsOther = nullptr;

class Ck35EffectsOtherRoom : public layeredge::FilterEdgeTest {
protected:
    void SetUp() override { StartFilterGame({objtest::ObjectDef{"base"}}, "_filter_ck35"); }
    void TearDown() override
    {
        g_LayerTargetRoomIndex = -1;
        g_pLayerRoomByIndex = nullptr;
        s_ck35EffectsOther = nullptr;
        FilterEdgeTest::TearDown();
    }
};

// Runs the call with the other room as the layer functions' target room.
void Ck35EffectsInOtherRoom(const char* builtin, std::vector<RValue> args)
{
    g_pLayerRoomByIndex = [](int32_t) { return s_ck35EffectsOther; };
    g_LayerTargetRoomIndex = 1;
    RValue none = CallBuiltin(builtin, std::move(args));
    RValue_Release(&none);
    g_LayerTargetRoomIndex = -1;
    g_pLayerRoomByIndex = nullptr;
}

TEST_F(Ck35EffectsOtherRoom, ChangingTheDefinitionsLayerLeavesTheRunningPassOpen)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "layer_clear_fx" : "layer_set_fx");
        RValue fx = NewSingleLayerFilter("_filter_ck35");
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        // The definition, as the running room is copied from it.
        CRoom definition;
        Room_CopyLayers(&definition, room);
        s_ck35EffectsOther = &definition;
        const CLayer* defined = Room_FindLayer(&definition, layer->m_id);
        ASSERT_NE(defined, nullptr);
        ASSERT_EQ(Effect_GetInstanceArg(&defined->m_effect), Effect_GetInstanceArg(&fx));

        ASSERT_TRUE(Start_Frame());
        const int32_t surface = Surface_Create(16, 16, -1, 6);
        ASSERT_GE(surface, 0);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        const int32_t states = g_RenderStateManager.stackDepth;
        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
        RValue other = NewSingleLayerFilter("_filter_ck35");
        if (clear) Ck35EffectsInOtherRoom("layer_clear_fx", {Str("front")});
        else Ck35EffectsInOtherRoom("layer_set_fx", {Str("front"), other});
        DisplayTest_DrawRect(8, 0, 16, 8, PackRGBA(0, 0, 255));
        Layer_RunEffectMethod(layer, "layer_end", 8, 0);

        EXPECT_EQ(Surface_GetTarget(), surface);
        EXPECT_EQ(g_RenderStateManager.stackDepth, states);
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        // Green and blue both inverted; the red below the layer as it was.
        EXPECT_EQ(p[4 * 16 + 2], PackRGBA(255, 0, 255)) << std::hex << p[4 * 16 + 2];
        EXPECT_EQ(p[4 * 16 + 12], PackRGBA(255, 255, 0)) << std::hex << p[4 * 16 + 12];
        EXPECT_EQ(p[12 * 16 + 4], PackRGBA(255, 0, 0)) << std::hex << p[12 * 16 + 4];
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);

        // The change went to the other room's layer alone.
        EXPECT_EQ(Effect_GetInstanceArg(&layer->m_effect), Effect_GetInstanceArg(&fx));
        EXPECT_EQ(Effect_GetInstanceArg(&defined->m_effect), clear ? nullptr : Effect_GetInstanceArg(&other));
        EXPECT_EQ(room->m_layers.effectLayerIds, std::vector<int32_t>{layer->m_id});
        EXPECT_EQ(definition.m_layers.effectLayerIds.empty(), clear);
        Room_FreeLayers(&definition);
        s_ck35EffectsOther = nullptr;
        RValue_Release(&other);
        RValue_Release(&fx);
    }
}

}  // namespace ck35effects_otherroom_test
