// The game window and its window procedure.
#include "window/Window_Messages.h"

#include <algorithm>

#include "data/Header.h"
#include "input/IO_Events.h"
#include "input/IO_State.h"
#include "platform/Console.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"
#include "window/Run_Messages.h"

namespace {

int64_t Window_DefProc(uint32_t message, uint64_t wParam) {
    // Alt+F4 closes the window.
    if (message == WM_SYSKEYDOWN && wParam == VK_F4) Window_Proc(WM_CLOSE, 0, 0);
    return 0;
}

// The left- or right-hand key that Alt and Ctrl report after themselves (0
// for every other key): the extended flag marks the right-hand one.
int32_t SideKeyOf(uint64_t vk, bool extended) {
    if (vk == VK_MENU) return extended ? VK_RMENU : VK_LMENU;
    if (vk == VK_CONTROL) return extended ? VK_RCONTROL : VK_LCONTROL;
    return 0;
}

void MouseButtonDown(int32_t button, int64_t lParam) {
    if (++g_WindowState.captureCount == 1) SysWindow_CaptureMouse(true);
    IO_OnMouseDown(button, PointLParamX(lParam), PointLParamY(lParam));
}

void MouseButtonUp(int32_t button, int64_t lParam) {
    if (--g_WindowState.captureCount <= 0) {
        g_WindowState.captureCount = 0;
        SysWindow_CaptureMouse(false);
    }
    IO_OnMouseUp(button, PointLParamX(lParam), PointLParamY(lParam));
}

// The focus gone: the system has dropped the capture, and the ups of the
// buttons held may never come (released over another window). The count
// starts again from none, so the next press captures once more.
void MouseCaptureLost() {
    if (g_WindowState.captureCount == 0) return;
    g_WindowState.captureCount = 0;
    SysWindow_CaptureMouse(false);
}

int32_t XButton(uint64_t wParam) { return ((wParam >> 16) & 0xFFFF) == XBUTTON1 ? 4 : 5; }

void MirrorPointer(int32_t slot) {
    const PointerSlot& p = g_GR_Window.pointers[slot];
    IO_OnPointer(slot, p.state, p.x, p.y, p.id);
}

// The input state's live table is the one the frame reads; the mouse writes
// slot 0 of it as well (while the left button is held). A slot is free when
// that table has it inactive: an entry here whose slot the mouse has taken
// over is left behind and is no pointer's any more.
bool PointerSlotFree(int32_t slot) { return g_IO.pointers[slot].flags >= 0; }

// The slot of a pointer that is down. A slot the mouse has since taken over
// (live entry no longer this pointer) is given up: that pointer is gone.
int32_t FindPointer(int32_t id) {
    for (int32_t i = 0; i < WINDOW_POINTER_SLOTS; ++i) {
        PointerSlot& p = g_GR_Window.pointers[i];
        if (p.state == 0 || p.id != id) continue;
        if (g_IO.pointers[i].flags != 0 && g_IO.pointers[i].id == id) return i;
        p.state = 0;
        p.id = 0;
    }
    return -1;
}

void PointerMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    const int32_t id = static_cast<int32_t>(wParam & 0xFFFF);
    const int32_t x = PointLParamX(lParam), y = PointLParamY(lParam);
    int32_t slot = -1;
    if (message == WM_POINTERDOWN) {
        // A down for a pointer still down: its up never came (the contact
        // went and its id was given again), so the new contact takes its slot
        // instead of leaving that one held for ever.
        slot = FindPointer(id);
        for (int32_t i = 0; i < WINDOW_POINTER_SLOTS && slot < 0; ++i) {
            if (PointerSlotFree(i)) slot = i;
        }
        if (slot < 0) return;
        g_GR_Window.pointers[slot] =
            PointerSlot{POINTER_DOWN_THIS_FRAME, x, y, g_GR_Window.pointers[slot].reserved, id};
    } else {
        slot = FindPointer(id);
        if (slot < 0) return;
        g_GR_Window.pointers[slot].x = x;
        g_GR_Window.pointers[slot].y = y;
        if (message == WM_POINTERUPDATE) {
            g_GR_Window.pointers[slot].state = POINTER_MOVED;
        } else {
            g_GR_Window.pointers[slot].state = 0;
            g_GR_Window.pointers[slot].id = 0;
        }
    }
    MirrorPointer(slot);
}

}  // namespace

