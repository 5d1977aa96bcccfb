// The window under SDL's offscreen video driver (the test runner selects it).
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>
#include <string>

#include "GLDriver.h"
#include "WindowTestSupport.h"
#include "data/Header.h"
#include "window/Display.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

namespace {

// Runs the window code against real SDL windows: a test sets the global window settings, calls
// Window_Create, and then reads back sizes, titles and state. Input tests push hand-made SDL
// events into SDL's queue and call ProcessMessages, which carries them into the raw input, the
// pointer table and the window state that the checks read. Settings, state and input are globals
// shared between tests, so the fixture resets them before and after. Settings must be in place
// before Window_Create, and the event helpers need the window to exist, because they stamp its ID
// on the event.
struct GameWindow : GLTest {
    ConsoleCapture consoles;
    void SetUp() override {
        GLTest::SetUp();
        ResetWindowAndInput();
        g_WindowSettings.displayName = "Ostrel test";
    }
    void TearDown() override {
        // Also runs when a test has already destroyed its window or never got one, so a destroy
        // without a window has to be harmless.
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        SysWindow_QuitVideo();
        ResetWindowAndInput();
    }

    // SDL_PushEvent copies the event and returns 1 only when it was queued; 0 means a filter
    // dropped it. A failed assert leaves this helper, not the calling test.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event WindowEvent(uint8_t kind) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.window.event = kind;
        return e;
    }
    // A pushed event does not change SDL's own keyboard state, so modifiers count only as far as
    // the caller passes them in mod.
    static SDL_Event Key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    // The which field stays 0, so the press comes from an ordinary mouse and not from
    // SDL_TOUCH_MOUSEID, the mouse SDL makes of a touch.
    static SDL_Event Button(bool down, uint8_t button, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
};

TEST_F(GameWindow, CreatesAWindowWithAGL33CoreContext) {
    ASSERT_TRUE(Window_Create(320, 240)) << consoles.error.Text();
    EXPECT_TRUE(SysWindow_Exists());
    EXPECT_STREQ(SysWindow_GetTitle(), "Ostrel test");
    int32_t w = 0, h = 0;
    SysWindow_GetClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(g_SharedRunnerBlock.clientWidth, 320);
    EXPECT_EQ(g_SharedRunnerBlock.clientHeight, 240);

    ASSERT_NE(SysWindow_GetGLContext(), nullptr);
    // The context must be current before glGetString is called below; without one the call has no
    // version to return.
    EXPECT_TRUE(SysWindow_MakeGLCurrent());
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // Version 3.3 gives 33 and 4.6 gives 46, so a newer context than the one asked for passes too.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    using GetStringFn = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetStringFn>(SysWindow_GLGetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    const char* version = reinterpret_cast<const char*>(getString(0x1F02));  // GL_VERSION
    ASSERT_NE(version, nullptr);
    // This compares text, not numbers: "3.3 ..." is longer than "3.3" and so greater, and "4.6"
    // wins on its first character. It holds while the major version has one digit.
    EXPECT_GE(std::string(version), std::string("3.3"));
    SysWindow_SwapGL();

    EXPECT_GE(SysWindow_GetMonitorCount(), 1);
    SysRect monitor;
    EXPECT_TRUE(SysWindow_GetMonitorRect(0, &monitor));
    EXPECT_GT(monitor.right - monitor.left, 0);
    // The count itself is one past the last valid index, so it must be refused.
    EXPECT_FALSE(SysWindow_GetMonitorRect(SysWindow_GetMonitorCount(), &monitor));
    SysDisplayMode mode;
    EXPECT_TRUE(SysWindow_GetCurrentDisplayMode(0, &mode));
    EXPECT_GT(mode.width, 0);
    // SDL reports a refresh rate of 0 when it is unspecified, so zero is accepted here.
    EXPECT_GE(Display_GetFrequency(), 0.0);
}

// The loaded game's header names the window and says how it behaves; the
// caption is the header's display name, or the engine's default text without one.
TEST_F(GameWindow, TheHeaderGivesTheCaptionAndTheWindowSettings) {
    const GameHeader savedHeader = g_GameHeader;
    const GameOptions savedOptions = g_GameOptions;
    // The second case turns round each flag and option of the first, so a value left over from the
    // first round would show up in the second.
    struct Case {
        std::optional<std::string> displayName;
        uint32_t flags;
        bool optionsShowCursor;
        const char* caption;
        bool keepAspect, resizable, showCursor;
    } cases[] = {
        {"Ostrel", WindowFlag_KeepAspect | WindowFlag_ShowCursor, true, "Ostrel", true, false, true},
        {std::nullopt, WindowFlag_Resizable, false, "Made with Tessel", false, true, false},
    };
    for (const Case& c : cases) {
        g_GameHeader.displayName = c.displayName;
        g_GameHeader.windowFlags = c.flags;
        g_GameOptions.showCursor = c.optionsShowCursor;
        Window_ReadSettings();
        // Set after Window_ReadSettings so that nothing the read does can turn GL back on; caption
        // and cursor need no context.
        g_WindowSettings.openGL = false;
        EXPECT_EQ(g_WindowSettings.keepAspect, c.keepAspect) << c.caption;
        EXPECT_EQ(g_WindowSettings.resizable, c.resizable) << c.caption;
        EXPECT_EQ(g_WindowSettings.showCursor, c.showCursor) << c.caption;
        EXPECT_EQ(g_WindowSettings.optionsShowCursor, c.optionsShowCursor ? 1 : 0) << c.caption;
        ASSERT_TRUE(Window_Create(320, 180)) << consoles.error.Text();
        // What the system shows on the window itself.
        EXPECT_STREQ(SDL_GetWindowTitle(SysWindow_Handle()), c.caption);
        EXPECT_STREQ(Window_GetCaption(), c.caption);
        // The cursor shows (0) only if both the header flag and the option allow it; otherwise the
        // kind is -1.
        EXPECT_EQ(g_WindowState.cursorKind, c.showCursor && c.optionsShowCursor ? 0 : -1) << c.caption;
        // The window is made anew for each case, and the quit posted by the destroy is taken
        // before the next one starts.
        Window_Destroy();
        ProcessMessages();
    }
    g_GameHeader = savedHeader;
    g_GameOptions = savedOptions;
}

TEST_F(GameWindow, DrawableSizeFollowsTheClientSize) {
    // Starting from -1 proves that the call writes zeros when there is no window, rather than
    // leaving the values alone.
    int32_t w = -1, h = -1;
    SysWindow_GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 0);  // no window yet
    EXPECT_EQ(h, 0);
    ASSERT_TRUE(Window_Create(320, 240)) << consoles.error.Text();
    SysWindow_GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // No messages are processed in between, so the drawable size has to be right as soon as the
    // client size is set.
    SysWindow_SetClientSize(160, 96);
    SysWindow_GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 96);
}

