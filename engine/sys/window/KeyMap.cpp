// SDL keys to virtual-key codes and key messages.
#include "sys/window/KeyMap.h"

#include <array>

namespace {

// A vk of 0 marks a scancode without a mapping; Keys_SDLToVirtualKey passes that 0 on and
// Keys_MessageForKey then makes no message.
struct KeyEntry {
    uint8_t vk = 0;
    bool extended = false;
};

// Position-based table: everything except letters and the keypad digits.
const std::array<KeyEntry, SDL_NUM_SCANCODES>& PositionTable() {
    // Built once, on the first call, and shared read-only afterwards. Scancodes that are not set
    // below keep vk 0.
    static const std::array<KeyEntry, SDL_NUM_SCANCODES> table = [] {
        std::array<KeyEntry, SDL_NUM_SCANCODES> t{};
        auto set = [&t](SDL_Scancode sc, uint32_t vk, bool ext = false) {
            t[sc] = KeyEntry{static_cast<uint8_t>(vk), ext};
        };
        // Letters by position are the fallback for layouts whose symbol is outside a to z, such as
        // Cyrillic, and they let Keys_VirtualKeyToScancode find letters.
        for (int i = 0; i < 26; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
        // The digit row: SDL orders it 1..9, 0.
        for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
        set(SDL_SCANCODE_0, '0');
        for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), VK_F1 + i);
        // F13 to F24 have a scancode block of their own, apart from F1 to F12, while the
        // virtual-key codes run on: i = 11 gives VK_F1 + 23, which is VK_F24.
        for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), VK_F1 + 12 + i);

        set(SDL_SCANCODE_RETURN, VK_RETURN);
        set(SDL_SCANCODE_ESCAPE, VK_ESCAPE);
        set(SDL_SCANCODE_BACKSPACE, VK_BACK);
        set(SDL_SCANCODE_TAB, VK_TAB);
        set(SDL_SCANCODE_SPACE, VK_SPACE);
        set(SDL_SCANCODE_MINUS, VK_OEM_MINUS);
        set(SDL_SCANCODE_EQUALS, VK_OEM_PLUS);
        set(SDL_SCANCODE_LEFTBRACKET, VK_OEM_4);
        set(SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6);
        set(SDL_SCANCODE_BACKSLASH, VK_OEM_5);
        set(SDL_SCANCODE_NONUSHASH, VK_OEM_5);
        set(SDL_SCANCODE_SEMICOLON, VK_OEM_1);
        set(SDL_SCANCODE_APOSTROPHE, VK_OEM_7);
        set(SDL_SCANCODE_GRAVE, VK_OEM_3);
        set(SDL_SCANCODE_COMMA, VK_OEM_COMMA);
        set(SDL_SCANCODE_PERIOD, VK_OEM_PERIOD);
        set(SDL_SCANCODE_SLASH, VK_OEM_2);
        set(SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102);
        set(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL);
        set(SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true);
        set(SDL_SCANCODE_SCROLLLOCK, VK_SCROLL);
        set(SDL_SCANCODE_PAUSE, VK_PAUSE);
        set(SDL_SCANCODE_INSERT, VK_INSERT, true);
        set(SDL_SCANCODE_HOME, VK_HOME, true);
        set(SDL_SCANCODE_PAGEUP, VK_PRIOR, true);
        set(SDL_SCANCODE_DELETE, VK_DELETE, true);
        set(SDL_SCANCODE_END, VK_END, true);
        set(SDL_SCANCODE_PAGEDOWN, VK_NEXT, true);
        set(SDL_SCANCODE_RIGHT, VK_RIGHT, true);
        set(SDL_SCANCODE_LEFT, VK_LEFT, true);
        set(SDL_SCANCODE_DOWN, VK_DOWN, true);
        set(SDL_SCANCODE_UP, VK_UP, true);
        set(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true);
        set(SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true);
        set(SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY);
        set(SDL_SCANCODE_KP_MINUS, VK_SUBTRACT);
        set(SDL_SCANCODE_KP_PLUS, VK_ADD);
        set(SDL_SCANCODE_KP_ENTER, VK_RETURN, true);
        set(SDL_SCANCODE_KP_COMMA, VK_SEPARATOR);
        set(SDL_SCANCODE_APPLICATION, VK_APPS, true);
        set(SDL_SCANCODE_HELP, VK_HELP);
        set(SDL_SCANCODE_SELECT, VK_SELECT);
        set(SDL_SCANCODE_EXECUTE, VK_EXECUTE);
        set(SDL_SCANCODE_SLEEP, VK_SLEEP);
        set(SDL_SCANCODE_MUTE, VK_VOLUME_MUTE, true);
        set(SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, true);
        set(SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, true);
        set(SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, true);
        set(SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, true);
        set(SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, true);
        set(SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, true);
        set(SDL_SCANCODE_LCTRL, VK_CONTROL);
        set(SDL_SCANCODE_LSHIFT, VK_SHIFT);
        set(SDL_SCANCODE_LALT, VK_MENU);
        set(SDL_SCANCODE_LGUI, VK_LWIN, true);
        set(SDL_SCANCODE_RCTRL, VK_CONTROL, true);
        set(SDL_SCANCODE_RSHIFT, VK_SHIFT);
        set(SDL_SCANCODE_RALT, VK_MENU, true);
        set(SDL_SCANCODE_RGUI, VK_RWIN, true);
        return t;
    }();
    return table;
}