void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t screenHeight,
                        int32_t frameAllowance, bool keepAspect) {
    int64_t w = *width, h = *height;
    // A side scaled with the other keeps a pixel: truncated to 0, the window
    // of a very wide or tall size would have a display of no area.
    if (screenWidth > 0 && w > screenWidth) {
        if (keepAspect) h = std::max<int64_t>(h * screenWidth / w, h > 0 ? 1 : h);
        w = screenWidth;
    }
    const int64_t limit = static_cast<int64_t>(screenHeight) - frameAllowance;
    if (screenHeight > 0 && limit > 0 && h > limit) {
        if (keepAspect) w = std::max<int64_t>(w * limit / h, w > 0 ? 1 : w);
        h = limit;
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
}

void Window_ReadSettings() {
    const GameHeader& h = g_GameHeader;
    WindowSettings& s = g_WindowSettings;
    s.fullScreen = (h.windowFlags & WindowFlag_FullScreen) != 0;
    s.borderless = (h.windowFlags & WindowFlag_Borderless) != 0;
    s.resizable = (h.windowFlags & WindowFlag_Resizable) != 0;
    s.keepAspect = (h.windowFlags & WindowFlag_KeepAspect) != 0;
    s.showCursor = (h.windowFlags & WindowFlag_ShowCursor) != 0;
    s.optionsShowCursor = g_GameOptions.showCursor ? 1 : 0;
    s.altEnterFullScreen = g_GameOptions.altEnterFullScreen;
    // The text game_display_name reads too.
    s.displayName = h.displayName.value_or("Made with Tessel");
}

bool Window_Create(int32_t width, int32_t height) {
    g_pWindowPumpMessages = ProcessMessages;
    const WindowSettings& s = g_WindowSettings;
    g_WindowState = WindowState{};
    // A new window has no display change pending (one an earlier window of
    // the process left counting would redo this one's first frames).
    DisplayChangeCountdown = 0;
    for (PointerSlot& p : g_GR_Window.pointers) p = PointerSlot{};
    if (!SysWindow_InitVideo()) {
        ReleaseConsole_Output("Failed to create mainwindow\n");
        return false;
    }
    if (!SysWindow_DisplayOpened()) {
        ErrorConsole_Output("No display could be opened (DISPLAY or WAYLAND_DISPLAY): the game window cannot be shown. "
                            "Run it on a desktop, or set SDL_VIDEODRIVER=offscreen to draw off screen, or use -headless.\n");
        return false;
    }

    SysDisplayMode screen;
    if (SysWindow_GetDesktopDisplayMode(0, &screen)) {
        g_WindowState.screenWidth = screen.width;
        g_WindowState.screenHeight = screen.height;
    } else {
        g_WindowState.screenWidth = width;
        g_WindowState.screenHeight = height;
    }
    Window_FitToScreen(&width, &height, g_WindowState.screenWidth, g_WindowState.screenHeight,
                       s.borderless ? 0 : WINDOW_FRAME_ALLOWANCE, s.keepAspect);
    g_SharedRunnerBlock.clientWidth = g_SharedRunnerBlock.outerWidth = width;
    g_SharedRunnerBlock.clientHeight = g_SharedRunnerBlock.outerHeight = height;

    SysWindowDesc desc;
    desc.title = "";
    desc.width = width;
    desc.height = height;
    desc.fullscreen = s.fullScreen;
    desc.borderless = s.borderless;
    desc.resizable = s.resizable;
    desc.hidden = true;
    desc.openGL = s.openGL;
    DebugConsole_Output("CreateWindowEx\n");
    if (!SysWindow_Create(desc)) {
        ReleaseConsole_Output("Failed to create mainwindow\n");
        return false;
    }
    // Centred with its frame, which the window manager adds once it shows.
    if (!s.fullScreen) SysWindow_Centre(s.borderless ? 0 : WINDOW_FRAME_ALLOWANCE);
    g_WindowState.created = true;
    g_WindowState.borderless = s.borderless;
    g_WindowState.fullscreenApplied = s.fullScreen;
    g_SharedRunnerBlock.fullscreenWanted = s.fullScreen ? 1 : 0;
    g_SharedRunnerBlock.fullscreenActive = SysWindow_IsFullscreen() ? 1 : 0;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    SysWindow_GetBorders(&top, &left, &bottom, &right);
    g_SharedRunnerBlock.outerWidth = width + left + right;
    g_SharedRunnerBlock.outerHeight = height + top + bottom;

    Window_SetCaption(s.displayName.c_str());
    Window_PickCursor();
    return true;
}

void Window_PickCursor() {
    const WindowSettings& s = g_WindowSettings;
    g_WindowState.cursorKind = (s.showCursor && s.optionsShowCursor == 1) ? 0 : -1;
    SysWindow_SetCursor(g_WindowState.cursorKind);
}

void Window_Destroy() {
    if (!SysWindow_Exists()) return;
    Window_Proc(WM_DESTROY, 0, 0);
    SysWindow_Destroy();
    g_WindowState.created = false;
    g_WindowState.captureCount = 0;
}

void Window_BringToFront() {
    SysWindow_Show();
    SysWindow_Raise();
}

int64_t Window_Proc(uint32_t message, uint64_t wParam, int64_t lParam) {
    SysMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return Window_Proc(m);
}

int64_t Window_Proc(const SysMessage& m) {
    const uint32_t message = m.message;
    const uint64_t wParam = m.wParam;
    const int64_t lParam = m.lParam;
    switch (message) {
    case WM_DESTROY:
        Run_PostQuit();
        return 0;
    case WM_SIZE:
        if (g_WindowState.ignoreNextSize) {
            g_WindowState.ignoreNextSize = false;
        } else if (!g_WindowState.sizing) {
            Run_HandleParentMessage(WM_USER + 4, 0, 0);
        }
        return 0;
    case WM_ACTIVATE:
        Run_HandleParentMessage(message, wParam, lParam);
        // Full screen is restored when activated but not minimised when the
        // focus goes: it is the desktop's, with no display mode to give back,
        // and under a window manager a minimised game is gone from the screen
        // until the player brings it back (a focus lost and regained at once
        // leaves it minimised).
        if (SysWindow_IsFullscreen() && (wParam & 0xFFFF) != WA_INACTIVE) SysWindow_Restore();
        return 0;
    case WM_SETFOCUS:
        g_SharedRunnerBlock.focus = 1;
        return 0;
    case WM_KILLFOCUS:
        g_SharedRunnerBlock.focus = 0;
        MouseCaptureLost();
        return 0;
    case WM_CLOSE:
        Run_PostGameEnd();
        return 0;
    case WM_ACTIVATEAPP:
        Run_HandleParentMessage(message, wParam, lParam);
        g_SharedRunnerBlock.focus = wParam != 0 ? 1 : 0;
        return 0;
    case WM_NCACTIVATE:
        if (g_SharedRunnerBlock.focus == 0 && wParam == 1) {
            g_SharedRunnerBlock.focus = 1;
            if (g_SharedRunnerBlock.fullscreenWanted && !g_SharedRunnerBlock.fullscreenActive) {
                ErrorConsole_Output("Trying to reset display as we're not in fullscreen\n");
                DisplayChangeCountdown = 10;
            }
        }
        return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        if (message == WM_SYSKEYDOWN && wParam == VK_F4) return Window_DefProc(message, wParam);
        Window_OnKeyDown(static_cast<int32_t>(wParam), m.key.repeat, m.key.modifiers);
        if (const int32_t side = SideKeyOf(wParam, m.key.extended)) {
            Window_OnKeyDown(side, m.key.repeat, m.key.modifiers);
        }
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        Window_OnKeyUp(static_cast<int32_t>(wParam), m.key.modifiers);
        if (const int32_t side = SideKeyOf(wParam, m.key.extended)) Window_OnKeyUp(side, m.key.modifiers);
        return 0;
    case WM_CHAR:
        Run_HandleParentMessage(message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 13) {
            if (g_WindowSettings.altEnterFullScreen) Window_SetFullscreen(!Window_GetFullscreen());
            return 0;
        }
        return Window_DefProc(message, wParam);
    case WM_MOUSEMOVE:
        Run_HandleParentMessage(message, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN: MouseButtonDown(1, lParam); return 0;
    case WM_RBUTTONDOWN: MouseButtonDown(2, lParam); return 0;
    case WM_MBUTTONDOWN: MouseButtonDown(3, lParam); return 0;
    case WM_XBUTTONDOWN: MouseButtonDown(XButton(wParam), lParam); return 0;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: MouseButtonUp(1, lParam); return 0;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: MouseButtonUp(2, lParam); return 0;
    case WM_MBUTTONUP: case WM_NCMBUTTONUP: MouseButtonUp(3, lParam); return 0;
    case WM_XBUTTONUP: case WM_NCXBUTTONUP: MouseButtonUp(XButton(wParam), lParam); return 0;
    case WM_MOUSEWHEEL:
        if (((wParam >> 16) & 0xFFFF) != 0) {
            Run_HandleParentMessage(message, wParam, lParam);
            return 0;
        }
        return 1;
    case WM_SIZING:
        g_WindowState.sizing = true;
        return 0;
    case WM_EXITSIZEMOVE:
        if (g_WindowState.sizing) {
            g_WindowState.sizing = false;
            Run_HandleParentMessage(WM_USER + 5, 0, 0);
        }
        return 0;
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP:
        PointerMessage(message, wParam, lParam);
        return 0;
    case WM_DEVICECHANGE:
        Run_HandleParentMessage(message, wParam, lParam);
        return 0;
    default:
        return Window_DefProc(message, wParam);
    }
}

void Window_OnKeyDown(int32_t key, bool repeat, uint32_t modifiers) { IO_OnKeyDown(key, modifiers, repeat); }

void Window_OnKeyUp(int32_t key, uint32_t modifiers) { IO_OnKeyUp(key, modifiers); }

bool ProcessMessages() {
    if (!SysWindow_IsPumpThread()) return true;
    SysMessage m;
    while (SysWindow_PeekMessage(&m)) {
        if (m.message == WM_QUIT) {
            g_WindowState.quitReceived = true;
            return false;
        }
        if (m.toWindow) Window_Proc(m);
        else Run_HandleParentMessage(m.message, m.wParam, m.lParam);
    }
    return true;
}

