// A filter over the whole target, on a layer drawn through views whose ports
// share the target (side by side): each view's pass leaves its own port
// filtered once and the other port as it was, where it was (pixels read back
// from the surface the views are drawn into). A single-layer filter in a port
// composites its layer in that port.
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"

namespace ck33fx_ports_test {

using testval::Bool;
using testval::Num;
using testval::Str;

class Ck33FxPorts : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        GR_SetDepth(0.0f);  // the layer walk leaves the depth of the last layer it drew
        WeightsFilterTest::TearDown();
    }
};

// The room's layers through a view of the whole 16 x 16 room into the port
// at x (8 wide, 16 high), as the room draw draws a view.
void Ck33FxDrawView(int32_t x)
{
    GR_SetViewport(x, 0, 8, 16);
    GR_SetView2D(0, 0, 16, 16, 0);
    Room_DrawLayers(DrawRegion{0, 0, 16, 16});
}

TEST_F(Ck33FxPorts, EachViewsPassFiltersItsOwnPort)
{
    // Green everywhere the back layer draws; a blue square at the room's top
    // left on the top layer, above the filter.
    ASSERT_NE(Layer_Create(room, 300, "back"), nullptr);
    const double background = CallBuiltin("layer_background_create", {Str("back"), Num(-1)}).val;
    CallBuiltin("layer_background_blend", {Num(background), Num(0x00FF00)});
    ASSERT_NE(Layer_Create(room, 200, "filter"), nullptr);
    RValue fx = CallBuiltin("fx_create", {Str("_filter_weights")});
    CallBuiltin("fx_set_parameter", {fx, Str("g_Weights"), Num(0.25), Num(0.25), Num(0), Num(0)});
    CallBuiltin("layer_set_fx", {Str("filter"), fx});
    for (const bool twoViews : {false, true}) {
        SCOPED_TRACE(twoViews ? "two views" : "the left view only");
        int32_t surface = -1;
        ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
        Ck33FxDrawView(0);
        if (twoViews) Ck33FxDrawView(8);
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        for (const int32_t y : {1, 8, 14}) {
            for (const int32_t x : {1, 6, 9, 14}) {
                const uint32_t want = x < 8 || twoViews ? PackRGBA(0, 128, 0) : PackRGBA(255, 0, 0);
                EXPECT_EQ(p[size_t(y * 16 + x)], want) << x << ", " << y << std::hex << " " << p[size_t(y * 16 + x)];
            }
        }
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);
    }
    // The same filter over its own layer only: the layer (green) in the
    // right port, composited over the red there, filtered once.
    CallBuiltin("fx_set_single_layer", {fx, Bool(1)});
    const double mark = CallBuiltin("layer_background_create", {Str("filter"), Num(-1)}).val;
    CallBuiltin("layer_background_blend", {Num(mark), Num(0x00FF00)});
    CallBuiltin("layer_set_visible", {Str("back"), Bool(0)});
    int32_t surface = -1;
    ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
    Ck33FxDrawView(8);
    const std::vector<uint32_t> p = FinishAndRead(surface);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[8 * 16 + 3], PackRGBA(255, 0, 0)) << std::hex << p[8 * 16 + 3];
    EXPECT_EQ(p[8 * 16 + 12], PackRGBA(0, 128, 0)) << std::hex << p[8 * 16 + 12];
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
    RValue_Release(&fx);
}

}  // namespace ck33fx_ports_test
