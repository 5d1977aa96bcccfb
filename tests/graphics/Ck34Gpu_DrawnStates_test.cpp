// GPU states read back from the pixels and from whole state maps: every blend
// factor for colour and alpha against a model of the blend, the mip states of
// a sampler stage on a minified checkerboard, and every key of a state map
// carried through a reset.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "library/DsMap.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using testval::Num;
using testval::Str;

class Ck34GpuDrawnStatesTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("ds_map_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        SetPixelProjection();
    }
    void TearDown() override
    {
        if (m_format >= 0) Call("vertex_format_delete", {double(m_format)});
        VertexBufferTest::TearDown();
    }
    // The whole target in one colour and alpha, through a script vertex buffer.
    void Ck34Cover(uint32_t colour, double alpha)
    {
        if (m_format < 0) {
            Call("vertex_format_begin", {});
            Call("vertex_format_add_position_3d", {});
            Call("vertex_format_add_colour", {});
            m_format = int32_t(Call("vertex_format_end", {}));
        }
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(m_format)});
        const double corners[6][2] = {{0, 0}, {W, 0}, {W, H}, {W, H}, {0, H}, {0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position_3d", {vb, c[0], c[1], 0.5});
            Call("vertex_colour", {vb, double(colour), alpha});
        }
        Call("vertex_end", {vb});
        Call("vertex_submit", {vb, 4, -1});
        GR_Batch_Flush();
        Call("vertex_delete_buffer", {vb});
    }
    // A texture drawn whole into a size x size square at the top left.
    static void Ck34Square(GRTexture* texture, float size)
    {
        GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
        const uint32_t white = 0xFFFFFFFFu;
        v[0] = {0, 0, white, 0, 0, 0.5f};
        v[1] = {1, 0, white, size, 0, 0.5f};
        v[2] = {1, 1, white, size, size, 0.5f};
        v[3] = {1, 1, white, size, size, 0.5f};
        v[4] = {0, 1, white, 0, size, 0.5f};
        v[5] = {0, 0, white, 0, 0, 0.5f};
        GR_Batch_Flush();
    }
    // An 8 x 8 black and white checkerboard: level 0 is black or white at
    // every texel, every smaller level an even grey.
    GRTexture* Ck34Checkerboard()
    {
        GRTexture* t = MakeTexture(8, 8, RGBA(0, 0, 0));
        uint32_t* p = reinterpret_cast<uint32_t*>(t->pixels);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) p[y * 8 + x] = ((x + y) & 1) ? RGBA(255, 255, 255) : RGBA(0, 0, 0);
        return t;
    }
    int32_t m_format = -1;
};

// The factor of one channel (0-2 colour, 3 alpha) as the blend defines it;
// codes the device does not know are zero.
double Ck34Factor(int code, const double src[4], const double dest[4], int channel)
{
    switch (code) {
    case 2: return 1;
    case 3: return src[channel];
    case 4: return 1 - src[channel];
    case 5: return src[3];
    case 6: return 1 - src[3];
    case 7: return dest[3];
    case 8: return 1 - dest[3];
    case 9: return dest[channel];
    case 10: return 1 - dest[channel];
    case 11: return channel == 3 ? 1 : std::min(src[3], 1 - dest[3]);
    case 15: return 1;  // inverse of the blend factor, which is 0
    default: return 0;  // 1 zero, 14 the blend factor (0), and every unknown code
    }
}

// For alpha a colour factor counts as its alpha form.
int Ck34AlphaCode(int code)
{
    switch (code) {
    case 3: return 5;
    case 4: return 6;
    case 9: return 7;
    case 10: return 8;
    default: return code;
    }
}

