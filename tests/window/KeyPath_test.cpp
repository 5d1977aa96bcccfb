// A key from SDL to what the game reads: an SDL key event is pushed, the
// message pump takes it through the window procedure into the raw key tables,
// and after the step's input the frame tables (IO_KeyDown, IO_KeyPressed,
// IO_KeyReleased) hold it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <set>
#include <vector>

#include "GLDriver.h"
#include "WindowTestSupport.h"

namespace {

struct SDLKey {
    bool down;
    SDL_Scancode scancode;
    uint16_t mod = KMOD_NONE;
    bool repeat = false;
};

using KeySet = std::set<int32_t>;

struct KeyPath : GLTest {
    ConsoleCapture consoles;

    void SetUp() override {
        GLTest::SetUp();
        ResetWindowAndInput();
        g_WindowSettings.openGL = false;
        ASSERT_TRUE(Window_Create(160, 120)) << consoles.error.Text();
        ProcessMessages();  // the new window's own messages
        FreshInput();
    }
    void TearDown() override {
        IO_End();
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        SysWindow_QuitVideo();
        ResetWindowAndInput();
    }

    // Input as at start-up, and nothing held in the window layer.
    static void FreshInput() {
        IO_End();
        SysWindow_ClearMessages();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        IO_ResetFirstStep();
        IO_Init(nullptr, nullptr);
        IO_StartStep();
    }

