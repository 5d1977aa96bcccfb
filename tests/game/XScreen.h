// An X server of a chosen screen size for tests that look at the game as a
// player sees it: Xvfb started on a free display, optionally a window manager
// (openbox) on it, the screen read back with xwd, and top-level windows found
// by their caption with xwininfo. The servers and clients are Debian's
// (scripts/setup installs them); XScreen_Missing names the first one that is
// not installed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The first of the X programs these tests need that is not on the PATH, or "".
std::string XScreen_Missing();

// A child process: the program (looked up on the PATH), its arguments, the
// environment of this process less `unset` and with `set` ("NAME=value")
// added, its output appended to `log` ("" for /dev/null), started in `folder`
// ("" for this process's folder).
struct XScreenProgram {
    std::vector<std::string> argv;
    std::vector<std::string> set, unset;
    std::string log, folder;
};
pid_t XScreen_Spawn(const XScreenProgram& program);
// Waits for the process at most `seconds`; its exit status, -1 when it was
// ended by a signal, -2 when it is still running.
int XScreen_Wait(pid_t pid, double seconds);
// Asks the process to end (SIGTERM), waits at most `seconds`, then kills it.
int XScreen_Stop(pid_t pid, double seconds);

struct XScreenImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, rows from the top
    uint32_t At(int32_t x, int32_t y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

struct XScreenWindow {
    int32_t x = 0, y = 0, width = 0, height = 0;  // the client area on the screen
};

class XScreen {
public:
    XScreen() = default;
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // Starts the server with one screen of the size (24-bit colour, black
    // root) and, when asked, the window manager, and waits until both serve.
    bool Start(int32_t width, int32_t height, bool windowManager, std::string* why);
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_display; }
    // The whole screen as the server shows it.
    bool Read(XScreenImage* out) const;
    // The top-level client window whose caption (WM_NAME) is `caption`.
    bool FindWindow(const std::string& caption, XScreenWindow* out) const;

private:
    pid_t m_server = -1, m_manager = -1;
    std::string m_display;
};
