// The game window on SDL2 (see SysWindow.h).
#include "sys/window/SysWindow.h"

#include <SDL.h>
#include <sys/syscall.h>
#ifdef OSTREL_SANITIZE
#include <dlfcn.h>
#include <link.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>

#include "sys/SysHost_Names.h"
#include "sys/SysText.h"
#include "sys/window/KeyMap.h"
#include "sys/window/SysWindow_X11.h"

namespace {

// Size limits that limit nothing: SDL has no value of its own for them.
constexpr int32_t kNoMinimumSize = 1;
constexpr int32_t kNoMaximumSize = INT32_MAX;

struct WindowLayer {
    bool videoStarted = false;
    pid_t pumpThread = 0;  // 0: the process's main thread
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::string title;
    SDL_Cursor* cursors[SYSCURSOR_COUNT] = {};
    bool cursorsLoaded = false;
    // The longest clipboard text the window system takes, 0 when it sets
    // none: on X11 the text is stored in one property of SDL's own window.
    // Taken when a window is made; it holds while the video system runs.
    size_t clipboardLimit = 0;
    std::deque<SysMessage> translated;  // pump thread only
    // Mouse messages SDL makes from a touch come before the touch's own; they
    // are held back to follow it, the order the engine's pointer table needs
    // (the finger takes its slot, then the mouse's press takes slot 0 over).
    std::deque<SysMessage> touchMouse;
    // By virtual key, as key events were translated; the mouse buttons' codes
    // (VK_LBUTTON ... VK_XBUTTON2) as button events were.
    uint8_t keyDown[256] = {};
    // By scan code while the key is down: the virtual key it went down as.
    struct KeyDownAs {
        uint8_t vk = 0;
        bool extended = false;
    } keyDownAs[SDL_NUM_SCANCODES];
    // The client-size limits the game set (a maximum below its side's
    // minimum given way to it); SDL holds them widened to the window's size.
    struct SizeLimits {
        int minW = kNoMinimumSize, minH = kNoMinimumSize;
        int maxW = kNoMaximumSize, maxH = kNoMaximumSize;
    } limits;
};
WindowLayer g_layer;
// The virtual-key codes of the mouse buttons, and the SDL buttons they name.
constexpr uint32_t kMouseButtonKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
constexpr uint32_t kMouseButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
// Set when the system shows part of the window anew (the pump thread may set it).
std::atomic<bool> g_windowExposed{false};

std::mutex g_postedLock;
std::deque<SysMessage> g_posted;
std::atomic<bool> g_postedPending{false};

pid_t CurrentThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void LoadCursors() {
    if (g_layer.cursorsLoaded) return;
    // SDL has no up-arrow or help cursor; those show the arrow.
    static const int kSystem[SYSCURSOR_COUNT] = {
        SDL_SYSTEM_CURSOR_ARROW,    -1,
        SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
        SDL_SYSTEM_CURSOR_SIZEALL,  -1,
    };
    for (int i = 0; i < SYSCURSOR_COUNT; ++i) {
        g_layer.cursors[i] = kSystem[i] < 0 ? nullptr : SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kSystem[i]));
    }
    g_layer.cursorsLoaded = true;
}

