// Where a whole-target filter acts in the room's layer order (pixels read
// back): it darkens what the deeper layers drew before it and leaves what
// the nearer layers draw after it; a filter switched off with
// layer_enable_fx still acts until the next step takes the flag, then not;
// a filter shared by two layers acts once for each.
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"

namespace Ck44Fx {

using testval::Bool;
using testval::Num;
using testval::Str;

class Ck44FxDrawOrder : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        GR_SetDepth(0.0f);  // the layer walk leaves the depth of the last layer it drew
        WeightsFilterTest::TearDown();
    }
    // The green channel at the centre of the room drawn into a red surface.
    static uint32_t Ck44FxDrawnGreen()
    {
        int32_t surface = -1;
        StartFrameOnRed(&surface);
        if (surface < 0) return 0xFFFFFFFFu;
        GR_SetViewport(0, 0, 16, 16);
        GR_SetView2D(0, 0, 16, 16, 0);
        Room_DrawLayers(DrawRegion{0, 0, 16, 16});
        const std::vector<uint32_t> p = FinishAndRead(surface);
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);
        return p.size() == 256u ? (p[8 * 16 + 8] >> 8) & 0xFF : 0xFFFFFFFFu;
    }
};

TEST_F(Ck44FxDrawOrder, AFilterActsOnTheLayersDrawnBeforeIt)
{
    // A green background on the layer at depth 300; the filter halves.
    ASSERT_NE(Layer_Create(room, 300, "paint"), nullptr);
    const double background = CallBuiltin("layer_background_create", {Str("paint"), Num(-1)}).val;
    CallBuiltin("layer_background_blend", {Num(background), Num(0x00FF00)});
    ASSERT_NE(Layer_Create(room, 200, "filter"), nullptr);
    RValue fx = CallBuiltin("fx_create", {Str("_filter_weights")});
    ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
    CallBuiltin("fx_set_parameter", {fx, Str("g_Weights"), Num(0.25), Num(0.25), Num(0), Num(0)});
    CallBuiltin("layer_set_fx", {Str("filter"), fx});

    const struct {
        const char* what;
        double filterDepth;
        uint32_t green;
    } cases[] = {
        {"in front of the paint", 200, 128},
        {"behind the paint", 400, 255},
        {"in front again", 100, 128},
    };
    for (const auto& c : cases) {
        CallBuiltin("layer_depth", {Str("filter"), Num(c.filterDepth)});
        EXPECT_EQ(Ck44FxDrawnGreen(), c.green) << c.what;
    }

    // Switched off: the draw reads the flag the last step took.
    CallBuiltin("layer_enable_fx", {Str("filter"), Bool(0)});
    EXPECT_EQ(Ck44FxDrawnGreen(), 128u) << "before the step";
    Effects_StepLayers(nullptr);
    EXPECT_EQ(Ck44FxDrawnGreen(), 255u) << "after the step";
    CallBuiltin("layer_enable_fx", {Str("filter"), Bool(1)});
    Effects_StepLayers(nullptr);
    EXPECT_EQ(Ck44FxDrawnGreen(), 128u) << "on again";

    // One instance on two layers in front of the paint filters twice.
    ASSERT_NE(Layer_Create(room, 50, "second"), nullptr);
    CallBuiltin("layer_set_fx", {Str("second"), fx});
    EXPECT_EQ(Ck44FxDrawnGreen(), 64u) << "shared";
    // Cleared from one, the other still filters.
    CallBuiltin("layer_clear_fx", {Str("filter")});
    EXPECT_EQ(Ck44FxDrawnGreen(), 128u) << "cleared from one";
    RValue_Release(&fx);
}

}  // namespace Ck44Fx
