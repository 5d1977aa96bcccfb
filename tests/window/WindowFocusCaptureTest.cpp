// A button held while the window loses the focus: its up never reaches the
// window (the player lets go over another window), and the system has dropped
// the capture. The held-button count starts again, so the next press captures
// the mouse and its release lets it go.
#include <gtest/gtest.h>

#include <SDL.h>

#include "GLDriver.h"
#include "WindowTestSupport.h"
#include "sys/window/WindowMessages.h"
#include "window/Graphics_Window.h"

namespace {

struct Check21CamCaptureWindow : GLTest {
    ConsoleCapture consoles;
    void SetUp() override
    {
        GLTest::SetUp();
        ResetWindowAndInput();
    }
    void TearDown() override
    {
        Window_Destroy();
        ProcessMessages();
        SysWindow_QuitVideo();
        ResetWindowAndInput();
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Button(bool down, uint8_t button)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 10;
        e.button.y = 10;
        return e;
    }
    static SDL_Event FocusLost()
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        return e;
    }
};

TEST_F(Check21CamCaptureWindow, FocusLostWithButtonsHeldStartsTheCountAgain)
{
    ASSERT_TRUE(Window_Create(160, 120));
    // One button and two buttons held when the focus goes.
    for (int held = 1; held <= 2; ++held) {
        SCOPED_TRACE(held);
        Push(Button(true, SDL_BUTTON_LEFT));
        if (held == 2) Push(Button(true, SDL_BUTTON_RIGHT));
        ASSERT_TRUE(ProcessMessages());
        EXPECT_EQ(g_WindowState.captureCount, held);
        Push(FocusLost());
        ASSERT_TRUE(ProcessMessages());
        EXPECT_EQ(g_WindowState.captureCount, 0);
        // Back in the window: a press is the first held again and its release the last.
        Push(Button(true, SDL_BUTTON_MIDDLE));
        ASSERT_TRUE(ProcessMessages());
        EXPECT_EQ(g_WindowState.captureCount, 1);
        Push(Button(false, SDL_BUTTON_MIDDLE));
        ASSERT_TRUE(ProcessMessages());
        EXPECT_EQ(g_WindowState.captureCount, 0);
        // The ups that were lost arrive late: the count stays at none.
        Push(Button(false, SDL_BUTTON_LEFT));
        Push(Button(false, SDL_BUTTON_RIGHT));
        ASSERT_TRUE(ProcessMessages());
        EXPECT_EQ(g_WindowState.captureCount, 0);
    }
    // The focus going with nothing held leaves the count alone.
    Window_Proc(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_WindowState.captureCount, 0);
}

}  // namespace
