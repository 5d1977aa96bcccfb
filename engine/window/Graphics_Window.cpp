// The game window's operations (see Graphics_Window.h).
#include "window/Graphics_Window.h"

#include <algorithm>
#include <vector>

#include "data/Header.h"
#include "input/IO_State.h"
#include "platform/Window_State.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"
#include "sys/os/OsServices.h"
#include "sys/window/SysWindow.h"
#include "window/Display.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"

bool (*g_pAppSurfacePosition)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = nullptr;

namespace {

bool WindowIsFullscreen()
{
    return g_SharedRunnerBlock.fullscreenWanted != 0 || SysWindow_IsFullscreen();
}

// Frames of the display-reset countdown a window request starts.
constexpr int32_t kWindowResetFrames = 10;

// Shows the cursor that the stored kind and the lock ask for.
void Window_ApplyCursor()
{
    const int32_t slot = g_WindowState.mouseLocked ? 1 : Window_CursorSlot(g_WindowState.cursorKind);
    if (slot < 0)
        return;
    if (g_WindowSettings.showCursor && g_WindowSettings.optionsShowCursor == 1)
        SysWindow_SetCursor(slot);
}

}  // namespace

int32_t Window_GetClientWidth()
{
    int32_t w = 0;
    SysWindow_GetClientSize(&w, nullptr);
    return w;
}

int32_t Window_GetClientHeight()
{
    int32_t h = 0;
    SysWindow_GetClientSize(nullptr, &h);
    return h;
}

int32_t Window_GetX()
{
    int32_t x = 0;
    SysWindow_GetPosition(&x, nullptr);
    return x;
}

int32_t Window_GetY()
{
    int32_t y = 0;
    SysWindow_GetPosition(nullptr, &y);
    return y;
}

bool Window_GetFullscreen() { return g_SharedRunnerBlock.fullscreenWanted != 0; }
bool Window_GetShowBorder() { return !g_WindowState.borderless; }
int32_t Window_GetCursor() { return g_WindowState.cursorKind; }
const char* Window_GetCaption() { return g_WindowState.captionSet ? g_WindowState.caption.c_str() : nullptr; }
uint32_t Window_GetColour() { return g_GameOptions.windowColour & 0x00FFFFFFu; }
bool Window_GetMouseLocked() { return g_WindowState.mouseLocked; }
int32_t Window_GetMouseX() { return IO_Frame().deviceX[0]; }
int32_t Window_GetMouseY() { return IO_Frame().deviceY[0]; }
int32_t Window_GetMouseDeltaX() { return IO_Frame().mouseDeltaX; }
int32_t Window_GetMouseDeltaY() { return IO_Frame().mouseDeltaY; }
int32_t Window_GetWindowedWidth() { return g_Render.display.windowedWidth; }
int32_t Window_GetWindowedHeight() { return g_Render.display.windowedHeight; }
bool Window_HasFocus() { return SysWindow_HasFocus(); }

void Window_SetCaption(const char* text)
{
    g_WindowState.caption = text ? text : "";
    g_WindowState.captionSet = true;
    // The window takes UTF-8 text only when it is well-formed (an X server
    // keeps the caption before it otherwise): each malformed sequence is
    // shown as U+FFFD, as a conversion to the system's text leaves it.
    SysWindow_SetTitle(SysWindow_WellFormedUtf8(g_WindowState.caption.c_str()).c_str());
    // show_message's box is titled with it, as the window shows it: a title
    // past what the window system takes would keep the box from showing.
    Common_SetWindowCaption(SysWindow_GetTitle());
}

void Window_SetColour(uint32_t colour) { g_GameOptions.windowColour = colour | 0xFF000000u; }

void Window_SetFullscreen(bool on)
{
    if (on == Window_GetFullscreen())
        return;
    g_SharedRunnerBlock.fullscreenWanted = on ? 1 : 0;
    DisplayChangeCountdown = kWindowResetFrames;
}

