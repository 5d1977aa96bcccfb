// Runs a shell command line as a child process (programs the tests start:
// the runner, stand-in games) and collects its output with its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

struct ChildRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output;  // standard output and error, in order
};

// The command runs under the offscreen video and dummy sound drivers and is
// killed after a minute, so that a hang fails the test instead of stopping
// the suite. `prefix` goes before the program (a folder change, variables).
inline ChildRun RunChildProcess(const std::string& program, const std::string& arguments, const std::string& prefix = "")
{
    ChildRun r;
    const std::string command = prefix + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
                                program + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The path of the running test program, for tests that run it again as a
// child (under a capped address space, other variables, a namespace); "" when
// it cannot be read.
inline std::string TestSelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}
