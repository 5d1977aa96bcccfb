// The socket layer's process-wide parts: the set of link-local interfaces,
// read again after each change notice of the route socket, and the error
// lines. The interface tests run in a child process with a network namespace
// of its own, whose addresses the test may change without touching the
// machine's; where no namespace can be made they are skipped.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <functional>
#include <string>

#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Runs body in a forked child (single-threaded, so it may enter namespaces of
// its own) and hands back its answer: "" passed, "skip: ..." or a failure.
std::string IfaceRunInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string answer = body();
        const ssize_t written = write(fds[1], answer.data(), answer.size());
        _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string answer;
    char chunk[512];
    for (ssize_t r; (r = read(fds[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(r));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return answer + " (the child did not end normally)";
    return answer;
}

void IfaceExpectPassed(const std::string& answer)
{
    if (answer.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer.substr(6);
    EXPECT_EQ(answer, "");
}

// The kernel's request for an IPv6 address of an interface (in6_ifreq).
struct IfaceAddressRequest {
    in6_addr address;
    uint32_t prefixLength;
    int interfaceIndex;
};

bool IfaceSetUp(const char* name)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq r{};
    snprintf(r.ifr_name, sizeof r.ifr_name, "%s", name);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &r) == 0;
    r.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &r) == 0;
    close(fd);
    return ok;
}

bool IfaceChangeAddress(unsigned long request, const char* text, uint32_t index)
{
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    IfaceAddressRequest r{};
    inet_pton(AF_INET6, text, &r.address);
    r.prefixLength = 64;
    r.interfaceIndex = static_cast<int>(index);
    const bool ok = ioctl(fd, request, &r) == 0;
    close(fd);
    return ok;
}

// The network step's refresh, until it reads the set (about 2 s at most).
bool IfaceRefreshedSoon()
{
    for (int i = 0; i < 2000; ++i) {
        if (Network_RefreshInterfaces()) return true;
        usleep(1000);
    }
    return false;
}

std::string IfaceNoticesInANamespaceOfOurOwn()
{
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 && unshare(CLONE_NEWNET) != 0)
        return "skip: no network namespace can be made here";
    Network_Init();
    // The route socket the parent opened listens to the parent's namespace.
    if (!Network_WatchInterfaces()) return "no route socket in the new namespace";
    if (!Network_RefreshInterfaces()) return "the first step did not read the set";
    if (!Network_GetInterfaceSet().empty()) return "a new namespace has a link-local address";
    if (Network_RefreshInterfaces()) return "the set was read again without a notice";
    const uint32_t lo = if_nametoindex("lo");
    if (!IfaceSetUp("lo") || !IfaceChangeAddress(SIOCSIFADDR, "fe80::1", lo))
        return "cannot add fe80::1 to lo (" + std::to_string(errno) + ")";
    if (!IfaceRefreshedSoon()) return "no refresh after the address was added";
    if (Network_GetInterfaceSet() != std::set<uint32_t>{lo}) return "the new link-local address is not in the set";
    if (!IfaceChangeAddress(SIOCDIFADDR, "fe80::1", lo)) return "cannot remove fe80::1";
    // Notices of the addition may come late; the set empties once the removal's has come.
    for (int i = 0; i < 2000 && !Network_GetInterfaceSet().empty(); ++i) {
        Network_RefreshInterfaces();
        usleep(1000);
    }
    if (!Network_GetInterfaceSet().empty()) return "the removed address stayed in the set";
    return "";
}

TEST(NetSocketLayer, TheInterfaceSetIsReadAgainAfterEachChangeNotice)
{
    IfaceExpectPassed(IfaceRunInChild(IfaceNoticesInANamespaceOfOurOwn));
}

TEST(NetSocketLayer, WithoutTheRouteSocketTheLineIsWrittenAndTheSetReadOnce)
{
    IfaceExpectPassed(IfaceRunInChild([]() -> std::string {
        Network_Init();
        TErrStreamConsole console;
        g_pErrorConsole = &console;
        // The sanitized build checks the console's type on its first call,
        // which needs a descriptor: that call is made while there are some.
        ErrorConsole_Output("first\n");
        console.Clear();
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit none{0, limit.rlim_max};
        setrlimit(RLIMIT_NOFILE, &none);  // no descriptor can be made
        const bool watched = Network_WatchInterfaces();
        setrlimit(RLIMIT_NOFILE, &limit);
        if (watched) return "registered without a descriptor";
        if (std::string(console.Text()) != "Unable to register for network interface change events (24)\n")
            return "the line was: " + std::string(console.Text());
        if (!Network_RefreshInterfaces()) return "the set was not read";
        if (Network_RefreshInterfaces()) return "the set was read again without a notice";
        Network_OnInterfaceChange();
        if (!Network_RefreshInterfaces()) return "a notice did not make the set be read again";
        return "";
    }));
}

TEST(NetSocketLayer, ErrorLinesNameTheCodeAndItsText)
{
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    Network_ReportError(EPROTONOSUPPORT);
    Network_ReportError(ECONNREFUSED);
    Network_ReportError(ENOSPC);  // not in the table: nothing
    g_pErrorConsole = saved;
    EXPECT_STREQ(console.Text(),
                 "Error (EPROTONOSUPPORT): protocol not suppported\n"
                 "Error (ECONNREFUSED): Connection refused.\n");
}

}  // namespace
