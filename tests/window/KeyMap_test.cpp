/*
 * Checks how SDL key events become Win32-style virtual keys and key messages. The first test feeds
 * Keys_SDLToVirtualKey a scancode, a keysym and modifier bits, and compares the virtual key and
 * the extended flag it gives back. The second builds whole SDL events with KeyEvent and passes
 * them to Keys_MessageFromEvent, which must pick the message kind and fill in the key data. Both
 * walk a table of named cases and need no window or video driver, since the events are made by
 * hand.
 */
#include <gtest/gtest.h>

#include "sys/window/KeyMap.h"

namespace {

// One key press as SDL describes it and the virtual key it must give. The scancode is the key's
// physical position and sym is what the layout puts there, so a row where the two disagree shows
// which one wins: position Q with sym a gives 'A', while position D with sym 0x432 gives 'D'.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    // SDL's KMOD_ bits. Num lock decides the numpad rows: KP_7 gives 0x67 with KMOD_NUM and 0x24
    // without it.
    uint16_t mod;
    // 0 means the key has no virtual key.
    uint32_t vk;
    // Tells apart keys that share a virtual key: both ctrl keys give 0x11 and only the right one
    // is extended; home and numpad 7 without num lock both give 0x24 and only home is extended.
    // The two shifts are not told apart this way, as both expect false.
    bool extended;
};