void FreeCursors() {
    for (SDL_Cursor*& c : g_layer.cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    g_layer.cursorsLoaded = false;
}

void Queue(uint32_t message, uint64_t wParam, int64_t lParam) {
    SysMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    g_layer.translated.push_back(m);
}

// A mouse message, held back when SDL made it from a touch.
void QueueMouse(uint32_t which, uint32_t message, uint64_t wParam, int64_t lParam) {
    Queue(message, wParam, lParam);
    if (which != SDL_TOUCH_MOUSEID) return;
    g_layer.touchMouse.push_back(g_layer.translated.back());
    g_layer.translated.pop_back();
}

// The held-back mouse messages of a touch, after the touch's own.
void ReleaseTouchMouse() {
    for (const SysMessage& m : g_layer.touchMouse) g_layer.translated.push_back(m);
    g_layer.touchMouse.clear();
}

// The key message of a key event. A held key repeats and comes up as the key
// it went down as: Num Lock or the layout may have changed meanwhile, and the
// key it would read as now never went down.
bool KeyMessage(const SDL_KeyboardEvent& key, SysMessage* out) {
    const SDL_Scancode sc = key.keysym.scancode;
    using DownAs = WindowLayer::KeyDownAs;
    DownAs* as = sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES ? &g_layer.keyDownAs[sc] : nullptr;
    const bool held = as && as->vk != 0 && (key.type == SDL_KEYUP || key.repeat != 0);
    const bool made = held ? Keys_MessageForKey(key, as->vk, as->extended, out) : Keys_MessageFromEvent(key, out);
    if (made && as)
        *as = key.type == SDL_KEYDOWN ? DownAs{static_cast<uint8_t>(out->wParam), out->key.extended} : DownAs{};
    return made;
}

// Marks a key event SysWindow_PushKeyEvent made (in a field SDL leaves unused).
constexpr Uint8 kPushedKeyMark = 0x5A;

// The character a pushed press of the virtual key types (0 for none), as the
// text input of the US layout gives it. Shift, Ctrl and Alt count as held
// when the keyboard holds them or a key event (a pushed one too) left them
// down. Letters follow Shift and Caps Lock, the keypad its key; with Shift
// the other keys' symbols depend on the layout, and Ctrl or Alt make a
// shortcut, so those type nothing.
uint32_t TypedCharacter(uint32_t vk, SDL_Keycode sym, uint16_t mod) {
    const auto held = [](uint32_t side, uint32_t other, uint32_t generic) {
        return g_layer.keyDown[side] || g_layer.keyDown[other] || g_layer.keyDown[generic];
    };
    const bool shortcut = (mod & (KMOD_CTRL | KMOD_ALT)) || held(VK_LCONTROL, VK_RCONTROL, VK_CONTROL) ||
                          held(VK_LMENU, VK_RMENU, VK_MENU);
    if (shortcut) return 0;
    const bool shift = (mod & KMOD_SHIFT) || held(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    const bool capitals = shift != ((mod & KMOD_CAPS) != 0);
    if (sym >= 'a' && sym <= 'z') return capitals ? static_cast<uint32_t>(sym - 'a' + 'A') : static_cast<uint32_t>(sym);
    if (shift) return 0;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    return sym >= ' ' && sym < 0x7F ? static_cast<uint32_t>(sym) : 0;
}

// A finger's client pixel from its position across the window (0-1), held
// within the 16 bits the message carries: a point far off the window neither
// overflows nor wraps round onto it, and one that is no number reads as 0.
int32_t FingerPixel(float across, int32_t size) {
    const float v = across * static_cast<float>(size);
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, static_cast<float>(INT16_MIN), static_cast<float>(INT16_MAX)));
}

// Hands the game's size limits to SDL, widened so that the window's size
// now lies within them: SDL resizes a window outside new limits at once,
// where a limit is only to hold what the player (or a size asked for) does
// next. Applied again whenever the size changes, the limits close in on the
// game's as the window comes within them.
void ApplySizeLimits() {
    if (!g_layer.window) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(g_layer.window, &w, &h);
    const WindowLayer::SizeLimits& l = g_layer.limits;
    const int minW = std::max(std::min(l.minW, w), kNoMinimumSize), minH = std::max(std::min(l.minH, h), kNoMinimumSize);
    const int maxW = std::max(l.maxW, w), maxH = std::max(l.maxH, h);
    // SDL refuses a minimum above the maximum it holds (and a maximum below
    // its minimum) and keeps the old one: the old minimum is lifted first, so
    // that the new limits hold whatever limits came before them.
    SDL_SetWindowMinimumSize(g_layer.window, kNoMinimumSize, kNoMinimumSize);
    SDL_SetWindowMaximumSize(g_layer.window, maxW, maxH);
    SDL_SetWindowMinimumSize(g_layer.window, minW, minH);
}

uint64_t MouseKeyState(uint32_t buttons, uint16_t mod) {
    uint64_t w = 0;
    if (buttons & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK) w |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK) w |= MK_XBUTTON2;
    if (mod & KMOD_SHIFT) w |= MK_SHIFT;
    if (mod & KMOD_CTRL) w |= MK_CONTROL;
    return w;
}

int64_t SizeLParam() {
    int32_t w = 0, h = 0;
    SysWindow_GetClientSize(&w, &h);
    return MakePointLParam(w, h);
}

