// Window messages as SDL's events give them, on a game that started in full
// screen and was then put in a window: the player's resize of the window is
// followed by the display, as it is for a game that started in a window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "render/Graphics_Texture.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

class Check16WinMessages : public GLTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int32_t kCheck16WinW = 128, kCheck16WinH = 64;

    void SetUp() override
    {
        GLTest::SetUp();
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
        ResetWindowAndInput();
        const bool startFullScreen = GetParam();
        g_WindowSettings.fullScreen = startFullScreen;
        g_WindowSettings.resizable = true;
        ASSERT_TRUE(Window_Create(kCheck16WinW, kCheck16WinH));
        ASSERT_TRUE(Graphics_Init(SysWindow_Handle(), kCheck16WinW, kCheck16WinH, startFullScreen ? uint32_t(DISPLAY_FULLSCREEN) : 0u))
            << m_consoles.error.Text();
        if (Function_FindBuiltin("window_set_fullscreen") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        DisplayChangeCountdown = 0;
        Graphics_End();
        GR_Batch_FreeStaging();
        VertexFormat_FreeAll();
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        ResetWindowAndInput();
        if (m_previousWindow && m_previousContext)
            SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
    }
    // Frames as the main loop runs them: messages, then the display change's step.
    void Check16WinFrames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
    }

    ConsoleCapture m_consoles;
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;
};

TEST_P(Check16WinMessages, APlayersResizeOfTheWindowIsFollowed)
{
    SCOPED_TRACE(GetParam() ? "started in full screen" : "started in a window");
    if (GetParam()) {
        ASSERT_TRUE(SysWindow_IsFullscreen());
        CallBuiltin("window_set_fullscreen", {Num(0)});
        Check16WinFrames(15);
        ASSERT_FALSE(SysWindow_IsFullscreen());
        ASSERT_EQ(g_Render.display.backBufferWidth, kCheck16WinW);
    }
    // The player drags the window's frame (SDL reports the new size).
    SDL_SetWindowSize(SysWindow_Handle(), 150, 90);
    Check16WinFrames(15);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    EXPECT_EQ(g_Render.display.backBufferWidth, 150);
    EXPECT_EQ(g_Render.display.backBufferHeight, 90);
    ASSERT_NE(g_Render.display.frameTexture, nullptr);
    EXPECT_EQ(g_Render.display.frameTexture->width, 150);
}

INSTANTIATE_TEST_SUITE_P(Starts, Check16WinMessages, testing::Bool());

}  // namespace
