// The frame's way to the screen with the draw state game code may leave: a
// frame texture of another size than the back buffer is drawn into it
// through the built-in shaders, and fog left on must not colour it; a
// display change (a new window size) keeps the states a version-2 game set.
#include <gtest/gtest.h>

#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_RenderTarget.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

class Check16WinPresent : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("gpu_set_fog") < 0)
            EnterBuiltinArea(BUILTIN_AREA_3D);
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        CallBuiltin("gpu_set_fog", {Num(0), Num(0), Num(0), Num(1)});
        DisplayTest::TearDown();
    }

    // The back buffer's pixel as (red, green, blue) bytes.
    static std::vector<int> Check16WinBackPixel(int32_t x, int32_t y, int32_t width)
    {
        const std::vector<uint8_t> back = ReadGpuTexture(g_Render.display.backBuffer);
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        if (back.size() < at + 4)
            return {};
        return {back[at + 2], back[at + 1], back[at]};
    }
};

TEST_F(Check16WinPresent, AFrameScaledToTheBackBufferIsNotFogged)
{
    const double blue = 0xFF0000;
    ASSERT_TRUE(Start_Frame());
    GR_Frame_UseTexture();
    // Fog over view depths -1 to 0: whatever the built-in shaders draw is blue.
    CallBuiltin("gpu_set_fog", {Num(1), Num(blue), Num(-1), Num(0)});
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(255, 255, 255));
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> frame = ReadFrame();
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    ASSERT_EQ(frame[size_t(4) * kWidth + 4], PackRGBA(0, 0, 255)) << "the fog is on";
    ASSERT_EQ(frame[size_t(40) * kWidth + 100], PackRGBA(255, 0, 0));

    // A back buffer of half the frame's size: the frame is drawn into it.
    const int32_t backW = kWidth / 2, backH = kHeight / 2;
    GR_D3D_ResizeSwapChain(g_Render.display.window, backW, backH, g_Render.display.createFlags);
    ASSERT_EQ(g_Render.display.frameTexture->width, kWidth);
    GR_D3D_CopyFrameToBackBuffer();
    EXPECT_EQ(Check16WinBackPixel(50, 20, backW), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Check16WinBackPixel(1, 1, backW), (std::vector<int>{0, 0, 255}));

    // The fog is still on for the next frame's drawing.
    GR_D3D_ResizeSwapChain(g_Render.display.window, kWidth, kHeight, g_Render.display.createFlags);
    ASSERT_TRUE(Start_Frame());
    GR_Frame_UseTexture();
    GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(255, 255, 255));
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> next = ReadFrame();
    ASSERT_EQ(next.size(), size_t(kWidth) * kHeight);
    EXPECT_EQ(next[size_t(4) * kWidth + 4], PackRGBA(0, 0, 255));
}

TEST_F(Check16WinPresent, AVersion2GameKeepsItsRenderStatesThroughADisplayChange)
{
    const bool wasVersion2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    CallBuiltin("gpu_set_blendenable", {Num(0)});
    CallBuiltin("gpu_set_texfilter", {Num(1)});
    DisplayChangeCountdown = 0;
    CallBuiltin("window_set_size", {Num(kWidth + 32), Num(kHeight)});
    for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
        Window_StepDisplayChange();
    EXPECT_EQ(g_Render.display.backBufferWidth, kWidth + 32);
    EXPECT_EQ(CallBuiltin("gpu_get_blendenable", {}).val, 0);
    EXPECT_EQ(CallBuiltin("gpu_get_texfilter", {}).val, 1);

    // Blending off: a half-transparent red over blue is drawn as it is.
    ASSERT_TRUE(Start_Frame());
    GR_Frame_UseTexture();
    GR_Clear(PackRGBA(0, 0, 255), 1.0f, 3);
    DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(255, 0, 0, 128));
    GR_D3D_FrameEnd();
    std::vector<uint32_t> frame(size_t(kWidth + 32) * kHeight);
    ASSERT_TRUE(GR_FrameTexture_Read(frame.data(), kWidth + 32, kHeight));
    EXPECT_EQ(frame[size_t(4) * (kWidth + 32) + 4], PackRGBA(255, 0, 0, 128));

    CallBuiltin("gpu_set_blendenable", {Num(1)});
    CallBuiltin("gpu_set_texfilter", {Num(0)});
    CallBuiltin("window_set_size", {Num(kWidth), Num(kHeight)});
    for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
        Window_StepDisplayChange();
    g_GameHeader.version2 = wasVersion2;
}

}  // namespace
