// A filter parameter set to an array of another length than its uniform
// (fx_set_parameter takes any number of values): a shorter one sets what it
// gives, a longer one the values the uniform holds, told of once on the
// console; the room's layers are drawn and filtered and the frame goes on
// (pixels read back from a surface the room's layers are drawn into).
#include "LayerEdgeTest.h"
#include "render/Graphics_RenderState.h"

namespace ck33fx_arraylength_test {

using testval::Num;
using testval::Str;

class Ck33FxArrayLength : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        GR_SetDepth(0.0f);  // the layer walk leaves the depth of the last layer it drew
        WeightsFilterTest::TearDown();
    }
};

size_t Ck33FxCount(const std::string& text, const char* word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A green background under a whole-target filter whose weights' first two
// values are 0.25 each: the green comes out halved.
TEST_F(Ck33FxArrayLength, AnArrayLongerThanItsUniformGivesTheValuesThatFit)
{
    const struct {
        int32_t length;
        size_t lines;  // console lines over three frames
    } cases[] = {{2, 0}, {4, 0}, {5, 1}, {8, 1}, {40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_NE(Layer_Create(room, 200, "back"), nullptr);
        const double background = CallBuiltin("layer_background_create", {Str("back"), Num(-1)}).val;
        CallBuiltin("layer_background_blend", {Num(background), Num(0x00FF00)});
        ASSERT_NE(Layer_Create(room, 100, "front"), nullptr);
        RValue fx = CallBuiltin("fx_create", {Str("_filter_weights")});
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        std::vector<RValue> args{fx, Str("g_Weights")};
        for (int32_t k = 0; k < c.length; ++k) args.push_back(Num(k < 2 ? 0.25 : 0));
        RValue none = CallBuiltin("fx_set_parameter", args);
        RValue_Release(&none);
        capture.error.m_text.clear();
        int32_t surface = -1;
        ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
        const int32_t states = g_RenderStateManager.stackDepth, targets = Surface_StackDepth();
        for (int32_t frame = 0; frame < 3; ++frame) {
            EXPECT_NO_THROW(Room_DrawLayers(DrawRegion{0, 0, 16, 16}));
            Effects_StepLayers(room);
        }
        EXPECT_EQ(g_RenderStateManager.stackDepth, states);
        EXPECT_EQ(Surface_StackDepth(), targets);
        EXPECT_EQ(Surface_GetTarget(), surface);
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[8 * 16 + 8], PackRGBA(0, 128, 0)) << std::hex << p[8 * 16 + 8];
        EXPECT_EQ(Ck33FxCount(capture.error.m_text, "g_Weights"), c.lines) << capture.error.m_text;
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);
        CallBuiltin("layer_destroy", {Str("front")});
        CallBuiltin("layer_destroy", {Str("back")});
        RValue_Release(&fx);
    }
}

}  // namespace ck33fx_arraylength_test
