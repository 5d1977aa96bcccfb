// A filter parameter given a value that is no number (fx_set_parameter keeps
// any value): the layer's pass leaves that uniform as it was and says so once
// on the console, and the layer is drawn; the frame goes on (pixels read back
// from a surface the room's layers are drawn into).
#include "LayerEdgeTest.h"

namespace filterparameter_kinds_test {

using testval::Num;
using testval::Str;

class Check22SceneFilterParameterKinds : public layeredge::WeightsFilterTest {
protected:
    void TearDown() override
    {
        GR_SetDepth(0.0f);  // the layer walk leaves the depth of the last layer it drew
        WeightsFilterTest::TearDown();
    }
};

TEST_F(Check22SceneFilterParameterKinds, AParameterThatIsNoNumberLeavesItsUniform)
{
    RValue weights;
    RefArray* a = RValue_InitArray(&weights);
    Array_Resize(a, 2);
    RValue_InitString(Array_ItemPtr(a, 0), "heavy");
    RValue_SetReal(Array_ItemPtr(a, 1), 0.25);
    RValue undefinedValue;
    RValue_InitUndefined(&undefinedValue);
    const struct {
        const char* what;
        RValue value;
    } cases[] = {{"a word", Str("heavy")}, {"undefined", undefinedValue}, {"an array holding a word", weights}};
    const DrawRegion region{0, 0, 16, 16};
    for (const auto& c : cases) {
        CLayer* layer = Layer_Create(room, 100, "front");
        ASSERT_NE(layer, nullptr) << c.what;
        // A background without a sprite: the whole target takes its colour.
        const double background = CallBuiltin("layer_background_create", {Str("front"), Num(-1)}).val;
        CallBuiltin("layer_background_blend", {Num(background), Num(0x00FF00)});
        RValue fx = NewSingleLayerFilter("_filter_weights");
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        RValue none = CallBuiltin("fx_set_parameter", {fx, Str("g_Weights"), c.value});
        RValue_Release(&none);
        capture.error.m_text.clear();
        int32_t surface = -1;
        ASSERT_NO_FATAL_FAILURE(StartFrameOnRed(&surface));
        for (int32_t frame = 0; frame < 3; ++frame) {
            EXPECT_NO_THROW(Room_DrawLayers(region)) << c.what;
            Effects_StepLayers(room);
        }
        EXPECT_FALSE(g_ErrorAbortRequested) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[8 * 16 + 8] & 0xFF00FFu, 0u) << c.what << std::hex << " " << p[8 * 16 + 8];
        EXPECT_NE(p[8 * 16 + 8] & 0x00FF00u, 0u) << c.what << std::hex << " " << p[8 * 16 + 8];
        size_t lines = 0;
        for (size_t at = capture.error.m_text.find("g_Weights"); at != std::string::npos;
             at = capture.error.m_text.find("g_Weights", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << c.what << ": " << capture.error.m_text;
        GR_D3D_FrameEnd();
        Surface_Free(surface, true);
        CallBuiltin("layer_destroy", {Str("front")});
        RValue_Release(&fx);
    }
    RValue_Release(&weights);
}

}  // namespace filterparameter_kinds_test
