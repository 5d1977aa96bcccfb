// A window size that fits the screen only when scaled down, keeping its
// aspect, keeps at least one pixel on each side: a very wide or very tall
// size had its short side truncated to 0, and the game window (made a pixel
// high by the windowing layer) got a display of no area, so nothing of the
// game was shown.
#include <gtest/gtest.h>

#include <cstdint>

#include "../graphics/Device_Support.h"
#include "platform/Window_State.h"
#include "window/Window_Messages.h"

namespace Ck48WindowFitSide {

TEST(Ck48WindowFitSide, AScaledSideKeepsAPixel)
{
    const struct {
        int32_t w, h, screenW, screenH, allowance;
        int32_t outW, outH;
    } cases[] = {
        {100000, 1, 1024, 768, 31, 1024, 1},   // the height scaled to below a pixel
        {1, 100000, 1024, 768, 31, 1, 737},    // the width scaled to below a pixel
        {5000, 4, 1000, 768, 0, 1000, 1},      // 0.8 of a pixel
        {2000, 1000, 1000, 768, 31, 1000, 500}, // an ordinary fit is unchanged
    };
    for (const auto& c : cases) {
        int32_t w = c.w, h = c.h;
        Window_FitToScreen(&w, &h, c.screenW, c.screenH, c.allowance, true);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
}

// The window made from such a size: its client area, the size the game reads
// and the display's back buffer agree, and have an area.
class Ck48WindowFitSideWindow : public GLTest {
protected:
    void TearDown() override
    {
        Graphics_End();
        GR_Batch_FreeStaging();
        VertexFormat_FreeAll();
        Window_Destroy();
        SysWindow_ClearMessages();
        g_WindowSettings.keepAspect = m_keepAspect;
    }
    bool m_keepAspect = g_WindowSettings.keepAspect;
};

TEST_F(Ck48WindowFitSideWindow, AWideWindowHasADisplayOfSomeHeight)
{
    g_WindowSettings.keepAspect = true;
    ASSERT_TRUE(Window_Create(100000, 1));
    EXPECT_GE(g_SharedRunnerBlock.clientWidth, 1);
    EXPECT_GE(g_SharedRunnerBlock.clientHeight, 1);
    int32_t w = 0, h = 0;
    SysWindow_GetClientSize(&w, &h);
    EXPECT_EQ(h, g_SharedRunnerBlock.clientHeight);
    ASSERT_TRUE(Graphics_Init(SysWindow_Handle(), 100000, 1, 0));
    EXPECT_EQ(g_Render.display.backBufferWidth, w);
    EXPECT_EQ(g_Render.display.backBufferHeight, h);
    EXPECT_GE(g_Render.display.backBufferHeight, 1);
}

}  // namespace Ck48WindowFitSide