// Appends one code point of UTF-8 text per WM_CHAR; malformed bytes are skipped.
void QueueText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int extra = 0;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) { c &= 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { c &= 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { c &= 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (*p & 0x3F);
            ++p;
        }
        // Only characters: no surrogate half, nothing past U+10FFFF and no
        // longer form of a shorter one (each would count in the keyboard
        // string without showing, and a backspace take it for the last).
        static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        const bool character = c >= kLeast[extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (ok && character) Queue(WM_CHAR, c, 1);
    }
}

void Translate(const SDL_Event& e) {
    const uint32_t ownId = g_layer.window ? SDL_GetWindowID(g_layer.window) : 0;
    switch (e.type) {
    case SDL_QUIT:
        // Only signals raise this (closing the window is a window event).
        if (g_layer.window) Queue(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != ownId) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            ApplySizeLimits();
            const uint32_t flags = SDL_GetWindowFlags(g_layer.window);
            Queue(WM_SIZE, (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED, SizeLParam());
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: Queue(WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED: Queue(WM_SIZE, SIZE_MAXIMIZED, SizeLParam()); break;
        case SDL_WINDOWEVENT_RESTORED: Queue(WM_SIZE, SIZE_RESTORED, SizeLParam()); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Queue(WM_ACTIVATEAPP, 1, 0);
            Queue(WM_NCACTIVATE, 1, 0);
            Queue(WM_ACTIVATE, WA_ACTIVE, 0);
            Queue(WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A button let go away from the window may never come up here.
            for (const uint32_t vk : kMouseButtonKeys) g_layer.keyDown[vk] = 0;
            Queue(WM_NCACTIVATE, 0, 0);
            Queue(WM_ACTIVATE, WA_INACTIVE, 0);
            Queue(WM_ACTIVATEAPP, 0, 0);
            Queue(WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE: Queue(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: g_windowExposed = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.windowID != 0 && e.key.windowID != ownId) break;
        SysMessage m;
        if (!KeyMessage(e.key, &m)) break;
        // One Shift key let go while the other is still down gives no
        // key-up: Shift stays held, only that side's state follows.
        if (e.type == SDL_KEYUP && m.wParam == VK_SHIFT) {
            const uint32_t side = Keys_SideKey(e.key.keysym.scancode);
            const uint32_t other = side == VK_LSHIFT ? uint32_t{VK_RSHIFT} : side == VK_RSHIFT ? uint32_t{VK_LSHIFT} : 0u;
            if (other != 0 && g_layer.keyDown[other]) {
                g_layer.keyDown[side] = 0;
                break;
            }
        }
        g_layer.translated.push_back(m);
        {
            const uint8_t state = e.type == SDL_KEYDOWN ? 1 : 0;
            g_layer.keyDown[m.wParam & 0xFF] = state;
            if (const uint32_t side = Keys_SideKey(e.key.keysym.scancode)) g_layer.keyDown[side] = state;
        }
        if (e.type != SDL_KEYDOWN) break;
        // Characters that text input does not report but the keyboard string
        // needs (backspace removes the last character).
        const bool sys = m.message == WM_SYSKEYDOWN;
        if (sys && m.wParam == VK_RETURN) {
            Queue(WM_SYSCOMMAND, SC_KEYMENU, 13);  // Alt+Enter
        } else if (!sys && !(m.key.modifiers & KEYMOD_CTRL)) {
            const uint64_t vk = m.wParam;
            if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) Queue(WM_CHAR, vk, 1);
        }
        // A key the player presses also types its character (SDL's text
        // input); a pushed key event brings none, so its character is made here.
        if (e.key.padding2 == kPushedKeyMark) {
            const uint32_t c = TypedCharacter(static_cast<uint32_t>(m.wParam), e.key.keysym.sym, e.key.keysym.mod);
            if (c != 0) Queue(WM_CHAR, c, 1);
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (e.text.windowID != 0 && e.text.windowID != ownId) break;
        QueueText(e.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != ownId) break;
        QueueMouse(e.motion.which, WM_MOUSEMOVE, MouseKeyState(e.motion.state, SDL_GetModState()),
                   MakePointLParam(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.windowID != ownId) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t msg = 0;
        uint64_t w = MouseKeyState(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState());
        uint32_t vk = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; vk = VK_LBUTTON; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; vk = VK_RBUTTON; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; vk = VK_MBUTTON; break;
        case SDL_BUTTON_X1: msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; w |= XBUTTON1 << 16; vk = VK_XBUTTON1; break;
        case SDL_BUTTON_X2: msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; w |= XBUTTON2 << 16; vk = VK_XBUTTON2; break;
        default: break;
        }
        if (vk != 0) g_layer.keyDown[vk] = down ? 1 : 0;
        if (msg) QueueMouse(e.button.which, msg, w, MakePointLParam(e.button.x, e.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.windowID != ownId) break;
        // The message's delta has 16 bits: a turn too long for them is held
        // at their end rather than wrapping round into the other direction.
        int64_t dy = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        const int16_t delta = static_cast<int16_t>(std::clamp<int64_t>(dy * WHEEL_DELTA, INT16_MIN, INT16_MAX));
        int x = 0, y = 0;
        const uint32_t buttons = SDL_GetMouseState(&x, &y);
        const uint64_t w = (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | MouseKeyState(buttons, SDL_GetModState());
        Queue(WM_MOUSEWHEEL, w, MakePointLParam(x, y));
        break;
    }
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        if (g_layer.window) Queue(WM_DEVICECHANGE, 0x0007, 0);  // the devices changed
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!g_layer.window) break;
        int32_t w = 0, h = 0;
        SysWindow_GetClientSize(&w, &h);
        const int32_t x = FingerPixel(e.tfinger.x, w), y = FingerPixel(e.tfinger.y, h);
        const uint32_t msg = e.type == SDL_FINGERDOWN ? WM_POINTERDOWN : e.type == SDL_FINGERUP ? WM_POINTERUP : WM_POINTERUPDATE;
        // Pointer ids travel in the low word; 0 is kept for "no pointer".
        const uint64_t id = (static_cast<uint64_t>(e.tfinger.fingerId) & 0x7FFF) + 1;
        Queue(msg, id, MakePointLParam(x, y));
        ReleaseTouchMouse();
        break;
    }
    default:
        break;
    }
}

// The rectangle of the monitor holding the window.
bool WindowMonitorBounds(SDL_Rect* out) {
    const int monitor = SDL_GetWindowDisplayIndex(g_layer.window);
    return SDL_GetDisplayBounds(monitor > 0 ? monitor : 0, out) == 0;
}

// Full screen is a request to the window manager; on a screen without one the
// window covers its monitor itself (SDL already reports the monitor's size).
void CoverMonitorWhenUnmanaged() {
    SDL_Rect r;
    if (SysWindow_IsFullscreen() && SysX11_IsUnmanaged(g_layer.window) && WindowMonitorBounds(&r))
        SysX11_PlaceWindow(g_layer.window, r.x, r.y, r.w, r.h);
}

}  // namespace

bool SysWindow_InitVideo() {
    if (g_layer.videoStarted) return true;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ErrorConsole_Output("Unable to start the video system: %s\n", SDL_GetError());
        return false;
    }
    g_layer.videoStarted = true;
    g_layer.pumpThread = CurrentThread();
    return true;
}

void SysWindow_QuitVideo() {
    if (!g_layer.videoStarted) return;
    SysWindow_Destroy();
    FreeCursors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_layer.videoStarted = false;
    g_layer.clipboardLimit = 0;
    g_layer.pumpThread = 0;
    g_layer.translated.clear();
    g_layer.touchMouse.clear();
}

bool SysWindow_DisplayOpened() {
    if (!g_layer.videoStarted) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked) return true;
    // SDL falls back to these when no display opens; they show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0;
}

bool SysWindow_IsPumpThread() {
    const pid_t self = CurrentThread();
    return g_layer.pumpThread ? self == g_layer.pumpThread : self == getpid();
}

#ifdef OSTREL_SANITIZE
// Sanitizer builds only: once the GL driver is in, every loaded library stays
// loaded until the process ends. A library with thread-local data that is
// unloaded (SDL unloads the driver with the last GL window, and a window made
// again loads it anew) leaves stale entries in the threads' TLS tables, on
// which the leak checker's scan at exit crashes.
static int SysWindow_PinLibrary(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
static void SysWindow_PinLoadedLibraries() { dl_iterate_phdr(SysWindow_PinLibrary, nullptr); }
#else
static void SysWindow_PinLoadedLibraries() {}
#endif

bool SysWindow_Create(const SysWindowDesc& desc) {
    if (g_layer.window) SysWindow_Destroy();
    if (!SysWindow_InitVideo()) return false;
    // Sizes are pixels: the window is not scaled for high-density displays.
    uint32_t flags = 0;
    if (desc.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Nothing draws into the window with a depth or stencil test: the
        // frame is drawn off-screen and copied in, and render targets make
        // their own depth-stencil buffers when a draw first needs one.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        // Alpha lets a frame be drawn straight into the window with the
        // blends and read-backs of an off-screen target; without it the
        // frame is drawn off-screen.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    }
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const int x = desc.x == SYSWINDOW_CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.x;
    const int y = desc.y == SYSWINDOW_CENTRED ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.y;
    const int w = desc.width > 0 ? desc.width : 1;
    const int h = desc.height > 0 ? desc.height : 1;
    g_layer.window = SDL_CreateWindow(desc.title ? desc.title : "", x, y, w, h, flags);
    if (!g_layer.window && desc.openGL) {
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        g_layer.window = SDL_CreateWindow(desc.title ? desc.title : "", x, y, w, h, flags);
    }
    if (!g_layer.window) {
        ErrorConsole_Output("Unable to create the window: %s\n", SDL_GetError());
        return false;
    }
    g_layer.title = desc.title ? desc.title : "";
    g_layer.clipboardLimit = SysX11_MaxPropertyBytes(g_layer.window);
    if (desc.openGL) {
        g_layer.gl = SDL_GL_CreateContext(g_layer.window);
        if (!g_layer.gl) {
            ErrorConsole_Output("Unable to create an OpenGL 3.3 core context: %s\n", SDL_GetError());
            SDL_DestroyWindow(g_layer.window);
            g_layer.window = nullptr;
            return false;
        }
        SDL_GL_MakeCurrent(g_layer.window, g_layer.gl);
        SysWindow_PinLoadedLibraries();
    }
    SDL_StartTextInput();
    return true;
}

void SysWindow_Destroy() {
    if (g_layer.gl) {
        SDL_GL_MakeCurrent(g_layer.window, nullptr);
        SDL_GL_DeleteContext(g_layer.gl);
        g_layer.gl = nullptr;
    }
    if (g_layer.window) {
        SDL_CaptureMouse(SDL_FALSE);
        SDL_DestroyWindow(g_layer.window);
        g_layer.window = nullptr;
        g_layer.limits = WindowLayer::SizeLimits{};
    }
    // Events of the gone window never reach the next one.
    g_layer.translated.clear();
    g_layer.touchMouse.clear();
    if (g_layer.videoStarted) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

// Text as the system's conversion to UTF-16 and back leaves it: each
// malformed sequence (a stray or missing continuation byte, an overlong form,
// a surrogate half, a code past U+10FFFF) becomes one U+FFFD, the largest
// part of it that could still begin a character taken as one.
std::string SysWindow_WellFormedUtf8(const char* text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++p;
            continue;
        }
        // Continuation bytes after the lead, and the range of the first of
        // them (the others are 0x80-0xBF).
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // no overlong form
            if (lead == 0xED) high = 0x9F;  // no surrogate half
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // no overlong form
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            out += kReplacement;
            ++p;
            continue;
        }
        int taken = 1;
        bool whole = true;
        for (int i = 0; i < extra && whole; ++i) {
            const unsigned char c = p[taken];  // the terminator ends it too
            whole = c >= (i == 0 ? low : 0x80) && c <= (i == 0 ? high : 0xBF);
            if (whole) ++taken;
        }
        if (whole) out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(taken));
        else out += kReplacement;
        p += taken;
    }
    return out;
}