void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // Every frame is drawn into a texture of the client size: a side no
    // texture can have would leave nothing drawn (and each frame refused).
    width = std::min(width, g_Render.textures.sizeLimit);
    height = std::min(height, g_Render.textures.sizeLimit);
    g_WindowState.pendingWidth = width;
    g_WindowState.pendingHeight = height;
    int32_t cw = 0, ch = 0;
    SysWindow_GetClientSize(&cw, &ch);
    if (cw == width && ch == height)
        return;
    if (WindowIsFullscreen())
        return;  // remembered for the return to the window
    if (DisplayChangeCountdown <= kWindowResetFrames && DisplayChangeCountdown != 1)
        DisplayChangeCountdown = kWindowResetFrames;
    Window_UpdateSize();
}

void Window_SetPosition(int32_t x, int32_t y)
{
    // A window only asked to go full screen is still a window, in the place
    // asked for when full screen is taken back before it comes.
    if (SysWindow_IsFullscreen())
        return;
    // Window positions here are those of the client area. The window layer's
    // centring value is a position like any other when a script asks for it.
    if (x == SYSWINDOW_CENTRED) ++x;
    if (y == SYSWINDOW_CENTRED) ++y;
    SysWindow_SetPosition(x, y);
    // A change of size alone centres the window when it is applied: a place
    // asked for while one is pending is the window's after it.
    if (DisplayChangeCountdown > 0)
        g_Render.display.keepWindowPosition = true;
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // The place given with the size, as when asked for after it.
    if (!SysWindow_IsFullscreen() && DisplayChangeCountdown > 0)
        g_Render.display.keepWindowPosition = true;
}

void Window_Center()
{
    if (SysWindow_IsFullscreen())
        return;
    int32_t dw = 0, dh = 0;
    Window_GetDisplaySize(&dw, &dh);
    int32_t cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
    SysWindow_GetClientSize(&cw, &ch);
    SysWindow_GetBorders(&top, &left, &bottom, &right);
    const int32_t outerW = cw + left + right, outerH = ch + top + bottom;
    SysWindow_SetPosition((dw - outerW) / 2 + left, (dh - outerH) / 2 + top);
}

void Window_GetDisplaySize(int32_t* width, int32_t* height)
{
    *width = Display_GetWidth();
    *height = Display_GetHeight();
    if (*width <= 0 || *height <= 0)
        Display_GetMonitorRect(width, height);
}

void Window_SetShowBorder(bool show)
{
    const bool borderless = !show;
    if (borderless == g_WindowState.borderless)
        return;
    g_WindowState.borderless = borderless;
    // A window in full screen takes its frame when it leaves. One only asked
    // to go there is still framed as a window: full screen may be taken back
    // before it comes, and no leaving would then give the frame asked for.
    if (SysWindow_IsFullscreen())
        return;
    // The client area keeps its place and size; the frame grows or goes around it.
    int32_t x = 0, y = 0;
    SysWindow_GetPosition(&x, &y);
    SysWindow_SetBordered(show);
    SysWindow_SetPosition(x, y);
    DisplayChangeCountdown = kWindowResetFrames;
}

void Window_SetMinWidth(int32_t value)
{
    g_SharedRunnerBlock.minTrackWidth = value;
    Window_ApplyTrackingLimits();
}

void Window_SetMaxWidth(int32_t value)
{
    g_SharedRunnerBlock.maxTrackWidth = value;
    Window_ApplyTrackingLimits();
}

void Window_SetMinHeight(int32_t value)
{
    g_SharedRunnerBlock.minTrackHeight = value;
    Window_ApplyTrackingLimits();
}

void Window_SetMaxHeight(int32_t value)
{
    g_SharedRunnerBlock.maxTrackHeight = value;
    Window_ApplyTrackingLimits();
}

void Window_StepDisplayChange()
{
    if (DisplayChangeCountdown > 1) {
        Window_UpdateSize();
        --DisplayChangeCountdown;
    } else if (DisplayChangeCountdown == 1) {
        // Over before it is applied: the change's own moves (the window put
        // back on a monitor) are no request for a change to come.
        DisplayChangeCountdown = 0;
        // Without a device (a headless run) there is no display to change.
        if (g_Render.device.gpu)
            Graphics_ApplyDisplayChange();
    }
}