// Every pair of codes 0-16 given to gpu_set_blendmode_ext, drawn as a
// half-transparent colour over a colour of alpha 64: each channel of each
// pixel is what the factors make of source and destination.
TEST_F(Ck34GpuDrawnStatesTest, EveryBlendFactorPairAsDrawn)
{
    const double src[4] = {200 / 255.0, 100 / 255.0, 50 / 255.0, 127 / 255.0};
    const double dest[4] = {40 / 255.0, 80 / 255.0, 160 / 255.0, 64 / 255.0};
    int wrong = 0;
    for (int s = 0; s <= 16; ++s) {
        for (int d = 0; d <= 16; ++d) {
            GR_Clear(RGBA(40, 80, 160, 64), 1.0f, 3);
            Call("gpu_set_blendmode_ext", {double(s), double(d)});
            Ck34Cover(RGBA(200, 100, 50) & 0xFFFFFF, 0.5);
            const uint32_t pixel = Pixel(4, 4);
            for (int channel = 0; channel < 4; ++channel) {
                const int sc = channel == 3 ? Ck34AlphaCode(s) : s, dc = channel == 3 ? Ck34AlphaCode(d) : d;
                const double want = std::clamp(src[channel] * Ck34Factor(sc, src, dest, channel) +
                                                   dest[channel] * Ck34Factor(dc, src, dest, channel),
                                               0.0, 1.0) *
                                    255;
                const int got = int((pixel >> (8 * channel)) & 0xFF);
                if (std::fabs(got - want) > 2.0 && ++wrong <= 20)
                    ADD_FAILURE() << "factors " << s << ", " << d << " channel " << channel << ": " << got << " for "
                                  << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    Call("gpu_set_blendmode", {0});
}

// A checkerboard drawn at a quarter of its size reads its 2 x 2 level, grey;
// the mip states of stage 0 pick the level: the largest level 0 or a bias of
// -5 give level 0 (black at the corner texel), the smallest level 3 gives
// grey. The same states on another stage, or set through a state map's keys,
// act on their own stage only. The mip switch acts on textures uploaded after it.
TEST_F(Ck34GpuDrawnStatesTest, MipStatesPickTheLevelDrawn)
{
    Call("gpu_set_blendenable", {0});
    Call("gpu_set_tex_filter", {0});
    Call("gpu_set_tex_mip_filter", {1});
    Call("gpu_set_tex_mip_enable", {1});
    GRTexture* board = Ck34Checkerboard();
    const uint32_t grey = RGBA(127, 127, 127), black = RGBA(0, 0, 0);
    auto drawn = [&](GRTexture* t) {
        GR_Clear(RGBA(255, 0, 0, 255), 1.0f, 3);
        Ck34Square(t, 2);
        return Pixel(0, 0);
    };
    EXPECT_EQ(drawn(board), grey);
    Call("gpu_set_tex_max_mip", {0});
    EXPECT_EQ(drawn(board), black);
    Call("gpu_set_tex_max_mip_ext", {0, 16});
    Call("gpu_set_tex_max_mip_ext", {1, 0});
    EXPECT_EQ(drawn(board), grey);
    Call("gpu_set_tex_max_mip", {16});
    Call("gpu_set_tex_min_mip", {3});
    EXPECT_EQ(drawn(board), grey);
    Call("gpu_set_tex_min_mip", {0});
    Call("gpu_set_tex_mip_bias", {-5});
    EXPECT_EQ(drawn(board), black);
    Call("gpu_set_tex_mip_bias_ext", {0, 0});
    EXPECT_EQ(drawn(board), grey);
    // Anisotropic filtering still reads the small level.
    Call("gpu_set_tex_mip_filter", {2});
    EXPECT_EQ(drawn(board), grey);
    Call("gpu_set_tex_mip_filter", {1});

    // Through a state map: the key with stage 0 limits stage 0.
    // The map's handle as a number (Call gives NaN for a result that is no plain number).
    const double map = builtincalls::Real("ds_map_create");
    CallBuiltin("ds_map_add", {Num(map), Str("maxmip0"), Num(0)});
    CallBuiltin("ds_map_add", {Num(map), Str("mipbias5"), Num(-5)});
    Call("gpu_set_state", {map});
    EXPECT_EQ(drawn(board), black);
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {5}), -5);
    EXPECT_EQ(Call("gpu_get_tex_mip_bias", {}), 0);
    CallBuiltin("ds_map_replace", {Num(map), Str("maxmip0"), Num(16)});
    Call("gpu_set_state", {map});
    EXPECT_EQ(drawn(board), grey);
    Call("ds_map_destroy", {map});

    // Mips off: the texture already uploaded keeps its levels, a new one has none.
    Call("gpu_set_tex_mip_enable", {0});
    EXPECT_EQ(drawn(board), grey);
    EXPECT_EQ(drawn(Ck34Checkerboard()), black);
}

// Every render and sampler state of a state map, given values that fill all
// 32 bits (past the int32 range) or, for the float states, fractions and
// negatives, comes back exactly after the manager is reset to its defaults.
TEST_F(Ck34GpuDrawnStatesTest, EveryStateOfAMapSurvivesAReset)
{
    const int32_t renderStates[] = {12, 1, 9, 4, 13, 15, 17, 18, 8, 6, 7, 34, 35, 33, 24, 5, 10, 11};
    const int32_t samplerStates[] = {0, 1, 4, 2, 3, 5, 6, 7, 8, 9};
    auto isFloat = [](bool sampler, int32_t state) {
        return sampler ? (state >= 5 && state <= 7) : (state == 17 || state == 18);
    };
    uint32_t seed = 12345;
    auto value = [&seed, &isFloat](bool sampler, int32_t state) {
        seed = seed * 1103515245u + 12345u;
        uint32_t v = seed;
        if (isFloat(sampler, state)) {
            const float f = float(int32_t(seed % 2000) - 1000) / 8.0f;
            memcpy(&v, &f, 4);
        }
        return v;
    };
    uint32_t render[RS_RENDER_STATES] = {}, sampler[RS_SAMPLER_STAGES][RS_SAMPLER_STATES] = {};
    for (int32_t n : renderStates) g_RenderStateManager.SetRenderState(n, render[n] = value(false, n));
    for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage)
        for (int32_t n : samplerStates)
            g_RenderStateManager.SetSamplerState(stage, n, sampler[stage][n] = value(true, n));

    const double map = Call("gpu_get_state", {});
    ASSERT_GE(map, 0);
    EXPECT_EQ(Call("ds_map_size", {map}), 98);
    g_RenderStateManager.InitDefaults();
    Call("gpu_set_state", {map});
    for (int32_t n : renderStates) EXPECT_EQ(g_RenderStateManager.GetRenderState(n), render[n]) << n;
    for (int32_t stage = 0; stage < RS_SAMPLER_STAGES; ++stage)
        for (int32_t n : samplerStates)
            EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, n), sampler[stage][n]) << stage << ", " << n;
    EXPECT_FALSE(Reported("gpu_set_state"));
    Call("ds_map_destroy", {map});
}

}  // namespace
