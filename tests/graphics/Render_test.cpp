// Drawing through the batch into an off-screen target, checked pixel by pixel.
#include <cstring>

#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_TextureObject.h"
#include "render/Render_State.h"
#include "sys/gpu/Gpu.h"

namespace {

class DrawTest : public RenderTest {};

TEST_F(DrawTest, ColouredTriangleListKeepsRowZeroAtTheTop)
{
    // Two triangles of different colours in the top-left and bottom-right corners.
    DrawTriangle(0, 0, 16, 0, 0, 16, RGBA(255, 0, 0));
    DrawTriangle(32, 32, 16, 32, 32, 16, RGBA(0, 255, 0));
    auto p = Read(target);
    ASSERT_EQ(p.size(), size_t(W * H));
    EXPECT_EQ(p[2 * W + 2], RGBA(255, 0, 0));
    EXPECT_EQ(p[29 * W + 29], RGBA(0, 255, 0));
    EXPECT_EQ(p[29 * W + 2], RGBA(0, 0, 0));
    EXPECT_EQ(p[2 * W + 29], RGBA(0, 0, 0));
    // Exactly the pixels whose centres lie inside the first triangle are red.
    int red = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            red += p[size_t(y) * W + x] == RGBA(255, 0, 0);
    EXPECT_EQ(red, 120);  // centres with x + y + 1 < 16; those on the long edge belong to the other side
    EXPECT_EQ(g_Render.stats.batches, 1);
}

TEST_F(DrawTest, FanIsDrawnAsTriangleList)
{
    // A fan around (16, 16) covering the square 8..24.
    uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLEFAN, nullptr, 16, 6));
    const float pts[6][2] = {{16, 16}, {8, 8}, {24, 8}, {24, 24}, {8, 24}, {8, 8}};
    for (int i = 0; i < 6; ++i)
        SetColourVertex(v + 16 * i, pts[i][0], pts[i][1], 0.5f, RGBA(0, 0, 255));
    GR_Batch_Flush();
    EXPECT_EQ(TestGL::context->DrawCount() > 0, true);
    auto p = Read(target);
    int blue = 0;
    for (uint32_t c : p)
        blue += c == RGBA(0, 0, 255);
    EXPECT_EQ(blue, 16 * 16);
    EXPECT_EQ(p[7 * W + 7], RGBA(0, 0, 0));
    EXPECT_EQ(p[8 * W + 8], RGBA(0, 0, 255));
    EXPECT_EQ(p[23 * W + 23], RGBA(0, 0, 255));
}

TEST_F(DrawTest, FanOfTwoVerticesDrawsNothing)
{
    uint8_t* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLEFAN, nullptr, 16, 2));
    SetColourVertex(v, 0, 0, 0.5f, RGBA(255, 255, 255));
    SetColourVertex(v + 16, 32, 32, 0.5f, RGBA(255, 255, 255));
    GR_Batch_Flush();
    for (uint32_t c : Read(target))
        ASSERT_EQ(c, RGBA(0, 0, 0));
}

}  // namespace

namespace {

int32_t Bits(float f)
{
    int32_t v;
    memcpy(&v, &f, 4);
    return v;
}

int Channel(uint32_t c, int i)
{
    return int((c >> (8 * i)) & 0xff);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Channel(actual, i), Channel(expected, i), tolerance) << what << " channel " << i << " of 0x" << std::hex << actual;
}

class PixelStageTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        TestStates_Set(12, 0);              // no blending: the drawn value lands as it is
        TestStates_SetSampler(0, 0, 0);     // point sampling
        TestStates_SetSampler(0, 1, 0);
    }
};

TEST_F(PixelStageTest, AlphaTestDiscardsAtTheReference)
{
    TestStates_Set(5, 1);
    TestStates_Set(10, 128);
    GRTexture* at128 = MakeTexture(4, 4, RGBA(200, 100, 50, 128));
    GRTexture* at129 = MakeTexture(4, 4, RGBA(200, 100, 50, 129));
    DrawTexturedRect(at128, 0, 0, 16, 32, RGBA(255, 255, 255));
    DrawTexturedRect(at129, 16, 0, 32, 32, RGBA(255, 255, 255));
    auto p = Read(target);
    EXPECT_EQ(p[10 * W + 4], RGBA(0, 0, 0));
    EXPECT_EQ(p[10 * W + 20], RGBA(200, 100, 50, 129));
    // Untextured draws are tested too.
    DrawRect(0, 0, 16, 32, RGBA(10, 20, 30, 128));
    EXPECT_EQ(Pixel(4, 10), RGBA(0, 0, 0));

    // With the test off (the pixel shaders without the test) both are drawn.
    TestStates_Set(5, 0);
    DrawTexturedRect(at128, 0, 0, 16, 32, RGBA(255, 255, 255));
    EXPECT_EQ(Pixel(4, 10), RGBA(200, 100, 50, 128));
    DrawRect(16, 0, 32, 32, RGBA(10, 20, 30, 128));
    EXPECT_EQ(Pixel(20, 10), RGBA(10, 20, 30, 128));
}