bool SysWindow_Exists() { return g_layer.window != nullptr; }
SDL_Window* SysWindow_Handle() { return g_layer.window; }

// The most of a title the window system is given. An X server refuses a
// property past its request size, and Xlib's answer to that ends the process;
// no frame shows a title of anywhere near this length.
constexpr size_t kMaxShownTitleBytes = 65536;

std::string SysWindow_ShownTitle(const char* utf8) {
    std::string title = utf8 ? utf8 : "";
    title.resize(SysText_CutBeforeCharacter(title.data(), title.size(), kMaxShownTitleBytes));
    return title;
}

void SysWindow_SetTitle(const char* utf8) {
    g_layer.title = SysWindow_ShownTitle(utf8);
    if (g_layer.window) SDL_SetWindowTitle(g_layer.window, g_layer.title.c_str());
}

const char* SysWindow_GetTitle() { return g_layer.title.c_str(); }

void SysWindow_SetClientSize(int32_t width, int32_t height) {
    if (!g_layer.window || width <= 0 || height <= 0) return;
    // A size asked for is held within the game's limits, and the window's
    // limits follow it there.
    const WindowLayer::SizeLimits& l = g_layer.limits;
    width = std::clamp(width, l.minW, l.maxW);
    height = std::clamp(height, l.minH, l.maxH);
    SDL_SetWindowMinimumSize(g_layer.window, kNoMinimumSize, kNoMinimumSize);
    SDL_SetWindowMaximumSize(g_layer.window, kNoMaximumSize, kNoMaximumSize);
    SDL_SetWindowSize(g_layer.window, width, height);
    ApplySizeLimits();
}

