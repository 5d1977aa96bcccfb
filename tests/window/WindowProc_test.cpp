/*
 * Sends window messages to Window_Proc, or posts them for ProcessMessages to deliver, and checks
 * what they leave in the raw input state, the window state and the shared runner block. The state
 * is global, so the fixture resets it around each test, and inside a test the order of the
 * messages matters: a later check often relies on what an earlier message left. No window is
 * created here. The last test stands apart from the fixture and checks only the arithmetic that
 * fits a size to a screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "WindowTestSupport.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "runner/Run_Modules.h"
#include "window/Graphics_ViewMapping.h"

namespace {

struct WindowProc : testing::Test {
    ConsoleCapture consoles;
    void SetUp() override { ResetWindowAndInput(); }
    void TearDown() override { ResetWindowAndInput(); }

    // Extended and repeat travel as fields of the message here, not packed into an lParam, so key
    // tests use this form while the other messages go through the three-argument Window_Proc.
    static SysMessage Key(uint32_t message, uint64_t vk, bool extended = false, bool repeat = false) {
        SysMessage m;
        m.message = message;
        m.wParam = vk;
        m.key.extended = extended;
        m.key.repeat = repeat;
        return m;
    }
};

TEST_F(WindowProc, KeysReachTheKeyboardState) {
    EXPECT_EQ(Window_Proc(Key(WM_KEYDOWN, 'A')), 0);
    EXPECT_TRUE(IO_Raw().keyHeld['A']);
    EXPECT_TRUE(IO_Raw().keyPressed['A']);
    EXPECT_EQ(IO_Raw().lastKey, 'A');

    // An auto-repeat keeps the key held without a new press.
    IO_Raw().keyPressed['A'] = false;
    // The press flag was cleared by hand just before, as the first key down had set it; only then
    // does a false flag show that the repeat added no press.
    Window_Proc(Key(WM_KEYDOWN, 'A', false, true));
    EXPECT_FALSE(IO_Raw().keyPressed['A']);
    EXPECT_TRUE(IO_Raw().keyHeld['A']);

    Window_Proc(Key(WM_KEYUP, 'A'));
    EXPECT_FALSE(IO_Raw().keyHeld['A']);
    EXPECT_TRUE(IO_Raw().keyReleased['A']);
}

TEST_F(WindowProc, CtrlAndAltAlsoReportTheirSide) {
    struct SideCase {
        uint32_t down, up;
        uint64_t vk;
        bool extended;
        int32_t side, otherSide;
    };
    // Both sides of a key send the same generic code, and the extended flag alone picks the
    // right-hand one. Alt comes with the system variants of the key messages.
    const SideCase cases[] = {
        {WM_KEYDOWN, WM_KEYUP, VK_CONTROL, false, VK_LCONTROL, VK_RCONTROL},
        {WM_KEYDOWN, WM_KEYUP, VK_CONTROL, true, VK_RCONTROL, VK_LCONTROL},
        {WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, false, VK_LMENU, VK_RMENU},
        {WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, true, VK_RMENU, VK_LMENU},
    };
    for (const SideCase& c : cases) {
        // Rows in a pair swap their sides, so what the row before left, such as its released
        // flags, must be gone before the next is checked.
        IO_Clear();
        Window_Proc(Key(c.down, c.vk, c.extended));
        EXPECT_TRUE(IO_Raw().keyHeld[c.vk]);
        EXPECT_TRUE(IO_Raw().keyHeld[c.side]);
        EXPECT_FALSE(IO_Raw().keyHeld[c.otherSide]);
        Window_Proc(Key(c.up, c.vk, c.extended));
        EXPECT_FALSE(IO_Raw().keyHeld[c.vk]);
        EXPECT_FALSE(IO_Raw().keyHeld[c.side]);
        EXPECT_TRUE(IO_Raw().keyReleased[c.side]);
    }
    // Shift is reported as the generic key only.
    IO_Clear();
    Window_Proc(Key(WM_KEYDOWN, VK_SHIFT));
    EXPECT_TRUE(IO_Raw().keyHeld[VK_SHIFT]);
    EXPECT_FALSE(IO_Raw().keyHeld[VK_LSHIFT]);
}

TEST_F(WindowProc, CharactersBuildTheKeyboardString) {
    // Traced: h and i are added, 0xE9 is added, 8 (backspace) takes it off again, and the
    // exclamation mark follows, which leaves "hi!". The final 13 adds no text but is still kept as
    // the last character.
    for (uint32_t c : {uint32_t('h'), uint32_t('i'), 0xE9u, 8u, uint32_t('!'), 13u}) Window_Proc(WM_CHAR, c, 1);
    EXPECT_EQ(RawKeyboardText(), "hi!");
    EXPECT_EQ(IO_Raw().lastChar, 13);
    Window_Proc(WM_CHAR, 0x20AC, 1);  // multi-byte character, then removed again
    EXPECT_EQ(RawKeyboardText(), "hi!\xE2\x82\xAC");
    // One backspace removes the whole character although it reads back as three UTF-8 bytes,
    // because the raw string holds one element for each character.
    Window_Proc(WM_CHAR, 8, 1);
    EXPECT_EQ(RawKeyboardText(), "hi!");
}

TEST_F(WindowProc, KeyboardStringStartsAgainWhenFull) {
    // At 1,023 stored characters the next one restarts the string from its last.
    for (int i = 0; i < IO_KEYBOARD_STRING_MAX - 1; ++i) Window_Proc(WM_CHAR, 'a', 1);
    EXPECT_EQ(RawKeyboardText().size(), size_t(IO_KEYBOARD_STRING_MAX - 1));
    // The full string is dropped except for its last character, an a, and the new b goes after it:
    // hence "ab" and not "b".
    Window_Proc(WM_CHAR, 'b', 1);
    EXPECT_EQ(RawKeyboardText(), "ab");
}

TEST_F(WindowProc, MouseButtonsMoveAndWheel) {
    // Coordinates are signed 16-bit halves of the lParam. A point left of the client area must
    // stay -5; read as unsigned it would be 65531.
    Window_Proc(WM_MOUSEMOVE, 0, MakePointLParam(-5, 300));
    EXPECT_EQ(IO_Raw().mouseX, -5);
    EXPECT_EQ(IO_Raw().mouseY, 300);

    struct ButtonCase {
        uint32_t down, up;
        uint64_t wParam;
        int32_t button;
    };
    // Buttons are numbered from 1 and the state arrays from 0, so button 4 is checked at index 3.
    // The two X buttons share their messages and are told apart by the high half of wParam.
    const ButtonCase cases[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, 0, 1},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, 0, 2},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, 0, 3},
        {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1 << 16, 4},
        {WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2 << 16, 5},
    };
    for (const ButtonCase& c : cases) {
        Window_Proc(c.down, c.wParam, MakePointLParam(10, 20));
        EXPECT_TRUE(IO_Raw().mouseHeld[c.button - 1]) << c.button;
        EXPECT_TRUE(IO_Raw().mousePressed[c.button - 1]) << c.button;
        EXPECT_EQ(IO_Raw().lastButton, c.button);
        // Each row releases its button before the next one presses, so the count goes 0, 1, 0
        // every time.
        EXPECT_EQ(g_WindowState.captureCount, 1);
        Window_Proc(c.up, c.wParam, MakePointLParam(11, 21));
        EXPECT_FALSE(IO_Raw().mouseHeld[c.button - 1]) << c.button;
        EXPECT_TRUE(IO_Raw().mouseReleased[c.button - 1]) << c.button;
        EXPECT_EQ(g_WindowState.captureCount, 0);
        // The press was at (10, 20) and the release at (11, 21), so an x of 11 shows that pointer
        // slot 0 took the position of the release.
        if (c.button == 1) {
            EXPECT_EQ(g_IO.pointers[0].x, 11);
        }
    }

    // Capture lasts until the last button is up; an extra up never goes below 0.
    Window_Proc(WM_LBUTTONDOWN, 0, 0);
    Window_Proc(WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(g_WindowState.captureCount, 2);
    Window_Proc(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(g_WindowState.captureCount, 1);
    Window_Proc(WM_RBUTTONUP, 0, 0);
    // The third up after two downs, this one from outside the client area: the count goes 2, 1, 0
    // and stays at 0.
    Window_Proc(WM_NCLBUTTONUP, 0, 0);
    EXPECT_EQ(g_WindowState.captureCount, 0);

    // The wheel step is a signed value in the high half of wParam. Going through uint16_t keeps a
    // negative step from spreading its sign into the upper bits: with a step of 120, -120 becomes
    // 0xFF88 and then 0xFF880000.
    const uint64_t up = static_cast<uint64_t>(static_cast<uint16_t>(WHEEL_DELTA)) << 16;
    const uint64_t down = static_cast<uint64_t>(static_cast<uint16_t>(-WHEEL_DELTA)) << 16;
    EXPECT_EQ(Window_Proc(WM_MOUSEWHEEL, up, 0), 0);
    EXPECT_TRUE(IO_Raw().wheelUp);
    EXPECT_FALSE(IO_Raw().wheelDown);
    EXPECT_EQ(Window_Proc(WM_MOUSEWHEEL, down, 0), 0);
    EXPECT_TRUE(IO_Raw().wheelDown);
    // A step of zero is neither up nor down, and the result is 1 instead of the 0 that a real step
    // returns.
    EXPECT_EQ(Window_Proc(WM_MOUSEWHEEL, 0, 0), 1);
}

TEST_F(WindowProc, LosingTheAppClearsKeysAndMouse) {
    Window_Proc(Key(WM_KEYDOWN, 'W'));
    Window_Proc(WM_LBUTTONDOWN, 0, 0);
    // A wParam of 0 means the application is being deactivated. The key and the button are still
    // down at this point, and no up message for them is sent in this test.
    Window_Proc(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(IO_Raw().keyHeld['W']);
    EXPECT_EQ(IO_Raw().lastKey, 0);
    EXPECT_FALSE(IO_Raw().mouseHeld[1 - 1]);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 0);
    Window_Proc(WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 1);
    // The focus flag follows both pairs of messages: application activation above, and the
    // window's own focus here.
    Window_Proc(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 0);
    Window_Proc(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 1);
}

TEST_F(WindowProc, ClosingEndsTheGameLoop) {
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(Window_Proc(WM_CLOSE, 0, 0), 0);
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");
    // Closing does not stop the pump by itself: it leaves a quit behind, and the next
    // ProcessMessages takes it and returns false.
    EXPECT_FALSE(ProcessMessages());
    EXPECT_TRUE(g_WindowState.quitReceived);
    EXPECT_TRUE(ProcessMessages());  // the quit was taken once

    // Alt+F4 closes through the default handling.
    consoles.release.Clear();
    // The captured text was emptied first, so the line found next belongs to this second close.
    // The key is also not recorded as held.
    Window_Proc(Key(WM_SYSKEYDOWN, VK_F4));
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");
    EXPECT_FALSE(IO_Raw().keyHeld[VK_F4]);
    EXPECT_FALSE(ProcessMessages());
}

TEST_F(WindowProc, PumpHandsThreadMessagesToTheParentHandler) {
    // The first argument tells the two routes apart: false posts to the thread, for the parent
    // handler, and true posts to the window. Nothing is handled until ProcessMessages runs.
    SysWindow_PostMessage(false, WM_USER, 'K', 1);  // forwarded key down, repeat flag in bit 0
    SysWindow_PostMessage(false, WM_USER + 2, 2, MakePointLParam(7, 8));
    // The same lParam of 1 on the window's own key down still counts as a new press, unlike the
    // forwarded K above.
    SysWindow_PostMessage(true, WM_KEYDOWN, 'J', 1);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_TRUE(IO_Raw().keyHeld['K']);
    EXPECT_FALSE(IO_Raw().keyPressed['K']);
    EXPECT_TRUE(IO_Raw().mouseHeld[2 - 1]);
    EXPECT_TRUE(IO_Raw().keyPressed['J']);
    SysWindow_PostMessage(false, WM_USER + 1, 'K', 0);
    SysWindow_PostMessage(false, WM_USER + 3, 2, 0);
    // Posted last, so the two forwarded ups are handled before the close, all within the one pump
    // call that returns false.
    SysWindow_PostMessage(false, WM_CLOSE, 0, 0);
    EXPECT_FALSE(ProcessMessages());
    EXPECT_FALSE(IO_Raw().keyHeld['K']);
    EXPECT_FALSE(IO_Raw().mouseHeld[2 - 1]);
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");
    EXPECT_TRUE(ProcessMessages());
}

TEST_F(WindowProc, AltEnterTogglesFullScreenOnlyWhenAllowed) {
    g_WindowSettings.altEnterFullScreen = false;
    // An Alt+Enter arrives as the key menu command with 13, the Enter character, in lParam. The
    // result is 0 whether or not the switch is allowed.
    EXPECT_EQ(Window_Proc(WM_SYSCOMMAND, SC_KEYMENU, 13), 0);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_EQ(DisplayChangeCountdown, 0);

    g_WindowSettings.altEnterFullScreen = true;
    EXPECT_EQ(Window_Proc(WM_SYSCOMMAND, SC_KEYMENU, 13), 0);
    EXPECT_TRUE(Window_GetFullscreen());
    // Window_GetFullscreen already gives the new answer while the display change is still waiting
    // on its countdown, so a second Alt+Enter can turn it back before anything is applied.
    EXPECT_EQ(DisplayChangeCountdown, 10);
    Window_Proc(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowProc, ResizesBecomePendingSizes) {
    // Without a window the client size reads 0 x 0: no pending size.
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_TRUE(g_WindowState.sizeChangedByUser);
    // -1 stands for no pending size. The resize is still flagged and the countdown still starts.
    EXPECT_EQ(g_WindowState.pendingWidth, -1);
    EXPECT_EQ(g_WindowState.pendingHeight, -1);
    EXPECT_EQ(DisplayChangeCountdown, 10);

    // A pending display change blocks a second one.
    g_WindowState.sizeChangedByUser = false;
    // The countdown is still at 10 from the first resize, and the flag was cleared by hand so that
    // setting it again would show.
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(g_WindowState.sizeChangedByUser);

    // A resize the display code made itself is ignored once.
    DisplayChangeCountdown = 0;
    // The countdown was put back to 0 first; otherwise the pending change, and not this flag,
    // could be what blocks the message.
    g_WindowState.ignoreNextSize = true;
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(g_WindowState.ignoreNextSize);
    EXPECT_EQ(DisplayChangeCountdown, 0);

    // In full screen, or while a full-screen change is unapplied, nothing.
    g_SharedRunnerBlock.fullscreenActive = 1;
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    g_SharedRunnerBlock.fullscreenActive = 0;
    // Wanted and active now differ, which is the state between asking for full screen and getting
    // it.
    g_SharedRunnerBlock.fullscreenWanted = 1;
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    g_SharedRunnerBlock.fullscreenWanted = 0;

    // A frame drag reports at its end, with each side at least 1.
    Window_Proc(WM_SIZING, 0, 0);
    Window_Proc(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    // The size message during the drag started nothing. The end of the drag reads the same 0 x 0
    // client size but raises it to 1 x 1, where a plain resize left -1.
    Window_Proc(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(g_WindowState.pendingWidth, 1);
    EXPECT_EQ(g_WindowState.pendingHeight, 1);
    EXPECT_EQ(DisplayChangeCountdown, 10);
}

TEST_F(WindowProc, RegainingFocusInAMissingFullScreenResetsTheDisplay) {
    // Full screen is wanted but not in effect, and the focus is away. Activation then both
    // restores the focus and starts the countdown.
    g_SharedRunnerBlock.fullscreenWanted = 1;
    g_SharedRunnerBlock.focus = 0;
    Window_Proc(WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(g_SharedRunnerBlock.focus, 1);
    EXPECT_EQ(DisplayChangeCountdown, 10);
    EXPECT_STREQ(consoles.error.Text(), "Trying to reset display as we're not in fullscreen\n");
}

TEST_F(WindowProc, TouchPointersTakeFreeSlots) {
    // The pointer's id travels in wParam. Each new id takes the lowest free slot, and the slot
    // number is also the device index: id 12 lands in slot 1, so its x of 200 is read from
    // deviceX[1].
    Window_Proc(WM_POINTERDOWN, 11, MakePointLParam(100, 50));
    Window_Proc(WM_POINTERDOWN, 12, MakePointLParam(200, 60));
    EXPECT_EQ(g_GR_Window.pointers[0].id, 11);
    EXPECT_EQ(g_GR_Window.pointers[0].state, POINTER_DOWN_THIS_FRAME);
    EXPECT_EQ(g_GR_Window.pointers[1].id, 12);
    EXPECT_EQ(IO_Raw().pointerBits[1], 1);
    EXPECT_EQ(IO_Frame().deviceX[1], 200);

    Window_Proc(WM_POINTERUPDATE, 12, MakePointLParam(210, 65));
    EXPECT_EQ(g_GR_Window.pointers[1].state, POINTER_MOVED);
    EXPECT_EQ(IO_Frame().deviceY[1], 65);

    // First finger up: slot 0 frees, slot 1 keeps its pointer; the next touch takes slot 0.
    Window_Proc(WM_POINTERUP, 11, MakePointLParam(101, 51));
    EXPECT_EQ(g_GR_Window.pointers[0].state, 0);
    EXPECT_EQ(g_GR_Window.pointers[0].id, 0);
    EXPECT_EQ(IO_Raw().pointerBits[0], 0);
    EXPECT_EQ(g_GR_Window.pointers[1].id, 12);
    Window_Proc(WM_POINTERDOWN, 13, MakePointLParam(5, 5));
    EXPECT_EQ(g_GR_Window.pointers[0].id, 13);

    // Updates of unknown pointers change nothing.
    Window_Proc(WM_POINTERUPDATE, 99, MakePointLParam(1, 1));
    // Slots 0 and 1 are held by ids 13 and 12, so slot 2 is where a wrongly accepted id 99 would
    // have landed.
    EXPECT_EQ(g_GR_Window.pointers[2].state, 0);
}

// A pass starts from the window state as new: no views of the last frame, no
// touch pointers, the default pacing, the room drawn through the application surface.
TEST_F(WindowProc, TheRecordResetStartsThePassAfresh) {
    // Everything checked after the reset is first moved off its starting value here, or the checks
    // would pass without the reset doing anything.
    g_GR_Window.pacing.sleepTiming = true;
    View_SetPort(3, 0, 0, 320, 240, 0, 0, 640, 480, 0, -1, -1);
    g_GR_Window.views.portScaleX = g_GR_Window.views.portScaleY = 2.0f;
    Window_Proc(WM_POINTERDOWN, 11, MakePointLParam(100, 50));
    g_Render.surfaces.app.enabled = g_Render.surfaces.app.inUse = false;

    g_WindowModule.reset();
    EXPECT_FALSE(g_GR_Window.pacing.sleepTiming);
    EXPECT_FALSE(g_GR_Window.views.table[3].visible);
    EXPECT_EQ(g_GR_Window.views.visibleCount, 0);
    EXPECT_EQ(g_GR_Window.views.portScaleX, 1.0f);
    EXPECT_EQ(g_GR_Window.views.portScaleY, 1.0f);
    EXPECT_EQ(g_GR_Window.pointers[0].state, 0);
    EXPECT_EQ(g_GR_Window.pointers[0].id, 0);
    EXPECT_TRUE(g_Render.surfaces.app.enabled);
    EXPECT_TRUE(g_Render.surfaces.app.inUse);
}

TEST(WindowFit, FitsTheRequestedSizeToTheScreen) {
    struct FitCase {
        int32_t w, h, screenW, screenH, allowance;
        bool keepAspect;
        int32_t outW, outH;
    };
    // The height limit is the screen's height less the allowance. Row one: 1920 is cut to 1280,
    // the height follows to 1080 * 1280 / 1920 = 720, and that is under 993. Row three: the height
    // is cut to 1080 - 31 = 1049, and the width follows to 800 * 1049 / 1200, which is 699 with
    // the fraction dropped.
    const FitCase cases[] = {
        {1920, 1080, 1280, 1024, 31, true, 1280, 720},   // width first, then the height fits
        {1920, 1080, 1280, 1024, 31, false, 1280, 993},  // height limited to 1024 - 31
        {800, 1200, 1920, 1080, 31, true, 699, 1049},    // too tall: width follows
        {800, 1200, 1920, 1080, 0, false, 800, 1080},    // borderless: no allowance
        {640, 480, 1920, 1080, 31, true, 640, 480},      // fits as is
    };
    for (const FitCase& c : cases) {
        // The function changes the size in place, so it gets copies and the failure text can still
        // name the size asked for.
        int32_t w = c.w, h = c.h;
        Window_FitToScreen(&w, &h, c.screenW, c.screenH, c.allowance, c.keepAspect);
        EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
}

}  // namespace
