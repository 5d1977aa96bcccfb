// What the SDL layer leaves out on X11: whether a window manager looks after
// the game window's screen, the desktop's logical DPI, moving the window
// without one, and the limits of the protocol (the longest property, the
// range of a window's place). Every function
// does nothing (false) for a window that is not on an X11 display.
#pragma once

#include <cstddef>

struct SDL_Window;

// True when the window is on an X11 screen that no window manager manages
// (nothing redirects the map and configure requests of the root window's
// children), so a full-screen request is answered by nobody.
bool SysX11_IsUnmanaged(SDL_Window* window);
// True when the window is on an X11 screen that a window manager manages.
bool SysX11_IsManaged(SDL_Window* window);

// The desktop's logical pixels per inch ("Xft.dpi" of the X server's
// resources, what desktops set for their scaling), 0 when none is set.
float SysX11_LogicalDpi(SDL_Window* window);
// The "Xft.dpi" value of a resource-manager text, 0 when it has none (or no
// positive number).
float SysX11_ParseXftDpi(const char* resources);

// The most bytes of 8-bit data one property change can carry to the window's
// X server (what a request the server takes can hold), 0 when the window is
// not on X11. Past it, the server refuses the request and Xlib's answer to
// that ends the process.
size_t SysX11_MaxPropertyBytes(SDL_Window* window);

// An X server keeps a window's place in 16 bits, and a place past them wraps
// round to the other side of the screen: the client area's place (x, y) is
// held where the window, frame and all, stays within them. Nothing changes
// for a window not on X11.
void SysX11_HoldPosition(SDL_Window* window, int* x, int* y);

// Moves and sizes the window on the X server itself and raises it; waits
// until the server has done it.
bool SysX11_PlaceWindow(SDL_Window* window, int x, int y, int width, int height);