// Keypad keys: {with Num Lock, without Num Lock}.
struct KeypadEntry {
    SDL_Scancode scancode;
    // Also the code by which Keys_VirtualKeyToScancode finds a keypad key.
    uint8_t numLockOn;
    // Shared with the navigation keys; only the extended flag differs, false here and true for
    // those.
    uint8_t numLockOff;
};
constexpr KeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

}  // namespace

// Tries the layout's letter first, then the keypad, then the position table. Returns 0 for a key
// without a mapping; extended may be null.
uint32_t Keys_SDLToVirtualKey(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod, bool* extended) {
    // Cleared up front because the letter and keypad paths return without setting it.
    if (extended) *extended = false;
    // Letters follow the layout when the key's symbol is a letter.
    if (sym >= 'a' && sym <= 'z') return static_cast<uint32_t>('A' + (sym - 'a'));
    // These scancodes have no entry in the position table, so they must be caught before it is
    // read.
    for (const KeypadEntry& k : kKeypad) {
        // Num Lock alone decides: KP_7 gives VK_NUMPAD7 with it on and VK_HOME with it off.
        if (k.scancode == scancode) return (mod & KMOD_NUM) ? k.numLockOn : k.numLockOff;
    }
    // Keeps the table index in bounds.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    const KeyEntry& e = PositionTable()[scancode];
    if (extended) *extended = e.extended;
    return e.vk;
}

// Goes by position and ignores the layout, so it does not always undo Keys_SDLToVirtualKey: on a
// French layout the key at SDL_SCANCODE_Q gives 'A', but 'A' leads back to SDL_SCANCODE_A.
SDL_Scancode Keys_VirtualKeyToScancode(uint32_t vk) {
    // The table holds only the codes without a side (VK_SHIFT, VK_CONTROL, VK_MENU), so the sided
    // ones are answered here.
    switch (vk) {
    case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    default: break;
    }
    // Zero stands for unmapped entries in the table, so it is not searched for.
    if (vk == 0) return SDL_SCANCODE_UNKNOWN;
    const auto& table = PositionTable();
    // Where keys share a code the lowest scancode wins: VK_RETURN gives the main Return key, not
    // keypad Enter, and VK_CONTROL gives left Ctrl.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (table[sc].vk == vk) return static_cast<SDL_Scancode>(sc);
    }
    // Only the Num Lock codes need a search here; VK_HOME, for example, has already matched the
    // Home key above.
    for (const KeypadEntry& k : kKeypad) {
        if (k.numLockOn == vk) return k.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Tells left from right where the table gives both keys one code; 0 for any other key.
uint32_t Keys_SideKey(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
    }
}

// Each KMOD mask covers the left and right keys, so the side is lost and holding both sets one
// bit.
uint32_t Keys_ModifierMask(uint16_t mod) {
    uint32_t mask = 0;
    if (mod & KMOD_SHIFT) mask |= KEYMOD_SHIFT;
    if (mod & KMOD_ALT) mask |= KEYMOD_ALT;
    if (mod & KMOD_CTRL) mask |= KEYMOD_CTRL;
    return mask;
}

// Returns false for an unmapped key and then leaves out untouched; out must not be null.
bool Keys_MessageFromEvent(const SDL_KeyboardEvent& event, SysMessage* out) {
    bool extended = false;
    const uint32_t vk = Keys_SDLToVirtualKey(event.keysym.scancode, event.keysym.sym, event.keysym.mod, &extended);
    return Keys_MessageForKey(event, vk, extended, out);
}

// Takes the virtual key from the caller, so a message can be made for a code other than the one
// the event maps to.
bool Keys_MessageForKey(const SDL_KeyboardEvent& event, uint32_t vk, bool extended, SysMessage* out) {
    if (vk == 0) return false;
    // Any event type other than SDL_KEYDOWN counts as a release.
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    // Ctrl rules out a system key altogether, so Ctrl+F10 is an ordinary key too.
    const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    // A system key: anything while Alt is held (Alt with Ctrl is AltGr, not a
    // menu key), Alt itself, and F10.
    const bool sys = !ctrl && (alt || vk == VK_MENU || vk == VK_F10);
    *out = SysMessage{};
    // Alt+Return down gives WM_SYSKEYDOWN; Ctrl+Alt+Q down gives WM_KEYDOWN. Alt's own release
    // stays a system key through the VK_MENU test, even with the Alt modifier already cleared.
    out->message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    out->wParam = vk;
    // A release is never marked as a repeat.
    out->key.repeat = down && event.repeat != 0;
    out->key.extended = extended;
    out->key.modifiers = Keys_ModifierMask(event.keysym.mod);
    return true;
}
