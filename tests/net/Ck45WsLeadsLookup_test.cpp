// Web-socket clients whose host names are still being looked up: destroying
// one, and the game's end freeing the rest, do not wait for the lookups. The
// lookups are made slow in a child process with a network and mount
// namespace of its own, whose resolver (a loopback socket of the child)
// never answers.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "../support/ChildProcess.h"
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

namespace Ck45WsLeadsLookup {

using namespace net_test;

constexpr const char* kCk45WsLookupChild = "CK45WS_SLOW_LOOKUP_CHILD";
constexpr const char* kCk45WsLookupAsked = "both lookups asked and unanswered";
constexpr const char* kCk45WsLookupDestroyed = "the first socket destroyed";
constexpr const char* kCk45WsLookupEnded = "the game's sockets freed";

struct Ck45WsLeadsLookup : NetBuiltinTest {};

// The loopback interface of a fresh network namespace starts down.
bool Ck45WsLookupLoopbackUp()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq request{};
    snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    return up;
}

// Reads the resolver's queries until one for each name has come (a name's
// first label stands in the query as it is spelt); false after about 10 s.
bool Ck45WsLookupAwaitQueries(int resolver, const std::vector<std::string>& labels)
{
    std::vector<bool> seen(labels.size(), false);
    for (int i = 0; i < 200; ++i) {
        pollfd p{resolver, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        char query[512];
        const ssize_t n = recv(resolver, query, sizeof query, 0);
        if (n <= 0) continue;
        const std::string text(query, static_cast<size_t>(n));
        bool all = true;
        for (size_t k = 0; k < labels.size(); ++k) {
            if (text.find(labels[k]) != std::string::npos) seen[k] = true;
            all = all && seen[k];
        }
        if (all) return true;
    }
    return false;
}

// Runs only as the child: two web-socket connects wait for their names, one
// socket is destroyed, then the game's end frees the other, and the process
// ends the way the game ends it.
TEST_F(Ck45WsLeadsLookup, ChildFreesSocketsWhileTheirLookupsWait)
{
    if (getenv(kCk45WsLookupChild) == nullptr) GTEST_SKIP() << "runs in the child of the test below";
    ASSERT_TRUE(Ck45WsLookupLoopbackUp());
    const int resolver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(resolver, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int32_t first = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    const int32_t second = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(Call("network_connect_async", {N(first), S("ws://first-slow.test/"), N(0)}), first);
    EXPECT_EQ(Call("network_connect_raw_async", {N(second), S("ws://second-slow.test/"), N(0)}), second);
    ASSERT_TRUE(Ck45WsLookupAwaitQueries(resolver, {"first-slow", "second-slow"})) << "the names were never looked up";
    printf("%s\n", kCk45WsLookupAsked);
    fflush(stdout);
    Call("network_destroy", {N(first)});
    printf("%s\n", kCk45WsLookupDestroyed);
    fflush(stdout);
    Network_FreeAllSockets();  // what the game's end does with its sockets
    printf("%s\n", kCk45WsLookupEnded);
    fflush(stdout);
    // The engine's exit: the finalisers run, then the process ends.
    std::exit(0);
}

// A name that has no address still fails the connect with its lines and one
// failed event, in both connect forms.
TEST_F(Ck45WsLeadsLookup, AnUnknownHostStillFailsTheConnectWithItsLines)
{
    for (const char* builtin : {"network_connect_async", "network_connect_raw_async"}) {
        SCOPED_TRACE(builtin);
        Events().clear();
        ConsoleCapture console;
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
        ASSERT_GE(s, 0);
        EXPECT_EQ(Call(builtin, {N(s), S("ws://no-such-host.invalid/"), N(0)}), s);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].N("succeeded"), 0);
        EXPECT_EQ(Events()[0].N("socket"), s);
        const std::string id = "Socket(" + std::to_string(s) + "): ";
        const std::string& text = console.error.m_text;
        const size_t unresolved = text.find(id + "Cannot resolve no-such-host.invalid\n");
        EXPECT_NE(unresolved, std::string::npos) << text;
        EXPECT_NE(text.find(id + "WebSocket connection failed\n", unresolved), std::string::npos) << text;
        Call("network_destroy", {N(s)});
    }
}

TEST_F(Ck45WsLeadsLookup, DestroyAndTheGameEndDoNotWaitForAHostNameLookup)
{
    if (getenv(kCk45WsLookupChild) != nullptr) GTEST_SKIP();
    if (!CanMakeNamespaces()) GTEST_SKIP() << "no namespaces may be made here";
    svc_test::TempDir dir;
    const ChildRun run =
        RunWithSilentResolver(dir.path, kCk45WsLookupChild, "Ck45WsLeadsLookup.ChildFreesSocketsWhileTheirLookupsWait");
    EXPECT_NE(run.output.find(kCk45WsLookupAsked), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kCk45WsLookupDestroyed), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kCk45WsLookupEnded), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck45WsLeadsLookup