TEST_F(GameWindow, WorksWithoutGL) {
    g_WindowSettings.openGL = false;
    ASSERT_TRUE(Window_Create(200, 100)) << consoles.error.Text();
    EXPECT_EQ(SysWindow_GetGLContext(), nullptr);
    EXPECT_FALSE(SysWindow_MakeGLCurrent());
    SysWindow_SwapGL();  // harmless
    EXPECT_TRUE(ProcessMessages());
}

TEST_F(GameWindow, LargerThanTheScreenIsFitted) {
    // Video is started by hand because the desktop size is needed before Window_Create, to work
    // out what to ask for.
    SysWindow_InitVideo();
    SysDisplayMode desktop;
    ASSERT_TRUE(SysWindow_GetDesktopDisplayMode(0, &desktop));
    g_WindowSettings.keepAspect = true;
    g_WindowSettings.openGL = false;
    // Twice the desktop's width at its full height: on a 1024x768 desktop the request is 2048x768,
    // and fitting the width halves both sides to 1024x384.
    ASSERT_TRUE(Window_Create(desktop.width * 2, desktop.height));
    int32_t w = 0, h = 0;
    SysWindow_GetClientSize(&w, &h);
    EXPECT_EQ(w, desktop.width);
    EXPECT_EQ(h, desktop.height / 2);
}

