// The game window on SDL2: one top-level window with an optional OpenGL 3.3
// core context, its cursor, focus and size, the monitors and their display
// modes, and the message queue that turns SDL events into window messages.
// SDL stands in for Win32 window management, the clipboard, the display
// devices, the key, character, button, wheel and move messages, key-state
// queries, synthetic key events and mouse capture.
// Everything here runs on the thread that started the video system (SDL
// requires events to be pumped there); only SysWindow_PostMessage may be called
// from any thread.
// Stands in for the Win32 window class, window procedure, cursors and message
// queue: SDL windows and events, turned into the same WM_* messages. There is
// no desktop "WorkerW" parent, low-level mouse hook or thread-message forwarding.
#pragma once

#include <cstdint>
#include <string>

#include "sys/window/WindowMessages.h"

struct SDL_Window;

struct SysRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SysDisplayMode {
    int32_t width = 0, height = 0, refreshRate = 0, bitsPerPixel = 0;
};

// Position value that centres the window on the primary monitor.
constexpr int32_t SYSWINDOW_CENTRED = INT32_MIN;

struct SysWindowDesc {
    const char* title = "";
    int32_t x = SYSWINDOW_CENTRED, y = SYSWINDOW_CENTRED;
    int32_t width = 640, height = 480;
    bool fullscreen = false;   // desktop full screen
    bool borderless = false;
    bool resizable = false;
    bool hidden = true;        // shown later (the first present shows the window)
    bool openGL = true;        // create and make current an OpenGL 3.3 core context
};

// Video start-up and shut-down; the starting thread becomes the pump thread.
bool SysWindow_InitVideo();
void SysWindow_QuitVideo();
bool SysWindow_IsPumpThread();
// Whether the video system shows on a screen: false when SDL fell back to its
// off-screen or dummy driver because no display could be opened (a driver the
// user chose with SDL_VIDEODRIVER counts as wanted).
bool SysWindow_DisplayOpened();

// The one game window. Create fails (false, reason logged) when the video
// system cannot start, the window cannot be made or a wanted GL context fails.
bool SysWindow_Create(const SysWindowDesc& desc);
void SysWindow_Destroy();
bool SysWindow_Exists();
SDL_Window* SysWindow_Handle();