void Window_ApplyTrackingLimits()
{
    const SharedRunnerBlock& b = g_SharedRunnerBlock;
    // A minimum makes the window at least that size: held, as sizes asked
    // for are, within what the frame's texture can have.
    const int32_t largest = g_Render.textures.sizeLimit;
    SysWindow_SetMinMaxSize(std::min(b.minTrackWidth, largest), std::min(b.minTrackHeight, largest), b.maxTrackWidth,
                            b.maxTrackHeight);
}

int32_t Window_CursorSlot(int32_t kind)
{
    switch (kind) {
    case 0: case -2: return 0;
    case -1: case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12: case -21: return 10;
    case -13: case -14: case -15: case -16: case -17: case -18: return 11;
    case -19: return 12;
    case -22: return 14;
    default: return -1;
    }
}

void Window_SetCursor(int32_t kind)
{
    g_WindowState.cursorKind = kind;
    Window_ApplyCursor();
}

void Window_SetMouseLocked(bool locked)
{
    if (locked == g_WindowState.mouseLocked)
        return;
    IO_SetMouseLock(locked, 10);
    g_WindowState.mouseLocked = locked;
    Window_ApplyCursor();
}

void Window_SetMousePosition(int32_t x, int32_t y)
{
    if (!g_SharedRunnerBlock.focus)
        return;
    // Held so that the window's place plus it stays on the desktop, as
    // Display_SetMouse holds a desktop place: past the 16 bits an X server
    // keeps it in, it would wrap round to the other side. A place inside the
    // client area (the locked mouse's centre, every step) needs no hold.
    const bool inside =
        x >= 0 && y >= 0 && x < g_SharedRunnerBlock.clientWidth && y < g_SharedRunnerBlock.clientHeight;
    SysRect desktop;
    if (!inside && Display_GetDesktopRect(&desktop)) {
        int32_t left = 0, top = 0;
        SysWindow_GetPosition(&left, &top);
        x = int32_t(std::clamp<int64_t>(x, int64_t(desktop.left) - left, int64_t(desktop.right) - 1 - left));
        y = int32_t(std::clamp<int64_t>(y, int64_t(desktop.top) - top, int64_t(desktop.bottom) - 1 - top));
    }
    SysWindow_SetMousePosition(x, y);
}

void Window_KeepOnScreen()
{
    const int32_t x = Window_GetX(), y = Window_GetY();
    const int32_t w = g_SharedRunnerBlock.clientWidth, h = g_SharedRunnerBlock.clientHeight;
    std::vector<double> records;
    const int32_t count = Display_GetVisibleRects(x, y, double(x) + w, double(y) + h, records);
    if (count <= 0)
        return;
    if (Display_ChooseForRect(x, y, w, h, count, records.data(), false) >= 0)
        return;
    const int32_t nearest = Display_ChooseForRect(x, y, w, h, count, records.data(), true);
    if (nearest < 0)
        return;
    const double* r = &records[size_t(nearest) * 8 + 4];
    const int32_t L = int32_t(r[0]), T = int32_t(r[1]), R = int32_t(r[2]), B = int32_t(r[3]);
    // In 64 bits: a script may have put the window at the end of the int range.
    const int64_t nx = L > int64_t(x) + w ? L : (x > R ? int64_t(R) - w : x);
    const int64_t ny = T > int64_t(y) + h ? T : (y > B ? int64_t(B) - h : y);
    Window_SetPosition(int32_t(nx), int32_t(ny));
    Window_SetSize(w, h);
}

void Window_ResizeToClient()
{
    const WindowState& ws = g_WindowState;
    if (g_SharedRunnerBlock.fullscreenWanted || g_SharedRunnerBlock.fullscreenActive || ws.pendingWidth < 0 ||
        !SysWindow_Exists())
        return;
    int32_t x = 0, y = 0, takenW = 0, takenH = 0;
    SysWindow_GetPosition(&x, &y);
    // The top-left corner stays where it was; a window that has the size
    // already is not moved (a window manager bringing it back from the task
    // bar reports the places on its way, and it would stop at one of them).
    if (GR_Display_SetWindowClientSize(ws.pendingWidth, ws.pendingHeight, &takenW, &takenH))
        SysWindow_SetPosition(x, y);
    GR_SetDisplaySize(ws.pendingWidth, ws.pendingHeight);
}

void Window_UpdateSize()
{
    Window_ResizeToClient();
}