TEST(KeyMap, SDLKeysGiveVirtualKeys) {
    const KeyCase cases[] = {
        {"letter a", SDL_SCANCODE_A, SDLK_a, 0, 'A', false},
        {"letter z", SDL_SCANCODE_Z, SDLK_z, 0, 'Z', false},
        {"shifted letter", SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT, 'Q', false},
        {"layout letter (AZERTY A on the Q key)", SDL_SCANCODE_Q, SDLK_a, 0, 'A', false},
        {"non-latin layout falls back to position", SDL_SCANCODE_D, 0x432, 0, 'D', false},
        {"digit 1", SDL_SCANCODE_1, SDLK_1, 0, '1', false},
        {"digit 0", SDL_SCANCODE_0, SDLK_0, 0, '0', false},
        {"digit row on AZERTY", SDL_SCANCODE_2, 0xE9, 0, '2', false},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, 0x70, false},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, 0x7B, false},
        {"F13", SDL_SCANCODE_F13, SDLK_F13, 0, 0x7C, false},
        {"F24", SDL_SCANCODE_F24, SDLK_F24, 0, 0x87, false},
        {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 0x25, true},
        {"up", SDL_SCANCODE_UP, SDLK_UP, 0, 0x26, true},
        {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 0x27, true},
        {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 0x28, true},
        {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, 0x10, false},
        {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, 0x10, false},
        {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, 0x11, false},
        {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, 0x11, true},
        {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, 0, 0x12, false},
        {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, 0, 0x12, true},
        {"left windows", SDL_SCANCODE_LGUI, SDLK_LGUI, 0, 0x5B, true},
        {"numpad 0 with num lock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 0x60, false},
        {"numpad 7 with num lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0x67, false},
        {"numpad 9 with num lock", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, 0x69, false},
        {"numpad . with num lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 0x6E, false},
        {"numpad 7 without num lock", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, 0x24, false},
        {"numpad 2 without num lock", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, 0x28, false},
        {"numpad 5 without num lock", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, 0x0C, false},
        {"numpad . without num lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, 0x2E, false},
        {"numpad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NUM, 0x6A, false},
        {"numpad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NUM, 0x6B, false},
        {"numpad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NUM, 0x6D, false},
        {"numpad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, 0x6F, true},
        {"numpad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, 0x0D, true},
        {"num lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, 0x90, true},
        {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0x0D, false},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0x1B, false},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0x20, false},
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 0x08, false},
        {"tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, 0x09, false},
        {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, 0x2D, true},
        {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0x2E, true},
        {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, 0x24, true},
        {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, 0x22, true},
        {"pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, 0x13, false},
        {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, 0xBA, false},
        {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0, 0xBD, false},
        {"grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, 0xC0, false},
        {"unknown key", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, 0, false},
    };
    for (const KeyCase& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails the check.
        bool extended = !c.extended;
        EXPECT_EQ(Keys_SDLToVirtualKey(c.scancode, c.sym, c.mod, &extended), c.vk) << c.what;
        // With no virtual key the flag has no meaning, so its value is left open.
        if (c.vk != 0) {
            EXPECT_EQ(extended, c.extended) << c.what;
        }
    }
}

// Builds the event by value with every field not set here zero. Type and state are both derived
// from down, so they cannot contradict each other.
SDL_KeyboardEvent KeyEvent(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod, bool repeat = false) {
    SDL_KeyboardEvent e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.repeat = repeat ? 1 : 0;
    e.keysym.scancode = sc;
    e.keysym.sym = sym;
    // The modifiers held as the event is reported, given by the caller: SDL counts a modifier key
    // in its own press but no longer in its release, hence KMOD_RCTRL for right ctrl down and 0
    // for right ctrl up.
    e.keysym.mod = mod;
    return e;
}

// Alt alone, alt with a letter and F10 give the WM_SYSKEY messages, while ctrl and alt together
// give a plain WM_KEYDOWN. Releasing alt is still WM_SYSKEYUP though its modifiers are already 0,
// so the choice cannot rest on the modifiers alone.
TEST(KeyMap, KeyMessagesCarryTheirKeyData) {
    struct MessageCase {
        const char* what;
        SDL_KeyboardEvent event;
        uint32_t message;
        uint64_t vk;
        bool repeat, extended;
        // KEYMOD_ bits, the engine's own set with no left or right: KMOD_RSHIFT is expected as
        // KEYMOD_SHIFT.
        uint32_t modifiers;
    };
    const MessageCase cases[] = {
        {"plain key down", KeyEvent(true, SDL_SCANCODE_A, SDLK_a, 0), WM_KEYDOWN, 'A', false, false, 0},
        {"repeat", KeyEvent(true, SDL_SCANCODE_A, SDLK_a, 0, true), WM_KEYDOWN, 'A', true, false, 0},
        {"key up", KeyEvent(false, SDL_SCANCODE_A, SDLK_a, 0), WM_KEYUP, 'A', false, false, 0},
        {"right ctrl down", KeyEvent(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), WM_KEYDOWN, 0x11, false, true,
         KEYMOD_CTRL},
        {"right ctrl up", KeyEvent(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0), WM_KEYUP, 0x11, false, true, 0},
        {"left alt down", KeyEvent(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), WM_SYSKEYDOWN, 0x12, false, false,
         KEYMOD_ALT},
        {"left alt up", KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT, 0), WM_SYSKEYUP, 0x12, false, false, 0},
        {"alt+x", KeyEvent(true, SDL_SCANCODE_X, SDLK_x, KMOD_LALT), WM_SYSKEYDOWN, 'X', false, false, KEYMOD_ALT},
        {"AltGr (ctrl+alt) is not a menu key", KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_LCTRL), WM_KEYDOWN,
         'Q', false, false, KEYMOD_ALT | KEYMOD_CTRL},
        {"F10", KeyEvent(true, SDL_SCANCODE_F10, SDLK_F10, 0), WM_SYSKEYDOWN, 0x79, false, false, 0},
        {"shift+right", KeyEvent(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RSHIFT), WM_KEYDOWN, 0x27, false, true,
         KEYMOD_SHIFT},
    };
    for (const MessageCase& c : cases) {
        SysMessage m;
        // Ends the whole test on failure, as there would be no message to compare; the checks
        // below it let the other cases go on.
        ASSERT_TRUE(Keys_MessageFromEvent(c.event, &m)) << c.what;
        EXPECT_EQ(m.message, c.message) << c.what;
        EXPECT_EQ(m.wParam, c.vk) << c.what;
        // Win32 packs the repeat and extended flags into lParam; here they travel in m.key and
        // lParam stays 0.
        EXPECT_EQ(m.lParam, 0) << c.what;
        EXPECT_EQ(m.key.repeat, c.repeat) << c.what;
        EXPECT_EQ(m.key.extended, c.extended) << c.what;
        EXPECT_EQ(m.key.modifiers, c.modifiers) << c.what;
        EXPECT_TRUE(m.toWindow) << c.what;
    }
    SysMessage m;
    // A key with no virtual key, the first table's last row, makes no message at all rather than
    // one carrying key 0.
    EXPECT_FALSE(Keys_MessageFromEvent(KeyEvent(true, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0), &m));
}

}  // namespace
