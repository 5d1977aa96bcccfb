// An X server for screen tests (see XScreen.h).
#include "XScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Runs X command-line programs as child processes and turns what they print into data for tests.
// XScreen_Start does the forking for all of them; XScreen_Output adds a pipe, a deadline and the
// wait for the exit status, and XScreen::Read and FindWindow parse the text or bytes it collected.
// XScreen::Start has to succeed before those two, because it sets the m_display they pass on. It
// also stores the process ids that the destructor stops.
extern char** environ;

namespace {

using XScreenClock = std::chrono::steady_clock;

// A name with a slash is tested as it stands and not searched for. Otherwise the PATH folders are
// tried in order, then the two fixed ones, so a missing PATH still finds installed programs.
std::string XScreen_OnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = getenv("PATH");
    std::string folders = std::string(path ? path : "") + ":/usr/bin:/usr/local/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        // An empty PATH entry is skipped; it would otherwise give "/name" in the root folder.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Starts the program with its output on `out` (-1: the log) and, when
// `passFd` is not -1, that descriptor as the child's descriptor 3.
pid_t XScreen_Start(const XScreenProgram& program, int out, int passFd)
{
    if (program.argv.empty()) return -1;
    const std::string path = XScreen_OnPath(program.argv[0]);
    if (path.empty()) return -1;
    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        // The "=" belongs to the comparison: unsetting "DISPLAY" must leave a variable such as
        // "DISPLAY_MODE=1" alone.
        for (const std::string& name : program.unset) keep = keep && entry.compare(0, name.size() + 1, name + "=") != 0;
        // An inherited variable that `set` replaces is dropped, so the child does not get two
        // entries of one name. For "DISPLAY=:5" the compared prefix is the 8 characters
        // "DISPLAY=".
        for (const std::string& set : program.set)
            keep = keep && entry.compare(0, set.find('=') + 1, set.substr(0, set.find('=') + 1)) != 0;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), program.set.begin(), program.set.end());
    // These arrays only point into program.argv and env, so env must be complete by now: a later
    // push_back could move its strings.
    std::vector<char*> argv, envp;
    for (const std::string& a : program.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* log = program.log.empty() ? "/dev/null" : program.log.c_str();

    const pid_t pid = fork();
    // The parent leaves here with the child's id, or -1 when fork failed. The child below must
    // leave by execve or _exit, never by return, or a second copy of the test program would run
    // on.
    if (pid != 0) return pid;
    if (!program.folder.empty() && chdir(program.folder.c_str()) != 0) _exit(126);
    const int logFd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (logFd < 0) _exit(126);
    // The copy dup2 makes does not carry close-on-exec, so a pipe end opened with O_CLOEXEC
    // survives as descriptor 1 while the original closes at execve.
    dup2(out >= 0 ? out : logFd, 1);
    dup2(logFd, 2);
    if (passFd >= 0) {
        // dup2 of a descriptor onto itself changes nothing and would leave close-on-exec set, so
        // the flag is cleared directly.
        if (passFd == 3) fcntl(3, F_SETFD, 0);
        else dup2(passFd, 3);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

// Runs the program to its end (at most `seconds`) and returns what it wrote.
bool XScreen_Output(const XScreenProgram& program, std::string* out, double seconds)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t pid = XScreen_Start(program, fds[1], -1);
    // The parent must close its write end, or read would not report end of file after the child
    // exits and the loop would run to its deadline.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    out->clear();
    const auto deadline = XScreenClock::now() + std::chrono::duration<double>(seconds);
    char buffer[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms limit lets the deadline be checked even while the program writes nothing.
        if (poll(&p, 1, 100) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            out->append(buffer, size_t(n));
        }
        if (XScreenClock::now() > deadline) break;
    }
    close(fds[0]);
    // Its output ends a little before the program does.
    const double left = std::chrono::duration<double>(deadline - XScreenClock::now()).count();
    // At least one second is allowed for the exit: with 0.2 s left of the deadline, the wait is
    // still 1.0 s.
    const int status = XScreen_Wait(pid, std::max(left, 1.0));
    return (status == -2 ? XScreen_Stop(pid, 1.0) : status) == 0;
}

// Needs four bytes from `at` on; XScreen_ParseDump's check for 100 bytes covers its 25 words.
uint32_t XScreen_Big32(const std::string& s, size_t at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(s.data() + at);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Moves the masked channel down to bit 0 and scales it to 0..255. Pixel 0x8000 with mask 0xF800
// becomes 16 of 31, and 16 * 255 / 31 gives 131.
uint32_t XScreen_Channel(uint32_t pixel, uint32_t mask)
{
    // Without this test a zero mask would keep the loop below running forever.
    if (!mask) return 0;
    uint32_t v = pixel & mask;
    while (!(mask & 1)) {
        mask >>= 1;
        v >>= 1;
    }
    return mask == 0xFF ? v : v * 255 / mask;
}

// An xwd dump: the 100-byte header of big-endian words, the window name, the
// colour map (12 bytes an entry), then the rows of a true-colour Z pixmap.
bool XScreen_ParseDump(const std::string& dump, XScreenImage* out)
{
    if (dump.size() < 100) return false;
    uint32_t h[25];
    for (size_t i = 0; i < 25; ++i) h[i] = XScreen_Big32(dump, 4 * i);
    const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13];
    const uint32_t red = h[14], green = h[15], blue = h[16], colours = h[19];
    // Accepts only Z pixmaps of TrueColor (4) or DirectColor (5) visuals. The size limit also
    // keeps width * step small enough for 32 bits.
    if (version != 7 || format != 2 || (visualClass != 4 && visualClass != 5) ||
        (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    // Summed in 64 bits so that large header words cannot wrap past the size check.
    const uint64_t start = uint64_t(headerSize) + uint64_t(colours) * 12;
    const uint32_t step = bitsPerPixel / 8;
    // A row may be longer than its pixels because of padding, but not shorter. `out` is untouched
    // until this check has passed.
    if (bytesPerLine < width * step || start + uint64_t(bytesPerLine) * height > dump.size()) return false;
    out->width = int32_t(width);
    out->height = int32_t(height);
    out->rgb.assign(size_t(width) * height, 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(dump.data() + start);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = bytes + size_t(y) * bytesPerLine + size_t(x) * step;
            uint32_t v = 0;
            // Byte order 0 means least significant byte first: bytes 11 22 33 give 0x332211, in
            // the other order 0x112233.
            for (uint32_t i = 0; i < step; ++i) v |= uint32_t(p[byteOrder == 0 ? i : step - 1 - i]) << (8 * i);
            out->rgb[size_t(y) * width + x] =
                XScreen_Channel(v, red) << 16 | XScreen_Channel(v, green) << 8 | XScreen_Channel(v, blue);
        }
    return true;
}

}  // namespace

std::string XScreen_Missing()
{
    for (const char* program : {"Xvfb", "openbox", "xwd", "xwininfo", "xprop", "xmessage"})
        if (XScreen_OnPath(program).empty()) return program;
    return "";
}

pid_t XScreen_Spawn(const XScreenProgram& program) { return XScreen_Start(program, -1, -1); }

// Polls every 20 ms because waitpid has no time limit of its own. A result other than -2 means
// there is nothing left to wait for: a second call for the same child returns -1.
int XScreen_Wait(pid_t pid, double seconds)
{
    const auto deadline = XScreenClock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (XScreenClock::now() > deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int XScreen_Stop(pid_t pid, double seconds)
{
    // kill treats -1 as every process it may signal, and -1 is both the members' initial value and
    // the result of a failed start.
    if (pid <= 0) return -1;
    // A program that has already ended keeps its own status, and no signal goes to an id that was
    // already waited for.
    int status = XScreen_Wait(pid, 0);
    if (status != -2) return status;
    kill(pid, SIGTERM);
    status = XScreen_Wait(pid, seconds);
    if (status != -2) return status;
    kill(pid, SIGKILL);
    return XScreen_Wait(pid, 10.0) == -2 ? -2 : -1;
}

XScreen::~XScreen()
{
    // The manager is a client of the server, so it is stopped while its display still exists.
    XScreen_Stop(m_manager, 5.0);
    XScreen_Stop(m_server, 5.0);
}

bool XScreen::Start(int32_t width, int32_t height, bool windowManager, std::string* why)
{
    // The server picks a free display and writes its number on descriptor 3 once it serves.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    XScreenProgram server;
    server.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                   "-nolisten", "tcp", "-br", "-noreset"};
    m_server = XScreen_Start(server, -1, fds[1]);
    close(fds[1]);
    std::string number;
    const auto deadline = XScreenClock::now() + std::chrono::seconds(30);
    // The newline marks the number as complete; without it "1" could be the first half of "12". A
    // failed start skips the loop and is reported below.
    while (m_server > 0 && number.find('\n') == std::string::npos && XScreenClock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 100) > 0 && read(fds[0], &c, 1) != 1) break;
        // c is still 0 when poll timed out, so nothing is added.
        if (c) number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        *why = "Xvfb did not start";
        return false;
    }
    m_display = ":" + std::to_string(atoi(number.c_str()));
    if (!windowManager) return true;

    XScreenProgram manager;
    manager.argv = {"openbox", "--sm-disable"};
    manager.set = {"DISPLAY=" + m_display};
    m_manager = XScreen_Spawn(manager);
    // Running once it announces itself on the root window.
    XScreenProgram query;
    query.argv = {"xprop", "-display", m_display, "-root", "_NET_SUPPORTING_WM_CHECK"};
    const auto managerDeadline = XScreenClock::now() + std::chrono::seconds(30);
    std::string answer;
    while (XScreenClock::now() < managerDeadline) {
        // The text is checked as well as the exit status, since the property may not be set yet.
        if (XScreen_Output(query, &answer, 10.0) && answer.find("window id") != std::string::npos) return true;
        // Anything but -2 means the manager has ended, so waiting longer is pointless.
        if (XScreen_Wait(m_manager, 0) != -2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *why = "openbox did not start";
    return false;
}

bool XScreen::Read(XScreenImage* out) const
{
    XScreenProgram dump;
    dump.argv = {"xwd", "-display", m_display, "-root", "-silent"};
    std::string bytes;
    return XScreen_Output(dump, &bytes, 30.0) && XScreen_ParseDump(bytes, out);
}

bool XScreen::FindWindow(const std::string& caption, XScreenWindow* out) const
{
    XScreenProgram tree;
    tree.argv = {"xwininfo", "-display", m_display, "-root", "-tree"};
    std::string text;
    if (!XScreen_Output(tree, &text, 10.0)) return false;
    // A line: 0x400006 "caption": ("res" "class")  WxH+x+y  +X+Y (X, Y on the screen).
    const std::string named = "\"" + caption + "\": (";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The size and position follow the last parenthesis, so digits or parentheses in the
        // caption do not disturb the scan.
        const size_t close = line.rfind(')');
        // The quotes make the whole caption match: "Game" does not find "Game 2".
        if (line.find(named) == std::string::npos || close == std::string::npos) continue;
        int w = 0, h = 0, x = 0, y = 0, sx = 0, sy = 0;
        // %d takes the sign along: "640x480+0+0  +100+50" gives size 640 by 480 and screen
        // position 100, 50. The first pair, x and y, is read only to get past it.
        if (sscanf(line.c_str() + close + 1, " %dx%d%d%d %d%d", &w, &h, &x, &y, &sx, &sy) != 6) continue;
        *out = XScreenWindow{sx, sy, w, h};
        return true;
    }
    return false;
}
