// Window message numbers, their parameter constants and virtual-key codes.
// The engine keeps the desktop message model: the window layer turns SDL events
// into these messages, the window procedure acts on them, and key codes are
// virtual-key codes (0-255) everywhere (input state, events, recorded input).
#pragma once

#include <cstdint>

// Messages.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_SIZING = 0x0214;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_POINTERUPDATE = 0x0245;
constexpr uint32_t WM_POINTERDOWN = 0x0246;
constexpr uint32_t WM_POINTERUP = 0x0247;
constexpr uint32_t WM_USER = 0x0400;

// Parameters.
constexpr uint64_t SIZE_RESTORED = 0;
constexpr uint64_t SIZE_MINIMIZED = 1;
constexpr uint64_t SIZE_MAXIMIZED = 2;
constexpr uint64_t WA_INACTIVE = 0;
constexpr uint64_t WA_ACTIVE = 1;
constexpr uint64_t SC_KEYMENU = 0xF100;
constexpr uint64_t XBUTTON1 = 1;
constexpr uint64_t XBUTTON2 = 2;
constexpr int32_t WHEEL_DELTA = 120;
constexpr uint64_t MK_LBUTTON = 0x01;
constexpr uint64_t MK_RBUTTON = 0x02;
constexpr uint64_t MK_SHIFT = 0x04;
constexpr uint64_t MK_CONTROL = 0x08;
constexpr uint64_t MK_MBUTTON = 0x10;
constexpr uint64_t MK_XBUTTON1 = 0x20;
constexpr uint64_t MK_XBUTTON2 = 0x40;

// Packs a client position the way mouse messages carry it (x low 16 bits, y high).
inline int64_t MakePointLParam(int32_t x, int32_t y) {
    return static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
inline int32_t PointLParamX(int64_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int32_t PointLParamY(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

// Virtual-key codes.
enum : uint32_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_XBUTTON1 = 0x05, VK_XBUTTON2 = 0x06,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SELECT = 0x29, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_SLEEP = 0x5F,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
    VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F24 = 0x87,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
    VK_VOLUME_MUTE = 0xAD, VK_VOLUME_DOWN = 0xAE, VK_VOLUME_UP = 0xAF,
    VK_MEDIA_NEXT_TRACK = 0xB0, VK_MEDIA_PREV_TRACK = 0xB1, VK_MEDIA_STOP = 0xB2, VK_MEDIA_PLAY_PAUSE = 0xB3,
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,
};

// Key modifier mask bits (as the window procedure reports them to input).
constexpr uint32_t KEYMOD_SHIFT = 1u << 0;
constexpr uint32_t KEYMOD_ALT = 1u << 1;
constexpr uint32_t KEYMOD_CTRL = 1u << 2;

// What a key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP) says
// beyond its number and its virtual key (wParam). The window layer fills it
// from the SDL key event; the window procedure reads it.
struct SysKeyData {
    bool repeat = false;     // an auto-repeat of a key that is down already
    bool extended = false;   // an extended key: right Ctrl and Alt, the arrows, the block above them, ...
    uint32_t modifiers = 0;  // KEYMOD_* as the key event left them
};

// One queued message. Messages for the window go to the window procedure;
// the others are thread messages (WM_QUIT and posted input). Key messages
// carry their key data; a key message without it (posted, or made by hand) is
// a first press of a key that is not extended, without modifiers.
struct SysMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool toWindow = true;
    SysKeyData key;
};
