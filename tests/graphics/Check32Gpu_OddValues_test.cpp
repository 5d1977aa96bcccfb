// The gpu_* state with odd values, read back both from the getters and from
// the pixels: enums out of range, NaN, negatives, the state stack driven past
// its ends, and state maps with missing, extra and mistyped entries.
#include <cmath>
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "library/DsMap.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using testval::Num;

class Check32GpuOddValuesTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("ds_map_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    void TearDown() override
    {
        g_RenderStateManager.stackDepth = 0;
        VertexBufferTest::TearDown();
    }
    int32_t Check32GpuFormat()
    {
        if (m_format < 0) {
            Call("vertex_format_begin", {});
            Call("vertex_format_add_position_3d", {});
            Call("vertex_format_add_colour", {});
            m_format = int32_t(Call("vertex_format_end", {}));
        }
        return m_format;
    }
    // The whole target at depth z in one colour, wound clockwise on screen.
    void Check32GpuCover(uint32_t colour, double z = 0.5, double alpha = 1.0)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(Check32GpuFormat())});
        const double pts[6][2] = {{0, 0}, {W, 0}, {W, H}, {W, H}, {0, H}, {0, 0}};
        for (const auto& p : pts) {
            Call("vertex_position_3d", {vb, p[0], p[1], z});
            Call("vertex_colour", {vb, double(colour), alpha});
        }
        Call("vertex_end", {vb});
        Call("vertex_submit", {vb, 4, -1});
        GR_Batch_Flush();
    }
    static uint32_t State(int32_t n) { return g_RenderStateManager.GetRenderState(n); }
    int32_t m_format = -1;
};

// Values outside the enums are kept as given (read back unsigned) and drawn
// as the device maps them: a comparison outside 1-7 always passes, a cull mode
// outside 0-2 culls nothing, a blend factor the device does not know is zero.
TEST_F(Check32GpuOddValuesTest, OutOfRangeEnumsReadBackAndDrawAsMapped)
{
    SetPixelProjection();
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_blendenable", {0});
    Call("gpu_set_ztestenable", {1});
    Call("gpu_set_zfunc", {-1});
    EXPECT_EQ(Call("gpu_get_zfunc", {}), 4294967295.0);
    Check32GpuCover(0x0000FF, 0.5);
    Check32GpuCover(0x00FF00, 0.9);  // behind what is there: still drawn
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, RGBA(0, 255, 0) & 0xFFFFFF);
    Call("gpu_set_zfunc", {std::nan("")});
    EXPECT_EQ(Call("gpu_get_zfunc", {}), 0.0);
    Check32GpuCover(0xFF0000, 0.95);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, RGBA(0, 0, 255) & 0xFFFFFF);
    Call("gpu_set_ztestenable", {0});

    // The cover is clockwise on screen: cull mode 1 removes it, -7 and 3 do not.
    const struct {
        double mode;
        bool drawn;
    } culls[] = {{1, false}, {2, true}, {-7, true}, {3, true}};
    for (const auto& c : culls) {
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
        Call("gpu_set_cullmode", {c.mode});
        Check32GpuCover(0x00FF00);
        EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, c.drawn ? (RGBA(0, 255, 0) & 0xFFFFFF) : 0u) << c.mode;
    }
    Call("gpu_set_cullmode", {0});

    // Half-transparent green over opaque black, factors (5, 6) for colour and
    // (3, -4) for alpha: the colour mixes, the alpha is source alpha times
    // source alpha plus nothing of the destination.
    Call("gpu_set_blendenable", {1});
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_blendmode_ext_sepalpha", {5, 6, 3, -4});
    EXPECT_EQ(Call("gpu_get_blendmode_destalpha", {}), 4294967292.0);
    EXPECT_EQ(Call("gpu_get_blendmode", {}), -1.0);
    Check32GpuCover(0x00FF00, 0.5, 0.5);
    const uint32_t p = Pixel(5, 5);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 127.5, 1.5);
    EXPECT_NEAR(double(p >> 24), 63.75, 1.5);
    // Factors 12 and 13 are no factor at all: nothing of either side is left.
    Call("gpu_set_blendmode_ext", {12, 13});
    Check32GpuCover(0x00FF00);
    EXPECT_EQ(Pixel(5, 5), 0u);
}

// Forty pushes of distinct states and thirty-five pops: the full stack keeps
// its depth and its top set is the one pushed last; pops below the bottom
// report and keep restoring the bottom set.
TEST_F(Check32GpuOddValuesTest, StackDrivenPastBothEnds)
{
    for (int i = 0; i < 40; ++i) {
        Call("gpu_set_alphatestref", {double(i)});
        Call("gpu_push_state", {});
    }
    EXPECT_EQ(g_RenderStateManager.stackDepth, RS_STACK_SIZE - 1);
    EXPECT_TRUE(Reported("GPU state stack has run out of space"));
    std::vector<double> got;
    for (int i = 0; i < 35; ++i) {
        Call("gpu_pop_state", {});
        got.push_back(Call("gpu_get_alphatestref", {}));
    }
    std::vector<double> want = {39};
    for (int i = 29; i >= 0; --i) want.push_back(i);
    while (want.size() < got.size()) want.push_back(0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(g_RenderStateManager.stackDepth, 0);
    EXPECT_TRUE(Reported("Attempting to drop below bottom of GPU state stack"));
}

// A state map whose entries are of the wrong kinds or name nothing: unknown
// keys and non-string keys pass over, a sampler key with a stage past 7 or
// a huge digit run changes nothing, and the fog colour past the int32 range
// comes back whole.
TEST_F(Check32GpuOddValuesTest, StateMapWithOddEntries)
{
    Call("gpu_set_fog", {1, -1, 10, 20});
    const double saved = Call("gpu_get_state", {});
    ASSERT_GE(saved, 0);
    Call("gpu_set_fog", {1, 0x102030, 1, 2});
    Call("gpu_set_tex_filter", {1});
    CallBuiltin("ds_map_add", {Num(saved), testval::Str("nosuchstate"), Num(3)});
    CallBuiltin("ds_map_add", {Num(saved), Num(12), Num(0)});
    CallBuiltin("ds_map_add", {Num(saved), testval::Str("magfilter99999999999999"), Num(0)});
    CallBuiltin("ds_map_add", {Num(saved), testval::Str("minfilter8"), Num(0)});
    Call("gpu_set_state", {saved});
    EXPECT_EQ(State(RS_FOG_COLOUR), 0xFFFFFFFFu);
    EXPECT_EQ(builtincalls::Array("gpu_get_fog"), (std::vector<double>{1, 4294967295.0, 10, 20}));
    EXPECT_EQ(State(RS_BLEND_ENABLE), 1u);
    for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage) {
        EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, 0), 1u) << stage;
        EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, 1), 1u) << stage;
    }
    // A map index that names no map is refused and changes nothing.
    Call("ds_map_destroy", {saved});
    Call("gpu_set_blendenable", {0});
    Call("gpu_set_state", {saved});
    EXPECT_TRUE(Reported("gpu_set_state() - ds_map index is invalid"));
    EXPECT_EQ(State(RS_BLEND_ENABLE), 0u);
}

}  // namespace
