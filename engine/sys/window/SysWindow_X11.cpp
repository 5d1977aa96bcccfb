// X11 specifics of the game window (see SysWindow_X11.h).
#include "sys/window/SysWindow_X11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool X11Window(SDL_Window* window, Display** display, Window* xwindow)
{
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        SDL_ClearError();
        return false;
    }
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr && *xwindow != 0;
}

// 1 managed, 0 unmanaged, -1 not on X11.
int X11Managed(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return -1;
    XWindowAttributes own, root;
    if (!XGetWindowAttributes(display, xwindow, &own) || !XGetWindowAttributes(display, own.root, &root)) return -1;
    // A window manager is the one client that selects substructure redirection on the root.
    return (root.all_event_masks & SubstructureRedirectMask) != 0 ? 1 : 0;
}

}  // namespace

float SysX11_ParseXftDpi(const char* resources)
{
    static const char kKey[] = "Xft.dpi:";
    for (const char* line = resources; line && *line;) {
        if (strncmp(line, kKey, sizeof kKey - 1) == 0) {
            const double dpi = strtod(line + sizeof kKey - 1, nullptr);
            return dpi > 0 && dpi < 100000 ? static_cast<float>(dpi) : 0.0f;
        }
        line = strchr(line, '\n');
        if (line) ++line;
    }
    return 0.0f;
}

float SysX11_LogicalDpi(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return 0.0f;
    return SysX11_ParseXftDpi(XResourceManagerString(display));
}

bool SysX11_IsUnmanaged(SDL_Window* window) { return X11Managed(window) == 0; }
bool SysX11_IsManaged(SDL_Window* window) { return X11Managed(window) == 1; }

size_t SysX11_MaxPropertyBytes(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return 0;
    // In 4-byte units, the header included: the long form of a property
    // change (with the length of a big request) has 7 of them.
    constexpr long kChangePropertyHeaderUnits = 7;
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    return units > kChangePropertyHeaderUnits ? static_cast<size_t>(units - kChangePropertyHeaderUnits) * 4 : 0;
}

void SysX11_HoldPosition(SDL_Window* window, int* x, int* y)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return;
    // The frame stands ahead of the client area: the window is moved to the
    // client's place less the frame's left and top.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = 0;
    const auto hold = [](int v, int frame) {
        const long lowest = long(INT16_MIN) + frame, highest = long(INT16_MAX) + frame;
        return int(v < lowest ? lowest : (v > highest ? highest : v));
    };
    *x = hold(*x, left);
    *y = hold(*y, top);
}

bool SysX11_PlaceWindow(SDL_Window* window, int x, int y, int width, int height)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow) || width <= 0 || height <= 0) return false;
    XMoveResizeWindow(display, xwindow, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XRaiseWindow(display, xwindow);
    XSync(display, False);
    return true;
}