    static void Push(const SDLKey& k) {
        SDL_Event e{};
        e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(SysWindow_Handle());
        e.key.state = k.down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = k.repeat ? 1 : 0;
        e.key.keysym.scancode = k.scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(k.scancode);
        e.key.keysym.mod = k.mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // The frame loop's part of the path: the pump after a frame, then the
    // next step's input. Returns what the pump returned (false: the loop ends).
    static bool PumpAndStep(const std::vector<SDLKey>& keys) {
        for (const SDLKey& k : keys) Push(k);
        const bool running = ProcessMessages();
        IO_StartStep();
        return running;
    }

    // Every key code: held, pressed and released exactly as listed.
    static void ExpectFrame(const char* what, const KeySet& held, const KeySet& pressed, const KeySet& released) {
        for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
            EXPECT_EQ(IO_KeyDown(k), held.count(k) == 1) << what << ": held " << k;
            EXPECT_EQ(IO_KeyPressed(k), pressed.count(k) == 1) << what << ": pressed " << k;
            EXPECT_EQ(IO_KeyReleased(k), released.count(k) == 1) << what << ": released " << k;
        }
    }
};

TEST_F(KeyPath, SDLKeysReachTheFrameState) {
    struct Case {
        const char* what;
        std::vector<SDLKey> earlier;  // pumped, then one step
        std::vector<SDLKey> keys;     // pumped, then the step the case reads
        KeySet held, pressed, released;
        int32_t mapFrom = 0, mapTo = 0;  // keyboard_set_map before the keys
    };
    const Case cases[] = {
        {"a letter", {}, {{true, SDL_SCANCODE_A}}, {'A'}, {'A'}, {}},
        {"a letter still down a step later", {{true, SDL_SCANCODE_A}}, {}, {'A'}, {}, {}},
        {"an auto-repeat is held, not pressed again",
         {{true, SDL_SCANCODE_A}}, {{true, SDL_SCANCODE_A, KMOD_NONE, true}}, {'A'}, {}, {}},
        {"down and up between two steps", {}, {{true, SDL_SCANCODE_A}, {false, SDL_SCANCODE_A}}, {}, {'A'}, {'A'}},
        {"a letter let go", {{true, SDL_SCANCODE_A}}, {{false, SDL_SCANCODE_A}}, {}, {}, {'A'}},
        {"an extended arrow key", {}, {{true, SDL_SCANCODE_RIGHT}}, {VK_RIGHT}, {VK_RIGHT}, {}},
        {"keypad 4 with Num Lock", {}, {{true, SDL_SCANCODE_KP_4, KMOD_NUM}}, {VK_NUMPAD0 + 4}, {VK_NUMPAD0 + 4}, {}},
        {"left Ctrl reports its side", {}, {{true, SDL_SCANCODE_LCTRL, KMOD_LCTRL}},
         {VK_CONTROL, VK_LCONTROL}, {VK_CONTROL, VK_LCONTROL}, {}},
        {"right Ctrl, an extended key", {}, {{true, SDL_SCANCODE_RCTRL, KMOD_RCTRL}},
         {VK_CONTROL, VK_RCONTROL}, {VK_CONTROL, VK_RCONTROL}, {}},
        {"right Ctrl let go", {{true, SDL_SCANCODE_RCTRL, KMOD_RCTRL}}, {{false, SDL_SCANCODE_RCTRL}},
         {}, {}, {VK_CONTROL, VK_RCONTROL}},
        {"left Alt, a system key", {}, {{true, SDL_SCANCODE_LALT, KMOD_LALT}},
         {VK_MENU, VK_LMENU}, {VK_MENU, VK_LMENU}, {}},
        {"right Alt, an extended system key", {}, {{true, SDL_SCANCODE_RALT, KMOD_RALT}},
         {VK_MENU, VK_RMENU}, {VK_MENU, VK_RMENU}, {}},
        {"right Alt let go", {{true, SDL_SCANCODE_RALT, KMOD_RALT}}, {{false, SDL_SCANCODE_RALT}},
         {}, {}, {VK_MENU, VK_RMENU}},
        {"a letter with Alt held", {{true, SDL_SCANCODE_LALT, KMOD_LALT}}, {{true, SDL_SCANCODE_X, KMOD_LALT}},
         {VK_MENU, VK_LMENU, 'X'}, {'X'}, {}},
        {"F10, a system key", {}, {{true, SDL_SCANCODE_F10}}, {VK_F10}, {VK_F10}, {}},
        {"left Shift: the step adds its side", {}, {{true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}},
         {VK_SHIFT, VK_LSHIFT}, {VK_SHIFT, VK_LSHIFT}, {}},
        {"right Shift: the step adds its side", {}, {{true, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT}},
         {VK_SHIFT, VK_RSHIFT}, {VK_SHIFT, VK_RSHIFT}, {}},
        {"left Shift let go", {{true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}}, {{false, SDL_SCANCODE_LSHIFT}},
         {}, {}, {VK_SHIFT, VK_LSHIFT}},
        {"F4 with Ctrl and Alt (AltGr) is an ordinary key",
         {{true, SDL_SCANCODE_LCTRL, KMOD_LCTRL}, {true, SDL_SCANCODE_LALT, KMOD_LCTRL | KMOD_LALT}},
         {{true, SDL_SCANCODE_F4, KMOD_LCTRL | KMOD_LALT}}, {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU, VK_F4}, {VK_F4}, {}},
        {"a mapped key arrives under its new code", {}, {{true, SDL_SCANCODE_A}}, {'B'}, {'B'}, {}, 'A', 'B'},
    };
    for (const Case& c : cases) {
        FreshInput();
        if (c.mapFrom != 0) IO_SetKeyMap(c.mapFrom, c.mapTo);
        EXPECT_TRUE(PumpAndStep(c.earlier)) << c.what;
        EXPECT_TRUE(PumpAndStep(c.keys)) << c.what;
        ExpectFrame(c.what, c.held, c.pressed, c.released);
    }
    EXPECT_STREQ(consoles.release.Text(), "");  // no key closed the window
}

TEST_F(KeyPath, AltF4ClosesTheWindowAndIsNoKey) {
    EXPECT_FALSE(PumpAndStep({{true, SDL_SCANCODE_LALT, KMOD_LALT}, {true, SDL_SCANCODE_F4, KMOD_LALT}}));
    EXPECT_STREQ(consoles.release.Text(), "###game_end###254\n");
    EXPECT_TRUE(g_WindowState.quitReceived);
    ExpectFrame("Alt+F4", {VK_MENU, VK_LMENU}, {VK_MENU, VK_LMENU}, {});
}

}  // namespace
