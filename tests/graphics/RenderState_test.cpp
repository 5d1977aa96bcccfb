// The render-state manager: dirty bits, hand-over to the back-end, the GPU state
// stack and its limits, and the 2D view helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ConsoleCapture.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_States.h"
#include "render/Render_State.h"
#include "window/Window_Messages.h"

namespace {

// Checks the render-state manager through its one global instance, then the view and matrix
// helpers around g_Render. A state set on the manager stays pending, marked by a dirty bit, until
// FlushDirty hands it to the back-end's state block, so the tests compare the pending value, the
// applied value and the block itself. The fixture empties the stack, loads the defaults and
// flushes them, which gives a start where pending and applied agree. The RenderStateView tests use
// no fixture and write straight to globals.
struct RenderStateTest : testing::Test {
    ConsoleCapture capture;
    RenderStateManager& m = g_RenderStateManager;
    void SetUp() override
    {
        m.stackDepth = 0;
        m.InitDefaults();
        m.FlushDirty();
    }
    void TearDown() override
    {
        m.stackDepth = 0;
        m.InitDefaults();
    }
};

TEST_F(RenderStateTest, DefaultsAreAllHandedOverOnce)
{
    m.InitDefaults();
    EXPECT_NE(m.anyDirty, 0u);
    // The fixture has already applied these defaults, so zeroing two fields of the block by hand
    // shows that InitDefaults forces a resend even when the values have not changed.
    g_Render.stateBlock.srcBlend = 0;
    g_Render.stateBlock.magFilter[7] = 0;
    m.FlushDirty();
    EXPECT_EQ(m.anyDirty, 0u);
    EXPECT_EQ(m.renderDirty, 0u);
    EXPECT_EQ(g_Render.stateBlock.srcBlend, 5);
    EXPECT_EQ(g_Render.stateBlock.magFilter[7], 1);
    EXPECT_EQ(m.GetRenderState(24), 15u);
    float maxMip;
    uint32_t bits = m.GetSamplerState(3, 6);
    memcpy(&maxMip, &bits, 4);
    EXPECT_EQ(maxMip, 16.0f);
    EXPECT_EQ(m.GetSamplerState(0, 9), 2u);
}

TEST_F(RenderStateTest, SettingBackToTheAppliedValueClearsTheDirtyBitAndSendsNothing)
{
    g_Render.stateBlock.srcBlend = 5;
    // Dirty means different from the applied value, not merely written to: 2 differs from the
    // applied 5 and raises bit 6, and writing 5 again lowers it.
    m.SetRenderState(6, 2);
    EXPECT_EQ(m.renderDirty, uint64_t(1) << 6);
    EXPECT_NE(m.anyDirty, 0u);
    m.SetRenderState(6, 5);
    EXPECT_EQ(m.renderDirty, 0u);
    EXPECT_EQ(m.anyDirty, 0u);
    g_Render.stateBlock.srcBlend = 99;  // a hand-over would overwrite this
    m.FlushDirty();
    EXPECT_EQ(g_Render.stateBlock.srcBlend, 99);
    g_Render.stateBlock.srcBlend = 5;
}

TEST_F(RenderStateTest, SamplerBitsAndOutOfRangeArguments)
{
    // Sampler bits are numbered stage * 10 + state over two 64-bit words: 7 * 10 + 9 = 79, which
    // is bit 15 of word 1.
    m.SetSamplerState(7, 9, 0);
    EXPECT_EQ(m.samplerDirty[1], uint64_t(1) << (79 - 64));
    EXPECT_EQ(m.anyDirty & 1u, 1u);  // a sampler bit shows as bit 0
    m.SetSamplerState(8, 0, 5);
    // Unchecked, state 10 of stage 0 would land on index 10, which is state 0 of stage 1, so the
    // empty first word shows that the write was refused.
    m.SetSamplerState(0, 10, 5);
    EXPECT_EQ(m.samplerDirty[0], 0u);
    EXPECT_EQ(m.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(m.GetRenderState(36), 0u);
    EXPECT_EQ(m.GetAppliedSamplerState(7, 9), 2u);
    m.FlushDirty();
    EXPECT_EQ(m.GetAppliedSamplerState(7, 9), 0u);
    EXPECT_EQ(m.samplerDirty[1], 0u);
}

TEST_F(RenderStateTest, BlendModesSetColourAndAlphaFactors)
{
    // Mode 7 follows mode 3, whose factors are 1 and 4, so reading 5 and 6 afterwards shows that
    // it writes the same pair as mode 0 instead of leaving the states alone.
    const struct {
        int32_t mode;
        uint32_t src, dest;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (const auto& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(m.GetRenderState(6), c.src) << c.mode;
        EXPECT_EQ(m.GetRenderState(7), c.dest) << c.mode;
        EXPECT_EQ(m.GetRenderState(34), c.src) << c.mode;
        EXPECT_EQ(m.GetRenderState(35), c.dest) << c.mode;
    }
    GR_Sampler_SetInterpolationAll(false);
    EXPECT_FALSE(GR_Sampler_GetInterpolation());
    EXPECT_EQ(m.GetSamplerState(5, 1), 0u);
    GR_Sampler_SetInterpolationAll(true);
    EXPECT_TRUE(GR_Sampler_GetInterpolation());
}

TEST_F(RenderStateTest, PushAtTheLimitReportsAndPopRestoresTheLastPushedSet)
{
    for (int32_t i = 0; i < 31; ++i) {
        m.SetRenderState(30, uint32_t(i));
        m.PushState();
    }
    EXPECT_EQ(m.stackDepth, 31);
    EXPECT_EQ(capture.error.m_text, "");
    m.SetRenderState(30, 1000);
    m.PushState();  // replaces the top set (the one pushed with 30)
    EXPECT_EQ(m.stackDepth, 31);
    EXPECT_NE(capture.error.m_text.find("GPU state stack has run out of space\n"), std::string::npos);
    // Frame i holds the value i, except that the push at the limit put 1000 in frame 30. The 5555
    // is never pushed and is dropped: the first pop restores frame 30, the second frame 29.
    m.SetRenderState(30, 5555);
    m.PopState(false);
    EXPECT_EQ(m.stackDepth, 30);
    EXPECT_EQ(m.GetRenderState(30), 1000u);
    m.PopState(false);
    EXPECT_EQ(m.GetRenderState(30), 29u);
}

TEST_F(RenderStateTest, PushThenPopRestoresStatesThroughTheDirtyRule)
{
    m.SetRenderState(12, 0);
    m.SetSamplerState(2, 0, 0);
    m.PushState();
    // Flushing after the push makes the saved zeros the applied values too. The writes of 1 then
    // raise dirty bits, and the pop lowers them again because it restores through the same
    // comparison as a normal set.
    m.FlushDirty();
    m.SetRenderState(12, 1);
    m.SetSamplerState(2, 0, 1);
    m.PopState(false);
    EXPECT_EQ(m.stackDepth, 0);
    EXPECT_EQ(m.GetRenderState(12), 0u);
    EXPECT_EQ(m.GetSamplerState(2, 0), 0u);
    // Both went back to what the back-end already has: nothing is pending.
    EXPECT_EQ(m.anyDirty, 0u);
}

TEST_F(RenderStateTest, PopBelowTheBottomReportsAndRestoresFrameZero)
{
    m.SetRenderState(9, 7);
    m.PushState();
    m.PopState(false);
    // The depth is already 0 here, but frame 0 still holds the 7 saved by the earlier push, so the
    // extra pop replaces this 3 with it.
    m.SetRenderState(9, 3);
    m.PopState(false);
    EXPECT_NE(capture.error.m_text.find("Attempting to drop below bottom of GPU state stack\n"), std::string::npos);
    EXPECT_EQ(m.stackDepth, 0);
    EXPECT_EQ(m.GetRenderState(9), 7u);
}

TEST_F(RenderStateTest, PeekReadsTheFrameBelowTheTop)
{
    EXPECT_EQ(m.PeekPrevState(5), 0u);
    EXPECT_NE(capture.error.m_text.find("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n"),
              std::string::npos);
    capture.error.m_text.clear();
    m.SetRenderState(13, 1);
    m.PushState();
    m.SetRenderState(13, 0);
    m.PushState();
    // With two sets pushed this reads frame 1, saved with 0; after the pop, depth 1 makes it read
    // frame 0, saved with 1.
    EXPECT_EQ(m.PeekPrevState(13), 0u);
    EXPECT_EQ(m.PeekPrevState(40), 0u);
    EXPECT_EQ(capture.error.m_text, "");
    m.PopState(false);
    EXPECT_EQ(m.PeekPrevState(13), 1u);
}

TEST(RenderStateView, ViewBoundsOfARotatedViewSwapWidthAndHeight)
{
    GR_ComputeViewBounds(0, 0, 200, 100, 90);
    EXPECT_NEAR(g_Render.view.bounds[2] - g_Render.view.bounds[0], 100.0f, 1e-3f);
    EXPECT_NEAR(g_Render.view.bounds[3] - g_Render.view.bounds[1], 200.0f, 1e-3f);
    EXPECT_NEAR((g_Render.view.bounds[0] + g_Render.view.bounds[2]) / 2, 100.0f, 1e-3f);
    EXPECT_NEAR((g_Render.view.bounds[1] + g_Render.view.bounds[3]) / 2, 50.0f, 1e-3f);
    // An unrotated view is widened by 0.999: the left edge 10 becomes 9.001 and the bottom edge 20
    // + 40 becomes 60.999.
    GR_ComputeViewBounds(10, 20, 30, 40, 0);
    EXPECT_FLOAT_EQ(g_Render.view.bounds[0], 10 - 0.999f);
    EXPECT_FLOAT_EQ(g_Render.view.bounds[3], 60 + 0.999f);
}

TEST(RenderStateView, DepthIsClamped)
{
    EXPECT_EQ(Depth_Clamp(20000), 16000.0f);
    EXPECT_EQ(Depth_Clamp(-20000), -16000.0f);
    GR_SetDepth(123.5f);
    EXPECT_EQ(g_Render.view.depth, 123.5f);
    GR_SetDepth(0);
}

TEST(RenderStateView, DisplaySizeNeverExceedsTheWindow)
{
    const SharedRunnerBlock saved = g_SharedRunnerBlock;
    g_SharedRunnerBlock.clientWidth = 320;
    g_SharedRunnerBlock.clientHeight = 200;
    GR_SetDisplaySize(1000, 150);
    int32_t w = 0, h = 0;
    GR_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(g_Render.view.w, 320.0f);
    EXPECT_EQ(g_Render.view.h, 150.0f);
    g_SharedRunnerBlock = saved;
}

TEST(RenderStateView, InverseOfASingularMatrixFailsAndLeavesIt)
{
    // The second row is twice the first, so the determinant is 0 and there is no inverse; the byte
    // comparison shows that no partial result is written back.
    float m[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    float copy[16];
    memcpy(copy, m, sizeof m);
    EXPECT_FALSE(Matrix_Inverse(m));
    EXPECT_EQ(memcmp(m, copy, sizeof m), 0);
    float r[16];
    Matrix_BuildRotationZ(r, 30);
    r[12] = 5;
    r[13] = -7;
    float inv[16];
    memcpy(inv, r, sizeof r);
    ASSERT_TRUE(Matrix_Inverse(inv));
    float product[16];
    Matrix_Multiply(product, r, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(RenderStateView, ViewFromMatricesRecoversTheTwoDView)
{
    const struct {
        float x, y, w, h, angle;
    } cases[] = {{0, 0, 640, 480, 0}, {100, 50, 320, 240, 30}, {-20, 10, 200, 100, 270}};
    for (const auto& c : cases) {
        // The same matrices GR_SetView2D builds.
        const float a = -c.angle * 0.017453292f;
        const float eye[3] = {c.x + c.w / 2, c.y + c.h / 2, -16000.0f};
        const float target[3] = {c.x + c.w / 2, c.y + c.h / 2, 0.0f};
        const float up[3] = {std::sin(a), std::cos(a), 0.0f};
        float view[16], projection[16];
        Matrix_BuildLookAt(view, eye, target, up);
        // Seen from z = -16000, near 1 and far 32000 cover z from -15999 to 16000. The negative
        // height flips the y axis.
        Matrix_BuildOrtho(projection, c.w, -c.h, 1.0f, 32000.0f);
        GR_SetViewFromMatrices(view, projection, nullptr, nullptr);
        EXPECT_NEAR(g_Render.view.x, c.x, 0.05f) << c.angle;
        EXPECT_NEAR(g_Render.view.y, c.y, 0.05f) << c.angle;
        EXPECT_NEAR(g_Render.view.w, c.w, 0.05f) << c.angle;
        EXPECT_NEAR(g_Render.view.h, c.h, 0.05f) << c.angle;
        // An angle of 270 has to come back as 270, not as the equivalent -90.
        EXPECT_NEAR(g_Render.view.angle, c.angle, 0.05f) << c.angle;
    }
}

TEST(RenderStateView, FrustumPlanesOfAnOrthographicViewEncloseItsRectangle)
{
    float view[16], projection[16], vp[16], planes[6][4];
    Matrix_Identity(view);
    Matrix_BuildOrtho(projection, 200, 100, 1, 100);
    Matrix_Multiply(vp, view, projection);
    Matrix_ExtractFrustumPlanes(planes, vp);
    // A point is inside when no plane puts it on the negative side; the small tolerance absorbs
    // rounding. The box is x within 100, y within 50 and z from 1 to 100, and each rejected point
    // breaks one of these limits.
    auto inside = [&](float x, float y, float z) {
        for (auto& p : planes)
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < -1e-4f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside(0, 0, 50));
    EXPECT_TRUE(inside(99, 49, 2));
    EXPECT_FALSE(inside(101, 0, 50));
    EXPECT_FALSE(inside(0, -51, 50));
    EXPECT_FALSE(inside(0, 0, 0.5f));
    EXPECT_FALSE(inside(0, 0, 101));
}

}  // namespace
