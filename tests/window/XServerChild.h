// Window checks on a real X server. What the offscreen video driver cannot
// show (the pointer, the clipboard, window frames and places) is checked by
// running this test program again as a child on its own 640 x 480 Xvfb screen
// with SDL's X11 driver: the child's tests are disabled ones, run only there,
// and their fixture skips unless the child's variable is set.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

// The child's screen.
constexpr int32_t kXServerChildScreenW = 640, kXServerChildScreenH = 480;

// The program's path on the PATH (or in /usr/bin), "" when it is not there.
inline std::string XServerChild_OnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string rest = std::string(path ? path : "") + ":/usr/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

// Starts a program with this environment less `unset` plus `set`; its output
// (both streams) goes to `out` when >= 0, else to /dev/null; `keepFd` stays open.
inline pid_t XServerChild_Spawn(const std::vector<std::string>& args, const std::vector<std::string>& set,
                                const std::vector<std::string>& unset, int out, int keepFd)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const std::string& name : unset) keep = keep && entry.compare(0, name.size() + 1, name + "=") != 0;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(out >= 0 ? out : null, 2);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// What the fd gives until it closes (or a whole line came, when asked) or
// `ms` pass.
inline std::string XServerChild_Read(int fd, int ms, bool oneLine)
{
    std::string text;
    char buffer[4096];
    for (int waited = 0; waited < ms; waited += 50) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (oneLine && text.find('\n') != std::string::npos) break;
    }
    return text;
}

// Runs the tests of `filter` (disabled ones too) in this program again, with
// `childVar` set, on a new Xvfb screen (with openbox on it when asked); the
// child's wait status and output. Xvfb must be installed, and openbox when
// asked for.
inline void XServerChild_Run(const std::string& filter, const char* childVar, bool windowManager, int* status,
                             std::string* output)
{
    *status = -1;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int displayPipe[2], outPipe[2];
    ASSERT_EQ(pipe2(displayPipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    const std::string screen =
        std::to_string(kXServerChildScreenW) + "x" + std::to_string(kXServerChildScreenH) + "x24";
    const pid_t xvfb = XServerChild_Spawn({XServerChild_OnPath("Xvfb"), "-displayfd", std::to_string(displayPipe[1]),
                                           "-screen", "0", screen, "-nolisten", "tcp"},
                                          {}, {}, -1, displayPipe[1]);
    close(displayPipe[1]);
    ASSERT_GT(xvfb, 0);
    const std::string number = XServerChild_Read(displayPipe[0], 10000, true);
    close(displayPipe[0]);
    const std::string display = ":" + number.substr(0, number.find('\n'));
    if (display.size() <= 1) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        FAIL() << "Xvfb gave no display";
    }
    pid_t manager = -1;
    if (windowManager)
        manager = XServerChild_Spawn({XServerChild_OnPath("openbox")}, {"DISPLAY=" + display}, {"DISPLAY"}, -1, -1);

    const pid_t child =
        XServerChild_Spawn({self, "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"},
                           {std::string(childVar) + "=1", "SDL_VIDEODRIVER=x11", "DISPLAY=" + display},
                           {childVar, "SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "GTEST_OUTPUT"}, outPipe[1], -1);
    close(outPipe[1]);
    *output = XServerChild_Read(outPipe[0], 120000, false);
    close(outPipe[0]);
    // A child still running when its output stopped coming is stuck: ended.
    pid_t ended = 0;
    for (int32_t i = 0; i < 100 && ended == 0; ++i) {
        ended = waitpid(child, status, WNOHANG);
        if (ended == 0) usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, status, 0);
    }
    if (manager > 0) {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}