TEST_F(GameWindow, ResizeBecomesAPendingDisplayChange) {
    g_WindowSettings.resizable = true;
    ASSERT_TRUE(Window_Create(320, 240));
    EXPECT_TRUE(ProcessMessages());
    // Cleared after a first round of messages, so that events left from creating the window are
    // not taken for the resize below.
    DisplayChangeCountdown = 0;
    g_WindowState.sizeChangedByUser = false;

    SysWindow_SetClientSize(640, 400);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_TRUE(g_WindowState.sizeChangedByUser);
    EXPECT_EQ(g_WindowState.pendingWidth, 640);
    EXPECT_EQ(g_WindowState.pendingHeight, 400);
    // The user's resize is only noted as pending, with the countdown started at 10; handling the
    // message does not apply it.
    EXPECT_EQ(DisplayChangeCountdown, 10);
}

TEST_F(GameWindow, ClosingTheWindowEndsTheLoop) {
    ASSERT_TRUE(Window_Create(320, 240));
    EXPECT_TRUE(ProcessMessages());
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(ProcessMessages());
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");
    EXPECT_TRUE(g_WindowState.quitReceived);

    // A termination signal reaches the game as a close.
    consoles.release.Clear();
    // SDL_QUIT carries no window ID, yet it must end the loop and print the same text as the close
    // event. The console was cleared so that only this second text is compared.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // SDL hands out events pushed after its last poll round in the next round.
    bool running = true;
    // The loop stops at the first false, so a later round cannot overwrite it, and three rounds
    // bound the wait if the quit never arrives.
    for (int i = 0; i < 3 && running; ++i) running = ProcessMessages();
    EXPECT_FALSE(running);
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");

    // Destroying the window posts the quit as well.
    Window_Destroy();
    EXPECT_FALSE(SysWindow_Exists());
    // The window is gone by now, so this false comes from the quit that Window_Destroy posted.
    EXPECT_FALSE(ProcessMessages());
}

TEST_F(GameWindow, FocusChangesReachTheWindowProcedure) {
    ASSERT_TRUE(Window_Create(320, 240));
    ProcessMessages();
    // Both events are handled in one round in queue order: the press first, then the focus loss
    // that clears it. SDL's lower-case SDLK_w lands under the upper-case 'W', as in Windows key
    // codes.
    Push(Key(true, SDL_SCANCODE_W, SDLK_w, 0));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().keyHeld['W']);  // cleared when the app lost focus
    EXPECT_EQ(g_SharedRunnerBlock.focus, 0);
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(g_SharedRunnerBlock.focus, 1);
}

