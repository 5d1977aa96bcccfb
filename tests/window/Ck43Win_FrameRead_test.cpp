// A pixel read of the frame while it is drawn, with anti-aliasing on (the
// frame's target multisampled), as draw_getpixel in a GUI event does it:
// what is drawn after the read is in the frame too.
#include <gtest/gtest.h>

#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureObject.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

namespace Ck43Win {

constexpr uint32_t kCk43WinBack = PackRGBA(10, 20, 30);
constexpr uint32_t kCk43WinBefore = PackRGBA(250, 10, 130), kCk43WinAfter = PackRGBA(0, 250, 0);

class Ck43WinFrameRead : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("draw_getpixel") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // draw_getpixel maps through the view being drawn: none here.
        for (int32_t v = 0; v < VIEW_TABLE_SIZE; ++v)
            View_ClearPort(v);
        m_aaLevel = g_Render.display.aaLevel;
        m_samples = g_Render.device.info.multisampleCount;
        m_vsync = g_GR_Window.pacing.vsyncEnabled;
    }
    void TearDown() override
    {
        g_Render.display.aaLevel = m_aaLevel;
        g_Render.device.info.multisampleCount = m_samples;
        g_GR_Window.pacing.vsyncEnabled = m_vsync;
        DisplayChangeCountdown = 0;
        DisplayTest::TearDown();
    }
    int32_t m_aaLevel = 0, m_samples = 0;
    bool m_vsync = false;
};

TEST_F(Ck43WinFrameRead, DrawsAfterTheReadAreInTheFrame)
{
    CallBuiltinNumbers("display_reset", {4, 0});
    Window_StepDisplayChange();
    ASSERT_TRUE(Start_Frame());
    const GRTexture* frame = g_Render.display.frameTexture;
    ASSERT_TRUE(frame && frame->gpu);
    if (!frame->gpu->multisample) {
        End_Frame(false);
        GTEST_SKIP() << "the device draws no multisampled frames";
    }
    GR_Clear(kCk43WinBack, 1.0f, 1);
    DisplayTest_DrawRect(10, 5, 20, 15, kCk43WinBefore);
    RValue read = CallBuiltinOnNumbers("draw_getpixel", {12, 7});
    EXPECT_EQ(uint32_t(read.val), kCk43WinBefore & 0xFFFFFFu);
    RValue_Release(&read);
    DisplayTest_DrawRect(40, 5, 50, 15, kCk43WinAfter);
    ASSERT_TRUE(End_Frame(true));

    const std::vector<uint32_t> pixels = ReadFrame();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[7 * kWidth + 12], kCk43WinBefore);
    EXPECT_EQ(pixels[7 * kWidth + 42], kCk43WinAfter);
    EXPECT_EQ(pixels[30 * kWidth + 100], kCk43WinBack);
}

}  // namespace Ck43Win
