// Runs a shell command line as a child process (programs the tests start:
// the runner, stand-in games) and collects its output with its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Whether this machine lets a test make network and mount namespaces.
inline bool CanMakeNamespaces()
{
    return system("unshare -mn sh -c 'mount --make-rprivate /' >/dev/null 2>&1") == 0;
}

// Runs the test `filter` of this program again, with `variable`=1 set, in a
// network and mount namespace of its own whose /etc/resolv.conf names only a
// resolver on its loopback that the lookup keeps asking for minutes (the child
// opens it, or nothing answers). `folder` holds the resolver file.
inline ChildRun RunWithSilentResolver(const std::string& folder, const char* variable, const std::string& filter)
{
    const std::string resolv = folder + "/resolv.conf";
    std::ofstream(resolv) << "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
    const std::string inner =
        std::string(variable) + "=1 ASAN_OPTIONS=detect_leaks=0 " + TestSelfPath() + " --gtest_filter=" + filter;
    const std::string script = "mount --make-rprivate / && mount --bind '" + resolv + "' /etc/resolv.conf && " + inner;
    // The child is killed after a minute: a process still waiting then fails.
    return RunChildProcess("unshare", "-mn sh -c \"" + script + "\"");
}