TEST_F(GameWindow, SDLInputBecomesEngineInput) {
    ASSERT_TRUE(Window_Create(320, 240));
    ProcessMessages();

    Push(Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL));
    Push(Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL));
    Push(Key(true, SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM));
    Push(Key(true, SDL_SCANCODE_F5, SDLK_F5, 0));
    EXPECT_TRUE(ProcessMessages());
    // A right Ctrl press marks two entries, the general VK_CONTROL and the right-hand one, and
    // must leave the left-hand one clear.
    EXPECT_TRUE(IO_Raw().keyHeld[VK_CONTROL]);
    EXPECT_TRUE(IO_Raw().keyHeld[VK_RCONTROL]);
    EXPECT_FALSE(IO_Raw().keyHeld[VK_LCONTROL]);
    EXPECT_TRUE(IO_Raw().keyHeld[VK_LEFT]);
    EXPECT_TRUE(IO_Raw().keyHeld[VK_NUMPAD0 + 4]);
    // Function key codes are consecutive, so VK_F1 + 4 is F5. It was pushed last, which makes it
    // the last key as well.
    EXPECT_TRUE(IO_Raw().keyPressed[VK_F1 + 4]);
    EXPECT_EQ(IO_Raw().lastKey, VK_F1 + 4);

    Push(Key(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0));
    Push(Key(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().keyHeld[VK_RCONTROL]);
    EXPECT_TRUE(IO_Raw().keyReleased[VK_RCONTROL]);
    EXPECT_TRUE(IO_Raw().keyHeld[VK_MENU]);
    EXPECT_TRUE(IO_Raw().keyHeld[VK_LMENU]);

    // Alt+Enter toggles full screen (the option is on by default).
    Push(Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(IO_Raw().keyboardString[0], 0u);  // no character for Alt+Enter

    // Text input and backspace edit the keyboard string.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(SysWindow_Handle());
    // Three characters in four bytes: the last one takes two bytes in UTF-8, and a single
    // backspace must remove it whole to leave "ok".
    SDL_strlcpy(text.text.text, "ok\xC3\xA9", sizeof text.text.text);
    Push(text);
    Push(Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(RawKeyboardText(), "ok");

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(SysWindow_Handle());
    motion.motion.x = 33;
    motion.motion.y = 44;
    Push(motion);
    Push(Button(true, SDL_BUTTON_RIGHT, 50, 60));
    Push(Button(true, SDL_BUTTON_X2, 50, 60));
    EXPECT_TRUE(ProcessMessages());
    // Button numbers differ: the right button is 3 in SDL but 2 here, while X2 is 5 in both. The
    // table starts at 0, hence the minus 1.
    EXPECT_TRUE(IO_Raw().mouseHeld[2 - 1]);
    EXPECT_TRUE(IO_Raw().mouseHeld[5 - 1]);
    EXPECT_EQ(IO_Raw().mouseX, 33);  // buttons move only pointer slot 0
    // Both buttons are down, and each holds the capture once; the count returns to 0 when both are
    // released.
    EXPECT_EQ(g_WindowState.captureCount, 2);
    Push(Button(false, SDL_BUTTON_RIGHT, 51, 61));
    Push(Button(false, SDL_BUTTON_X2, 51, 61));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(SysWindow_Handle());
    // A negative y means the wheel was turned towards the user, which is down.
    wheel.wheel.y = -1;
    Push(wheel);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().mouseHeld[2 - 1]);
    EXPECT_TRUE(IO_Raw().mouseReleased[5 - 1]);
    EXPECT_EQ(g_WindowState.captureCount, 0);
    EXPECT_TRUE(IO_Raw().wheelDown);
    EXPECT_FALSE(IO_Raw().wheelUp);
}

// Typed text keeps only characters: surrogate halves, code points past
// U+10FFFF and longer forms of shorter ones are dropped, as cut sequences are.
TEST_F(GameWindow, TypedTextKeepsOnlyCharacters) {
    ASSERT_TRUE(Window_Create(320, 240));
    ProcessMessages();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(SysWindow_Handle());
    // In order: a surrogate half (U+D800), a value past U+10FFFF, two over-long forms of '/', and
    // a valid four-byte character. The literal is split because a hex escape would swallow a
    // following letter such as 'b' as another digit.
    SDL_strlcpy(text.text.text, "a\xED\xA0\x80" "b\xF7\xBF\xBF\xBF" "c\xC0\xAF" "d\xE0\x80\xAF" "e\xF0\x9F\x98\x80",
                sizeof text.text.text);
    Push(text);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(RawKeyboardText(), "abcde\xF0\x9F\x98\x80");
    // A backspace takes the last character that shows.
    Push(Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0));
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(RawKeyboardText(), "abcde");
}

TEST_F(GameWindow, TouchFillsThePointerTable) {
    ASSERT_TRUE(Window_Create(400, 200));
    ProcessMessages();
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    // SDL gives finger positions as fractions of the window: 0.5 of 400 is x 200, and 0.25 of 200
    // is y 50.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    EXPECT_TRUE(ProcessMessages());
    // Finger ID 3 lands in slot 0, so a slot is not picked by using the finger's ID as an index.
    EXPECT_EQ(g_GR_Window.pointers[0].state, POINTER_DOWN_THIS_FRAME);
    EXPECT_EQ(g_GR_Window.pointers[0].x, 200);
    EXPECT_EQ(g_GR_Window.pointers[0].y, 50);
    finger.type = SDL_FINGERUP;
    Push(finger);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(g_GR_Window.pointers[0].state, 0);
}

TEST_F(GameWindow, EventsOfOtherWindowsAreIgnored) {
    ASSERT_TRUE(Window_Create(320, 240));
    ProcessMessages();
    SDL_Event e = Button(true, SDL_BUTTON_LEFT, 1, 1);
    // Only one window exists here, so an ID other than its own cannot belong to the game window.
    e.button.windowID = SDL_GetWindowID(SysWindow_Handle()) + 100;
    Push(e);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().mouseHeld[1 - 1]);
}

}  // namespace