TEST_F(PixelStageTest, LinearFogFromStartToEnd)
{
    const struct {
        float start, end, z;
        uint32_t expected;
    } cases[] = {
        {0.25f, 0.75f, 0.25f, RGBA(255, 0, 0, 128)},   // at the start: unfogged
        {0.25f, 0.75f, 0.5f, RGBA(128, 128, 0, 128)},  // half way
        {0.25f, 0.75f, 0.75f, RGBA(0, 255, 0, 128)},   // at the end: fog colour, alpha kept
        {0.25f, 0.75f, 0.95f, RGBA(0, 255, 0, 128)},   // beyond the end
        {0.25f, 0.25f, 0.75f, RGBA(128, 128, 0, 128)}, // equal start and end: reciprocal range 1
    };
    // Coloured and textured draws alike (a white texture tinted by the colour).
    GRTexture* white = MakeTexture(4, 4, RGBA(255, 255, 255));
    TestStates_Set(13, 1);
    TestStates_Set(15, int32_t(RGBA(0, 255, 0, 0)));
    for (const auto& c : cases) {
        TestStates_Set(17, Bits(c.start));
        TestStates_Set(18, Bits(c.end));
        DrawRect(0, 0, 32, 32, RGBA(255, 0, 0, 128), c.z);
        ExpectNear(Pixel(16, 16), c.expected, 1, "fog");
        DrawTexturedRect(white, 0, 0, 32, 32, RGBA(255, 0, 0, 128), c.z);
        ExpectNear(Pixel(16, 16), c.expected, 1, "textured fog");
    }
    // Without fog (the pixel shaders without it) the colour is drawn as it is.
    TestStates_Set(13, 0);
    DrawRect(0, 0, 32, 32, RGBA(255, 0, 0, 128), 0.95f);
    EXPECT_EQ(Pixel(16, 16), RGBA(255, 0, 0, 128));
    DrawTexturedRect(white, 0, 0, 32, 32, RGBA(0, 0, 255, 128), 0.95f);
    EXPECT_EQ(Pixel(16, 16), RGBA(0, 0, 255, 128));
}

TEST_F(PixelStageTest, CullModesOnClockwiseAndCounterClockwiseTriangles)
{
    const struct {
        int32_t cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const auto& c : cases) {
        TestStates_Set(8, c.cull);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 1);
        // Clockwise on screen (y down): right, then down-left.
        DrawTriangle(0, 0, 16, 0, 0, 16, RGBA(255, 0, 0));
        // Counter-clockwise: down, then up-right.
        DrawTriangle(16, 16, 16, 32, 32, 16, RGBA(0, 0, 255));
        auto p = Read(target);
        EXPECT_EQ(p[2 * W + 2] == RGBA(255, 0, 0), c.clockwiseDrawn) << "cull " << c.cull;
        EXPECT_EQ(p[18 * W + 18] == RGBA(0, 0, 255), c.counterDrawn) << "cull " << c.cull;
    }
}

TEST_F(RenderTest, PartialViewportClearAgainstFullClear)
{
    const uint32_t first = RGBA(10, 20, 30, 40), second = RGBA(200, 150, 100, 50);
    // The whole target: colour, depth 1.0 whatever is passed, stencil 0.
    GR_Clear(first, 0.3f, 3);
    auto p = Read(target);
    auto ds = ReadDepthStencil(target);
    ASSERT_EQ(ds.size(), size_t(W * H));
    for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_EQ(p[i], first);
        ASSERT_EQ(ds[i], 0xFFFFFFu);
    }
    EXPECT_EQ(g_Render.stats.batches, 0);

    // Part of it: only the viewport, with the depth passed; stencil left alone.
    GR_D3D_SetViewPort(8, 4, 16, 8);
    GR_Clear(second, 0.25f, 3);
    EXPECT_EQ(g_Render.stats.batches, 1);
    p = Read(target);
    ds = ReadDepthStencil(target);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            uint32_t depth = ds[size_t(y) * W + x] & 0xFFFFFF;
            ASSERT_EQ(p[size_t(y) * W + x], inside ? second : first) << x << "," << y;
            if (inside)
                ASSERT_NEAR(double(depth) / 16777215.0, 0.25, 1e-6) << x << "," << y;
            else
                ASSERT_EQ(depth, 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(ds[size_t(y) * W + x] >> 24, 0u);
        }
    }

    // A direct clear and a quad clear give the same colour.
    GR_D3D_SetViewPort(0, 0, W, H);
    GR_Clear(second, 1.0f, 1);
    EXPECT_EQ(Pixel(0, 0), second);
}