void SysWindow_GetClientSize(int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (g_layer.window) SDL_GetWindowSize(g_layer.window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

// A coordinate for SDL: the centring value as SDL's own; a plain one that
// falls in a range SDL reserves for its requests ("centred", "anywhere") is
// moved just below that range, as far off every screen as it was.
static int WindowCoordinate(int32_t v) {
    if (v == SYSWINDOW_CENTRED) return static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const uint32_t range = static_cast<uint32_t>(v) & 0xFFFF0000u;
    if (range == SDL_WINDOWPOS_UNDEFINED_MASK || range == SDL_WINDOWPOS_CENTERED_MASK) return static_cast<int>(range - 1);
    return v;
}

void SysWindow_SetPosition(int32_t x, int32_t y) {
    if (!g_layer.window) return;
    int heldX = x, heldY = y;
    SysX11_HoldPosition(g_layer.window, &heldX, &heldY);
    SDL_SetWindowPosition(g_layer.window, WindowCoordinate(x == SYSWINDOW_CENTRED ? x : heldX),
                          WindowCoordinate(y == SYSWINDOW_CENTRED ? y : heldY));
}

void SysWindow_GetPosition(int32_t* x, int32_t* y) {
    int px = 0, py = 0;
    if (g_layer.window) SDL_GetWindowPosition(g_layer.window, &px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void SysWindow_GetBorders(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
    int t = 0, l = 0, b = 0, r = 0;
    if (g_layer.window && SDL_GetWindowBordersSize(g_layer.window, &t, &l, &b, &r) != 0) t = l = b = r = 0;
    if (top) *top = t;
    if (left) *left = l;
    if (bottom) *bottom = b;
    if (right) *right = r;
}

void SysWindow_Centre(int32_t frameAllowance) {
    SDL_Rect area;
    if (!g_layer.window || !WindowMonitorBounds(&area)) return;
    int32_t w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SysWindow_GetClientSize(&w, &h);
    SysWindow_GetBorders(&top, &left, &bottom, &right);
    int32_t outerW = w + left + right, outerH = h + top + bottom;
    const bool decorated = (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_BORDERLESS) == 0;
    if (outerW == w && outerH == h && decorated && SysX11_IsManaged(g_layer.window)) outerH += frameAllowance;
    // SDL places the client area at the position, less the frame it knows of.
    SDL_SetWindowPosition(g_layer.window, area.x + (area.w - outerW) / 2 + left, area.y + (area.h - outerH) / 2 + top);
}

bool SysWindow_SetFullscreen(bool on) {
    if (!g_layer.window) return false;
    if (SDL_SetWindowFullscreen(g_layer.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    if (SysWindow_IsShown()) CoverMonitorWhenUnmanaged();
    return true;
}

bool SysWindow_IsFullscreen() {
    return g_layer.window && (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The longest a frame change waits for the window manager's new frame.
constexpr uint32_t kFrameChangeWaitMs = 250;

void SysWindow_SetBordered(bool bordered) {
    if (!g_layer.window) return;
    const bool was = (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_BORDERLESS) == 0;
    SDL_SetWindowBordered(g_layer.window, bordered ? SDL_TRUE : SDL_FALSE);
    if (was == bordered) return;
    // A window manager frames the window anew in its own time, and SDL learns
    // the frame from its events: a place asked for before then would be
    // taken less the old frame, and the client area would move by it. So the
    // new frame is waited for (a manager that tells none is given up on).
    if (!SysWindow_IsShown() || !SysWindow_IsPumpThread() || !SysX11_IsManaged(g_layer.window)) return;
    const uint32_t start = SDL_GetTicks();
    do {
        SDL_PumpEvents();  // the events stay queued for the message queue
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        SysWindow_GetBorders(&top, &left, &bottom, &right);
        const bool framed = top != 0 || left != 0 || bottom != 0 || right != 0;
        if (framed == bordered) return;
        SDL_Delay(1);
    } while (SDL_GetTicks() - start < kFrameChangeWaitMs);
}

void SysWindow_SetResizable(bool resizable) {
    if (g_layer.window) SDL_SetWindowResizable(g_layer.window, resizable ? SDL_TRUE : SDL_FALSE);
}

void SysWindow_SetMinMaxSize(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) {
    if (!g_layer.window) return;
    // SDL refuses 0 or less for any limit, so "no limit" is the smallest
    // minimum and the largest maximum there is, for each value on its own.
    WindowLayer::SizeLimits& l = g_layer.limits;
    l.minW = minWidth > 0 ? minWidth : kNoMinimumSize;
    l.minH = minHeight > 0 ? minHeight : kNoMinimumSize;
    // A maximum below the minimum of its side gives way to it.
    l.maxW = std::max(maxWidth > 0 ? maxWidth : kNoMaximumSize, l.minW);
    l.maxH = std::max(maxHeight > 0 ? maxHeight : kNoMaximumSize, l.minH);
    ApplySizeLimits();
}

void SysWindow_Show() {
    if (!g_layer.window) return;
    SDL_ShowWindow(g_layer.window);
    CoverMonitorWhenUnmanaged();
}
void SysWindow_Hide() { if (g_layer.window) SDL_HideWindow(g_layer.window); }
void SysWindow_Raise() { if (g_layer.window) SDL_RaiseWindow(g_layer.window); }
void SysWindow_Restore() { if (g_layer.window) SDL_RestoreWindow(g_layer.window); }

bool SysWindow_IsMinimized() {
    return g_layer.window && (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool SysWindow_HasFocus() {
    return g_layer.window && (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SysWindow_SetCursor(int32_t kind) {
    if (!g_layer.videoStarted) return;
    LoadCursors();
    SDL_Cursor* c = (kind >= 0 && kind < SYSCURSOR_COUNT) ? g_layer.cursors[kind] : nullptr;
    if (!c) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
}

void SysWindow_CaptureMouse(bool capture) {
    if (g_layer.window) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void SysWindow_GetMousePosition(int32_t* x, int32_t* y) {
    int px = 0, py = 0;
    if (g_layer.videoStarted) SDL_GetMouseState(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void SysWindow_GetDesktopMousePosition(int32_t* x, int32_t* y) {
    int px = 0, py = 0;
    if (g_layer.videoStarted) SDL_GetGlobalMouseState(&px, &py);
    if (x) *x = px;
    if (y) *y = py;
}

void SysWindow_SetDesktopMousePosition(int32_t x, int32_t y) {
    if (g_layer.videoStarted) SDL_WarpMouseGlobal(x, y);
}

void SysWindow_SetMousePosition(int32_t x, int32_t y) {
    if (g_layer.window) SDL_WarpMouseInWindow(g_layer.window, x, y);
}

bool SysWindow_IsShown() {
    return g_layer.window && (SDL_GetWindowFlags(g_layer.window) & SDL_WINDOW_SHOWN) != 0;
}

bool SysWindow_HasClipboardText() {
    return g_layer.videoStarted && SDL_HasClipboardText() == SDL_TRUE;
}

std::string SysWindow_GetClipboardText() {
    std::string out;
    if (!g_layer.videoStarted) return out;
    char* text = SDL_GetClipboardText();  // "" (never null) when there is none
    if (text) {
        // Another program's text may be no well-formed UTF-8.
        out = SysWindow_WellFormedUtf8(text);
        SDL_free(text);
    }
    return out;
}

bool SysWindow_SetClipboardText(const char* utf8) {
    if (!g_layer.videoStarted) return false;
    // Other programs read the clipboard as UTF-8 text.
    const std::string text = SysWindow_WellFormedUtf8(utf8 ? utf8 : "");
    const size_t length = text.size();
    // A text the X server would refuse ends the process: it is not sent, and
    // the clipboard keeps what it held.
    if (g_layer.clipboardLimit > 0 && length > g_layer.clipboardLimit) {
        ErrorConsole_Output("Clipboard text of %zu bytes not set: the window system takes at most %zu\n", length,
                            g_layer.clipboardLimit);
        return false;
    }
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool SysWindow_IsVirtualKeyDown(uint32_t vk) {
    if (vk >= 256) return false;
    for (size_t i = 0; i < std::size(kMouseButtonKeys); ++i) {
        if (vk != kMouseButtonKeys[i]) continue;
        // The mouse as the system has it, or as the button events left it
        // (events made for the window count too, as for keys).
        const uint32_t buttons = g_layer.videoStarted ? SDL_GetMouseState(nullptr, nullptr) : 0;
        return (buttons & SDL_BUTTON(kMouseButtons[i])) != 0 || g_layer.keyDown[vk] != 0;
    }
    if (vk == VK_SHIFT) return g_layer.keyDown[VK_LSHIFT] || g_layer.keyDown[VK_RSHIFT] || g_layer.keyDown[VK_SHIFT];
    if (vk == VK_CONTROL) return g_layer.keyDown[VK_LCONTROL] || g_layer.keyDown[VK_RCONTROL] || g_layer.keyDown[VK_CONTROL];
    if (vk == VK_MENU) return g_layer.keyDown[VK_LMENU] || g_layer.keyDown[VK_RMENU] || g_layer.keyDown[VK_MENU];
    return g_layer.keyDown[vk] != 0;
}

bool SysWindow_PushKeyEvent(uint32_t vk, bool down) {
    if (!g_layer.videoStarted) return false;
    SDL_Scancode sc = Keys_VirtualKeyToScancode(vk);
    if (sc == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Keycode sym = SDL_GetKeyFromScancode(sc);
    // A letter's code names the key of that letter on every layout, not the
    // key in its US place (on a German keyboard that one types "y" for Z):
    // the key that types it, where the layout has one.
    if (vk >= 'A' && vk <= 'Z') {
        sym = static_cast<SDL_Keycode>('a' + (vk - 'A'));
        const SDL_Scancode typing = SDL_GetScancodeFromKey(sym);
        if (typing != SDL_SCANCODE_UNKNOWN) sc = typing;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = g_layer.window ? SDL_GetWindowID(g_layer.window) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    uint16_t mod = static_cast<uint16_t>(SDL_GetModState());
    // The event reads back as the key asked for: a keypad digit is one only
    // with Num Lock on, whatever the keyboard's Num Lock is.
    const auto readsAs = [&e, sc](uint16_t m) { return Keys_SDLToVirtualKey(sc, e.key.keysym.sym, m, nullptr); };
    if (readsAs(mod) != vk && readsAs(mod ^ KMOD_NUM) == vk) mod ^= KMOD_NUM;
    e.key.keysym.mod = mod;
    e.key.padding2 = kPushedKeyMark;
    return SDL_PushEvent(&e) == 1;
}

bool SysWindow_GetNumLock() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SysWindow_SetNumLock(bool on) {
    const int mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void* SysWindow_GetGLContext() { return g_layer.gl; }

bool SysWindow_MakeGLCurrent() {
    return g_layer.gl && SDL_GL_MakeCurrent(g_layer.window, g_layer.gl) == 0;
}

void SysWindow_SwapGL() {
    if (g_layer.gl) SDL_GL_SwapWindow(g_layer.window);
}

bool SysWindow_TakeExposed() { return g_windowExposed.exchange(false); }

bool SysWindow_SetSwapInterval(int32_t interval) {
    return g_layer.videoStarted && SDL_GL_SetSwapInterval(interval) == 0;
}

void SysWindow_GetDrawableSize(int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (g_layer.window) SDL_GL_GetDrawableSize(g_layer.window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

float SysWindow_LogicalDpi() { return g_layer.window ? SysX11_LogicalDpi(g_layer.window) : 0.0f; }

void* SysWindow_GLGetProcAddress(const char* name) {
    return g_layer.videoStarted ? SDL_GL_GetProcAddress(name) : nullptr;
}

int32_t SysWindow_GetMonitorCount() {
    if (!g_layer.videoStarted) return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
}

static bool ToRect(const SDL_Rect& r, SysRect* out) {
    out->left = r.x;
    out->top = r.y;
    out->right = r.x + r.w;
    out->bottom = r.y + r.h;
    return true;
}

bool SysWindow_GetMonitorRect(int32_t monitor, SysRect* out) {
    SDL_Rect r;
    if (!out || monitor < 0 || monitor >= SysWindow_GetMonitorCount() || SDL_GetDisplayBounds(monitor, &r) != 0) return false;
    return ToRect(r, out);
}

bool SysWindow_GetMonitorWorkRect(int32_t monitor, SysRect* out) {
    SDL_Rect r;
    if (!out || monitor < 0 || monitor >= SysWindow_GetMonitorCount() || SDL_GetDisplayUsableBounds(monitor, &r) != 0) return false;
    return ToRect(r, out);
}

int32_t SysWindow_GetWindowMonitor() {
    if (!g_layer.window) return 0;
    const int i = SDL_GetWindowDisplayIndex(g_layer.window);
    return i > 0 ? i : 0;
}

int32_t SysWindow_GetDisplayModeCount(int32_t monitor) {
    if (monitor < 0 || monitor >= SysWindow_GetMonitorCount()) return 0;
    const int n = SDL_GetNumDisplayModes(monitor);
    return n > 0 ? n : 0;
}

static void ToMode(const SDL_DisplayMode& m, SysDisplayMode* out) {
    out->width = m.w;
    out->height = m.h;
    out->refreshRate = m.refresh_rate;
    out->bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
}

bool SysWindow_GetDisplayMode(int32_t monitor, int32_t index, SysDisplayMode* out) {
    SDL_DisplayMode m;
    if (!out || index < 0 || index >= SysWindow_GetDisplayModeCount(monitor) || SDL_GetDisplayMode(monitor, index, &m) != 0) return false;
    ToMode(m, out);
    return true;
}

bool SysWindow_GetCurrentDisplayMode(int32_t monitor, SysDisplayMode* out) {
    SDL_DisplayMode m;
    if (!out || monitor < 0 || monitor >= SysWindow_GetMonitorCount() || SDL_GetCurrentDisplayMode(monitor, &m) != 0) return false;
    ToMode(m, out);
    return true;
}

bool SysWindow_GetDesktopDisplayMode(int32_t monitor, SysDisplayMode* out) {
    SDL_DisplayMode m;
    if (!out || monitor < 0 || monitor >= SysWindow_GetMonitorCount() || SDL_GetDesktopDisplayMode(monitor, &m) != 0) return false;
    ToMode(m, out);
    return true;
}

void SysWindow_PostMessage(bool toWindow, uint32_t message, uint64_t wParam, int64_t lParam) {
    SysMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.toWindow = toWindow;
    std::lock_guard<std::mutex> lock(g_postedLock);
    g_posted.push_back(m);
    g_postedPending.store(true);
}

bool SysWindow_PeekMessage(SysMessage* out) {
    if (!out || !SysWindow_IsPumpThread()) return false;
    if (g_postedPending.load()) {
        std::lock_guard<std::mutex> lock(g_postedLock);
        if (!g_posted.empty()) {
            *out = g_posted.front();
            g_posted.pop_front();
            g_postedPending.store(!g_posted.empty());
            return true;
        }
    }
    if (g_layer.translated.empty() && g_layer.videoStarted) {
        SDL_Event e;
        while (g_layer.translated.empty() && SDL_PollEvent(&e)) Translate(e);
    }
    if (g_layer.translated.empty()) ReleaseTouchMouse();  // no touch message came for them
    if (g_layer.translated.empty()) return false;
    *out = g_layer.translated.front();
    g_layer.translated.pop_front();
    return true;
}

void SysWindow_ClearMessages() {
    {
        std::lock_guard<std::mutex> lock(g_postedLock);
        g_posted.clear();
        g_postedPending.store(false);
    }
    g_layer.translated.clear();
    g_layer.touchMouse.clear();
    std::memset(g_layer.keyDown, 0, sizeof g_layer.keyDown);
    for (WindowLayer::KeyDownAs& as : g_layer.keyDownAs) as = WindowLayer::KeyDownAs{};
}
