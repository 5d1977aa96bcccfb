// The display: device and swap chain on the game window, frames drawn into the
// frame texture and copied to the back buffer, pacing, display changes and a
// device that cannot be made.
#include "Device_Support.h"

#include "core/Error.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "runner/Run_Startup.h"
#include "sys/gpu/Gpu.h"
#include "window/Graphics.h"
#include "window/Graphics_WindowState.h"

namespace {

// The fixture's SetUp has already created the window and run Graphics_Init at kWidth by kHeight,
// so the body starts nothing itself and only reads the state left behind. The pointer checks are
// ASSERTs because later lines go through frameTexture.
TEST_F(DisplayTest, StartsWithDeviceSwapChainAndFrameTextureOfTheWindowSize)
{
    ASSERT_NE(g_Render.device.gpu, nullptr);
    ASSERT_NE(g_Render.display.swapChain, nullptr);
    ASSERT_NE(g_Render.display.frameTexture, nullptr);
    EXPECT_EQ(g_Render.display.backBufferWidth, kWidth);
    EXPECT_EQ(g_Render.display.backBufferHeight, kHeight);
    EXPECT_EQ(g_Render.display.frameTexture->width, kWidth);
    EXPECT_EQ(g_Render.display.frameTexture->height, kHeight);
    EXPECT_TRUE(g_Render.display.objectsValid);
    EXPECT_GE(g_Render.textures.whiteId, 0);
    int32_t w = 0, h = 0;
    GR_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // The capture is a member of the fixture, so it exists before SetUp runs and holds the lines
    // written during start-up.
    EXPECT_NE(capture.error.m_text.find("DirectX11: Using hardware device"), std::string::npos);
}

TEST_F(DisplayTest, FrameIsDrawnOffScreenAndCopiedToTheBackBufferWithOneCopy)
{
    ASSERT_TRUE(Start_Frame());
    GR_Frame_UseTexture();  // a frame that needs the frame texture
    GR_Clear(PackRGBA(0, 0, 255), 1.0f, 3);
    DisplayTest_DrawRect(10, 5, 30, 20, PackRGBA(255, 0, 0));
    GR_D3D_FrameEnd();

    const std::vector<uint32_t> frame = ReadFrame();
    // ReadFrame returns an empty vector when the read fails, so the size is asserted before any
    // pixel is indexed.
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
    // Pixels are indexed as y * kWidth + x: (20, 10) is 10 * 128 + 20 = 1300, inside the
    // rectangle, while (50, 40) lies outside it and keeps the clear colour.
    EXPECT_EQ(frame[size_t(10) * kWidth + 20], PackRGBA(255, 0, 0));
    EXPECT_EQ(frame[size_t(40) * kWidth + 50], PackRGBA(0, 0, 255));
    EXPECT_EQ(frame[size_t(4) * kWidth + 20], PackRGBA(0, 0, 255));  // just above the rectangle

    // A frame of the window's size goes in as one copy, not a draw.
    const int64_t drawsBefore = int64_t(g_Render.device.context->DrawCount());
    // DrawCount is a running total and is compared by difference; the copy statistics are cleared
    // instead, so they cover just the call below.
    Gpu_ResetStats();
    GR_D3D_CopyFrameToBackBuffer();
    EXPECT_EQ(int64_t(g_Render.device.context->DrawCount()) - drawsBefore, 0);
    // 128 * 64 = 8192 pixels, the whole frame once. This is checked before the back buffer is
    // read, because ReadGpuTexture issues a CopyResource of its own.
    EXPECT_EQ(Gpu_GetStats().copiedPixels, uint64_t(kWidth) * kHeight);
    // The back buffer holds blue, green, red, alpha bytes.
    const std::vector<uint8_t> back = ReadGpuTexture(g_Render.display.backBuffer);
    ASSERT_EQ(back.size(), size_t(kWidth) * kHeight * 4);
    // Four bytes a pixel, so (20, 10) starts at byte 1300 * 4 = 5200, with blue at offset 0 and
    // red at offset 2.
    auto at = [&](int x, int y) { return &back[(size_t(y) * kWidth + x) * 4]; };
    EXPECT_EQ(at(20, 10)[2], 255);
    EXPECT_EQ(at(20, 10)[0], 0);
    EXPECT_EQ(at(50, 40)[0], 255);
    EXPECT_EQ(at(50, 40)[2], 0);
    // One row above the rectangle's top edge at y = 5: a copy that was flipped or shifted down to
    // up by a row would not give blue here.
    EXPECT_EQ(at(20, 4)[0], 255);

    // The frame texture is the target again, with the back buffer's viewport.
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_EQ(g_Render.targets.stack[0].colour[0], g_Render.display.frameTexture);
    EXPECT_EQ(g_Render.device.info.viewportW, kWidth);
    EXPECT_EQ(g_Render.device.info.viewportH, kHeight);
}

TEST_F(DisplayTest, FirstPresentShowsTheWindowAndFallsBackToSleepPacing)
{
    // SetUp presents nothing, so the window is still hidden until the first End_Frame.
    EXPECT_TRUE(g_Render.display.windowNotShown);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_FALSE(g_Render.display.windowNotShown);
    const char* line = "Vsync timing not supported in this output configuration - reverting to sleep-based timing";
    EXPECT_TRUE(g_GR_Window.pacing.vsyncTimingFailed);
    // The position is kept so that the later search can start one character past it and find only
    // a second occurrence of the line.
    size_t first = capture.error.m_text.find(line);
    EXPECT_NE(first, std::string::npos);
    // Sleep pacing from now on: no further vertical-blank attempt.
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(capture.error.m_text.find(line, first + 1), std::string::npos);
    EXPECT_EQ(capture.error.m_text.find("Win32 function failed"), std::string::npos);
}

TEST_F(DisplayTest, WaitForVSyncWithoutVBlanksPerFrameDoesNotWait)
{
    const int32_t saved = g_GR_Window.pacing.vblanksPerFrame;
    g_GR_Window.pacing.vblanksPerFrame = 0;
    EXPECT_TRUE(GR_D3D_WaitForVSync());
    EXPECT_FALSE(g_GR_Window.pacing.vsyncTimingFailed);
    // Put back before the second half, so the false result below is obtained with the usual pacing
    // value and a countdown of 1. In neither half may the early return count as a vsync failure.
    g_GR_Window.pacing.vblanksPerFrame = saved;
    DisplayChangeCountdown = 1;
    EXPECT_FALSE(GR_D3D_WaitForVSync());
    EXPECT_FALSE(g_GR_Window.pacing.vsyncTimingFailed);
    DisplayChangeCountdown = 0;
}

TEST_F(DisplayTest, DisplayChangeResizesSwapChainFrameTextureAndDisplaySize)
{
    g_WindowState.pendingWidth = 160;
    g_WindowState.pendingHeight = 96;
    ASSERT_TRUE(Graphics_ApplyDisplayChange());
    EXPECT_EQ(g_Render.display.backBufferWidth, 160);
    EXPECT_EQ(g_Render.display.backBufferHeight, 96);
    EXPECT_EQ(g_SharedRunnerBlock.clientWidth, 160);
    ASSERT_NE(g_Render.display.frameTexture, nullptr);
    EXPECT_EQ(g_Render.display.frameTexture->width, 160);
    EXPECT_EQ(g_Render.display.frameTexture->height, 96);
    EXPECT_EQ(g_Render.view.displayWidth, 160);
    EXPECT_EQ(g_Render.view.displayHeight, 96);
    // Applying the change uses up the request: the pending width returns to -1.
    EXPECT_EQ(g_WindowState.pendingWidth, -1);
    GpuSwapChainDesc desc;
    // The size is asked of the swap chain itself, since the numbers in g_Render.display are a
    // separate record that could be updated without it.
    g_Render.display.swapChain->GetDesc(&desc);
    EXPECT_EQ(desc.width, 160u);
    EXPECT_EQ(desc.height, 96u);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
}

TEST_F(DisplayTest, LostDeviceIsRebuiltInPlaceAndDrawsAgain)
{
    // A page with a GPU copy: the rebuild frees every copy and the next use makes it again.
    const uint32_t red[4] = {PackRGBA(255, 0, 0), PackRGBA(255, 0, 0), PackRGBA(255, 0, 0), PackRGBA(255, 0, 0)};
    const int32_t id = GR_Texture_Create(2, 2, red, sizeof red, 6);
    GRTexture* page = GR_Texture_GetNative(id);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(GR_Texture_EnsureGPU(page, false, -1));
    // A new device could be allocated at the old one's address, so the generation number, not the
    // pointer, shows that a rebuild took place.
    const int32_t generation = g_Render.device.info.generation;

    GR_D3D_ResetDevice();
    ASSERT_NE(g_Render.device.gpu, nullptr);
    EXPECT_NE(g_Render.device.info.generation, generation);
    EXPECT_NE(g_Render.display.swapChain, nullptr);
    EXPECT_TRUE(g_Render.display.objectsValid);
    ASSERT_NE(g_Render.display.frameTexture, nullptr);
    EXPECT_EQ(g_Render.display.frameTexture->width, kWidth);
    // The page record and its pointer stay valid across the rebuild; only its GPU copy is dropped,
    // and EnsureGPU makes another on the new device.
    EXPECT_EQ(page->gpu, nullptr);
    EXPECT_TRUE(GR_Texture_EnsureGPU(page, false, -1));

    // The rebuilt back-end starts from identity matrices: the view is set again.
    GR_SetView2D(0, 0, float(kWidth), float(kHeight), 0);
    ASSERT_TRUE(Start_Frame());
    GR_Clear(0, 1.0f, 3);
    // The corners are in pixels, so they fill the frame only under the view set above. The clear
    // to 0 makes any pixel the rectangle misses differ from the expected green.
    DisplayTest_DrawRect(0, 0, kWidth, kHeight, PackRGBA(0, 255, 0));
    GR_D3D_FrameEnd();
    EXPECT_EQ(ReadFrame(), std::vector<uint32_t>(size_t(kWidth) * kHeight, PackRGBA(0, 255, 0)));
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(capture.error.m_text.find("Win32 function failed"), std::string::npos);
}

TEST_F(DisplayTest, UnsupportedSampleCountGivesNoMultisampling)
{
    GR_SetAALevel(3);
    EXPECT_EQ(g_Render.display.aaLevel, 0);
    // Setting a level also schedules a display change through this global countdown. It is zeroed
    // after the calls because GR_D3D_WaitForVSync returns false while it is 1, which would carry
    // into later tests.
    EXPECT_EQ(DisplayChangeCountdown, 1);
    GR_SetAALevel(2);
    // Support for level 2 depends on the driver, so the expected value follows the mask: 2 when
    // that bit is set, otherwise 0.
    EXPECT_EQ(g_Render.display.aaLevel, (g_Render.display.supportedAAMask & 2) ? 2 : 0);
    DisplayChangeCountdown = 0;
    GR_SetAALevel(0);
    DisplayChangeCountdown = 0;
}

TEST(Display, FramesNeedADevice)
{
    // A plain TEST has no fixture to start graphics, so this relies on no device being left over
    // from an earlier test.
    ASSERT_EQ(g_Render.device.gpu, nullptr);
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
}

TEST(Display, DeviceThatCannotBeMadeStopsGraphicsStartUp)
{
    ConsoleCapture capture;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // A window without a GL context: no device can be made for it.
    g_WindowSettings.openGL = false;
    ASSERT_TRUE(Window_Create(64, 64));
    // Cleared first, so that the 1 expected below can only come from the failed start.
    g_ExitCode = 0;
    EXPECT_FALSE(GR_D3D_Init());
    EXPECT_EQ(g_ExitCode, 1);
    EXPECT_EQ(g_Render.device.gpu, nullptr);
    EXPECT_EQ(g_Render.display.swapChain, nullptr);
    EXPECT_NE(capture.error.m_text.find("Failed to start graphics"), std::string::npos) << capture.error.m_text;
    // The report of the refused device keeps its fixed texts: an empty call text and line 231.
    EXPECT_NE(capture.error.m_text.find("\n\nCall:  at line 231 in file Graphics_DisplayM"), std::string::npos)
        << capture.error.m_text;
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    g_ExitCode = 0;
    Window_Destroy();
    SysWindow_ClearMessages();
    // The setting is global and would otherwise make the next test's window lack a GL context too.
    g_WindowSettings.openGL = true;
    if (previousWindow && previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
}

TEST(Display, FailureCheckNamesTheCallAndTheFileAndIgnoresSuccess)
{
    ConsoleCapture capture;
    GR_D3D_CheckResult(GPU_OK, "nothing", "a/b/File.cpp", 1);
    EXPECT_EQ(capture.error.m_text, "");
    GR_D3D_CheckResult(GPU_E_INVALIDARG, "GR_D3D_Device->CreateTexture2D", "some/path/Graphics_DisplayM", 42);
    // The result code is printed in hexadecimal, and the folders are cut from the path:
    // "some/path/Graphics_DisplayM" is reported as "Graphics_DisplayM".
    EXPECT_NE(capture.error.m_text.find("Win32 function failed: HRESULT: 0x80070057\n\nCall: GR_D3D_Device->CreateTexture2D at "
                                        "line 42 in file Graphics_DisplayM"),
              std::string::npos)
        << capture.error.m_text;
}

}  // namespace