// The title the window shows: a very long one is cut short.
void SysWindow_SetTitle(const char* utf8);
// A title as a window of the system can be given it (the dialogs' too): one
// past what the window system takes is cut short, before a character.
std::string SysWindow_ShownTitle(const char* utf8);
// Text as the system's conversion to UTF-16 and back leaves it: each
// malformed UTF-8 sequence becomes one U+FFFD (for texts handed to other
// programs, which refuse malformed ones).
std::string SysWindow_WellFormedUtf8(const char* text);
const char* SysWindow_GetTitle();
void SysWindow_SetClientSize(int32_t width, int32_t height);
void SysWindow_GetClientSize(int32_t* width, int32_t* height);
void SysWindow_SetPosition(int32_t x, int32_t y);
void SysWindow_GetPosition(int32_t* x, int32_t* y);
// Outer size minus client size (title bar and frame); 0s when unknown.
void SysWindow_GetBorders(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right);
// Centres the window with its frame on its monitor. A window manager tells the
// frame only after it has framed the window (a new window, one just out of full
// screen): until then a decorated window is taken to have frameAllowance
// pixels of title bar and frame in height, so that none of it leaves the screen.
void SysWindow_Centre(int32_t frameAllowance);
// Desktop full screen; on an X11 screen without a window manager the window
// is moved over its monitor itself.
bool SysWindow_SetFullscreen(bool on);
bool SysWindow_IsFullscreen();
// Under a window manager, returns once the manager has framed the window
// anew (a quarter second at most), so that a place set next keeps the client
// area where it is asked for.
void SysWindow_SetBordered(bool bordered);
void SysWindow_SetResizable(bool resizable);
void SysWindow_SetMinMaxSize(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
void SysWindow_Show();
void SysWindow_Hide();
void SysWindow_Raise();
void SysWindow_Restore();
bool SysWindow_IsMinimized();
bool SysWindow_HasFocus();

// Cursor kinds in the order of the window's cursor table: 0 arrow, 1 none,
// 2 cross, 3 I-beam, 4 size NE-SW, 5 size N-S, 6 size NW-SE, 7 size W-E,
// 8 up arrow, 9 wait, 10 hand, 11 no, 12 app-starting, 13 help, 14 size-all,
// 15 none; -1 none. Kinds without an SDL cursor show the arrow.
constexpr int32_t SYSCURSOR_COUNT = 16;
void SysWindow_SetCursor(int32_t kind);
void SysWindow_CaptureMouse(bool capture);
void SysWindow_GetMousePosition(int32_t* x, int32_t* y);
// The cursor on the desktop (not relative to the window); 0s without video.
void SysWindow_GetDesktopMousePosition(int32_t* x, int32_t* y);
void SysWindow_SetDesktopMousePosition(int32_t x, int32_t y);
// Moves the pointer to a window-client position.
void SysWindow_SetMousePosition(int32_t x, int32_t y);
bool SysWindow_IsShown();

// The system clipboard's text as UTF-8. Get returns the empty string when it
// holds no text (or no video system runs); setting the empty string empties it.
// Text goes both ways as well-formed UTF-8: a malformed sequence becomes U+FFFD.
// A text longer than the window system takes is refused (false, logged), and
// the clipboard keeps what it held.
bool SysWindow_HasClipboardText();
std::string SysWindow_GetClipboardText();
bool SysWindow_SetClipboardText(const char* utf8);

// Key state by virtual-key code as the queued key events leave it (synthetic
// events included); the side keys (VK_LSHIFT ... VK_RMENU) are told apart, and
// VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1 and VK_XBUTTON2 read the mouse.
bool SysWindow_IsVirtualKeyDown(uint32_t vk);
// Queues a synthetic key event for the key (false when it has no SDL key).
bool SysWindow_PushKeyEvent(uint32_t vk, bool down);
bool SysWindow_GetNumLock();
// Changes only SDL's modifier state: the keyboard's own light is not touched.
void SysWindow_SetNumLock(bool on);

// OpenGL context of the window (null when the window was made without GL).
void* SysWindow_GetGLContext();
bool SysWindow_MakeGLCurrent();
void SysWindow_SwapGL();
// Whether the system showed part of the window anew (uncovered it, say) since
// the last call: its pixels must be presented again.
bool SysWindow_TakeExposed();
// Vertical blanks per swap of the window's context (0: swap at once); false when
// the driver cannot pace swaps.
bool SysWindow_SetSwapInterval(int32_t interval);
// Size in pixels of what the window's context draws into (0s without a window).
void SysWindow_GetDrawableSize(int32_t* width, int32_t* height);
// The desktop's logical pixels per inch for the game window (its scaling as
// the desktop sets it), 0 when the window or the desktop tells none.
float SysWindow_LogicalDpi();
void* SysWindow_GLGetProcAddress(const char* name);

// Monitors in SDL's display order; index 0 is the primary one.
int32_t SysWindow_GetMonitorCount();
bool SysWindow_GetMonitorRect(int32_t monitor, SysRect* out);
bool SysWindow_GetMonitorWorkRect(int32_t monitor, SysRect* out);
int32_t SysWindow_GetWindowMonitor();  // monitor holding the window, 0 without one
int32_t SysWindow_GetDisplayModeCount(int32_t monitor);
bool SysWindow_GetDisplayMode(int32_t monitor, int32_t index, SysDisplayMode* out);
bool SysWindow_GetCurrentDisplayMode(int32_t monitor, SysDisplayMode* out);
bool SysWindow_GetDesktopDisplayMode(int32_t monitor, SysDisplayMode* out);

// Message queue. Post adds a message (thread-safe). Peek takes the next one:
// posted messages first, then the messages made from pending SDL events; false
// when there is none or the caller is not the pump thread.
void SysWindow_PostMessage(bool toWindow, uint32_t message, uint64_t wParam, int64_t lParam);
bool SysWindow_PeekMessage(SysMessage* out);
// Drops every queued message (a new window starts with an empty queue) and
// forgets the keys held.
void SysWindow_ClearMessages();