TEST_F(RenderTest, DepthStencilStorageWaitsForTheFirstDrawThatTestsIt)
{
    const uint32_t red = RGBA(255, 0, 0), green = RGBA(0, 255, 0), blue = RGBA(0, 0, 255);
    // A new target: its depth-stencil buffer has no storage, and clears of it
    // are remembered rather than written.
    GRTexture* fresh = GR_Texture_CreateNative(W, H, 0, 0x2 | 0x4, 6);
    textures.push_back(fresh);
    GR_Target_Set(0, fresh);
    Gpu_ResetStats();
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    ASSERT_NE(fresh->gpu, nullptr);
    ASSERT_NE(fresh->gpu->depth, nullptr);
    EXPECT_TRUE(fresh->gpu->depth->DepthPending());
    EXPECT_EQ(Gpu_GetStats().depthStencilClears, 0u);

    // Drawing with the depth test off needs none.
    DrawRect(0, 0, 16, 16, red, 0.5f);
    GR_Batch_Flush();
    EXPECT_TRUE(fresh->gpu->depth->DepthPending());

    // The first draw that tests depth makes it, holding the cleared 1.0.
    StateBlock_SetRenderState(1, 1);
    StateBlock_SetRenderState(9, 2);  // less
    StateBlock_SetRenderState(4, 1);
    DrawRect(0, 0, 16, 16, green, 0.5f);
    GR_Batch_Flush();
    EXPECT_FALSE(fresh->gpu->depth->DepthPending());
    EXPECT_EQ(Gpu_GetStats().depthStencilClears, 1u);
    // Nearer than the clear everywhere, farther than the green square.
    DrawRect(0, 0, float(W), float(H), blue, 0.7f);
    GR_Batch_Flush();
    StateBlock_SetRenderState(1, 0);
    StateBlock_SetRenderState(4, 0);
    auto p = Read(fresh);
    EXPECT_EQ(p[4 * W + 4], green);
    EXPECT_EQ(p[20 * W + 20], blue);
    auto ds = ReadDepthStencil(fresh);
    EXPECT_NEAR(double(ds[4 * W + 4] & 0xFFFFFF) / 16777215.0, 0.5, 1e-6);
    EXPECT_NEAR(double(ds[20 * W + 20] & 0xFFFFFF) / 16777215.0, 0.7, 1e-6);
    GR_Target_Set(0, target);
}

TEST_F(RenderTest, BlendFactorsTable)
{
    // Destination, then source drawn over it with blending on.
    const uint32_t dst = RGBA(64, 128, 192, 96), src = RGBA(255, 32, 128, 160);
    const struct {
        int32_t srcBlend, destBlend, srcAlpha, destAlpha;
    } rows[] = {
        {5, 6, 5, 6}, {2, 2, 2, 2}, {3, 4, 3, 4}, {7, 8, 7, 8}, {9, 10, 9, 10},
        {11, 1, 11, 1}, {12, 2, 13, 2}, {14, 15, 14, 15}, {2, 1, 1, 2}, {1, 5, 6, 7},
    };
    auto channel = [](uint32_t c, int i) { return double((c >> (8 * i)) & 0xff) / 255.0; };
    // The factor a number stands for, after the engine's maps (colour or alpha).
    auto factor = [&](int32_t v, bool alpha, int i) -> double {
        double sa = channel(src, 3), da = channel(dst, 3);
        if (alpha) {
            uint32_t m = StateBlock_MapAlphaFactor(v);
            switch (m) {
            case 2: return 1;
            case 5: return sa;
            case 6: return 1 - sa;
            case 7: return da;
            case 8: return 1 - da;
            case 11: return 1;
            case 14: return 0;
            case 15: return 1;
            default: return 0;
            }
        }
        switch (StateBlock_MapColourFactor(v)) {
        case 2: return 1;
        case 3: return channel(src, i);
        case 4: return 1 - channel(src, i);
        case 5: return sa;
        case 6: return 1 - sa;
        case 7: return da;
        case 8: return 1 - da;
        case 9: return channel(dst, i);
        case 10: return 1 - channel(dst, i);
        case 11: return std::min(sa, 1 - da);
        case 14: return 0;  // the blend factor is bound as (0, 0, 0, 0)
        case 15: return 1;
        default: return 0;
        }
    };
    for (const auto& r : rows) {
        TestStates_Set(12, 0);
        DrawRect(0, 0, 32, 32, dst);
        TestStates_Set(12, 1);
        TestStates_Set(6, r.srcBlend);
        TestStates_Set(7, r.destBlend);
        TestStates_Set(34, r.srcAlpha);
        TestStates_Set(35, r.destAlpha);
        DrawRect(0, 0, 32, 32, src);
        uint32_t expected = 0;
        for (int i = 0; i < 4; ++i) {
            bool alpha = i == 3;
            double v = channel(src, i) * factor(alpha ? r.srcAlpha : r.srcBlend, alpha, i) +
                       channel(dst, i) * factor(alpha ? r.destAlpha : r.destBlend, alpha, i);
            v = std::clamp(v, 0.0, 1.0);
            expected |= uint32_t(v * 255.0 + 0.5) << (8 * i);
        }
        char what[64];
        snprintf(what, sizeof what, "blend %d %d %d %d", r.srcBlend, r.destBlend, r.srcAlpha, r.destAlpha);
        ExpectNear(Pixel(16, 16), expected, 1, what);
    }
}

}  // namespace
