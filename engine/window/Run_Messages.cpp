// The runner's messages that pass through the window's queue (see Run_Messages.h).
#include "window/Run_Messages.h"

#include "input/IO_Events.h"
#include "input/IO_PauseEvent.h"
#include "input/IO_State.h"
#include "platform/Console.h"
#include "platform/Window_State.h"
#include "sys/window/SysWindow.h"
#include "sys/window/WindowMessages.h"
#include "window/Graphics_WindowState.h"

namespace {

constexpr int32_t kResizeResetFrames = 10;

void ClientSizeNow(int32_t* w, int32_t* h) {
    SysWindow_GetClientSize(w, h);
    if (SysWindow_IsMinimized()) *w = *h = 0;
}

// Makes (w, h) the pending size of a resize by the player.
void PendPlayerSize(int32_t w, int32_t h) {
    g_WindowState.sizeChangedByUser = true;
    g_WindowState.pendingWidth = w;
    g_WindowState.pendingHeight = h;
    g_GR_Window.playerResize = GR_PlayerResize{true, w, h};
}

// Whether the pending display change is the one a resize by the player
// started, its size not replaced by one the game asked for since.
bool PlayerResizePending() {
    const GR_PlayerResize& r = g_GR_Window.playerResize;
    return r.pending && g_WindowState.sizeChangedByUser && g_WindowState.pendingWidth == r.width &&
           g_WindowState.pendingHeight == r.height;
}

}  // namespace

void Run_PostGameEnd() {
    ReleaseConsole_Output("###game_end###254\n");
    Run_PostQuit();
}

void Run_HandleParentMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // Focus lost to no other window of ours: os_is_paused tells the next frame.
        if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) PauseEvent_Register();
        break;
    case WM_CLOSE:
        Run_PostGameEnd();
        break;
    case WM_ACTIVATEAPP:
        IO_ClearKeys();
        IO_ClearMouseDevice(0);
        break;
    case WM_CHAR:
        IO_OnChar(static_cast<uint32_t>(wParam));
        break;
    case WM_DEVICECHANGE:
        Joystick_Poll();
        break;
    case WM_MOUSEMOVE:
        IO_OnMouseMove(PointLParamX(lParam), PointLParamY(lParam));
        break;
    case WM_MOUSEWHEEL: {
        const int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
        if (delta > 0) IO_OnWheelUp();
        else if (delta < 0) IO_OnWheelDown();
        break;
    }
    case WM_USER:
        IO_OnKeyDown(static_cast<int32_t>(wParam), static_cast<uint32_t>(lParam & ~1LL), (lParam & 1) != 0);
        break;
    case WM_USER + 1:
        IO_OnKeyUp(static_cast<int32_t>(wParam), static_cast<uint32_t>(lParam));
        break;
    case WM_USER + 2:
        IO_OnMouseDown(static_cast<int32_t>(wParam), PointLParamX(lParam), PointLParamY(lParam));
        break;
    case WM_USER + 3:
        IO_OnMouseUp(static_cast<int32_t>(wParam), PointLParamX(lParam), PointLParamY(lParam));
        break;
    case WM_USER + 4: {
        const bool fullscreenSteady = (g_SharedRunnerBlock.fullscreenWanted != 0) == g_WindowState.fullscreenApplied;
        // The window system reports a drag of the frame as one size after
        // another, with no word of its start or end: a size that follows
        // the player's own resize still pending is the drag going on. It
        // becomes the pending size (the first one would put the window back
        // to it), and the change waits for the drag as it waits for the
        // game's requests.
        const bool dragGoesOn = DisplayChangeCountdown != 0 && PlayerResizePending();
        if (g_SharedRunnerBlock.fullscreenActive || !(wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) ||
            (DisplayChangeCountdown != 0 && !dragGoesOn) || !fullscreenSteady) {
            break;
        }
        int32_t w = 0, h = 0;
        ClientSizeNow(&w, &h);
        // The size the display has already, with no change pending: the
        // window system's report of a change the display code made (the
        // return from full screen comes after it, not during it), not a
        // resize by the player. A display change for it would change nothing.
        if (DisplayChangeCountdown == 0 && w > 0 && h > 0 && w == g_SharedRunnerBlock.clientWidth &&
            h == g_SharedRunnerBlock.clientHeight)
            break;
        PendPlayerSize((w == 0 || h == 0) ? -1 : w, (w == 0 || h == 0) ? -1 : h);
        // About to be applied (1), the change keeps its phase and takes the new size.
        if (DisplayChangeCountdown != 1) DisplayChangeCountdown = kResizeResetFrames;
        break;
    }
    case WM_USER + 5: {
        int32_t w = 0, h = 0;
        ClientSizeNow(&w, &h);
        PendPlayerSize(w < 1 ? 1 : w, h < 1 ? 1 : h);
        DisplayChangeCountdown = kResizeResetFrames;
        break;
    }
    default:
        break;
    }
}

void Run_PostQuit() { SysWindow_PostMessage(false, WM_QUIT, 0, 0); }
