// A game ends while an HTTP request still waits for its host name to be
// looked up: the requests of the game that follows are answered, and the
// process's exit does not wait for the lookup. The lookup is made slow in a
// child process with a network and mount namespace of its own, whose
// resolver (a loopback socket of the child) never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../platform/Services_TestUtil.h"
#include "../support/ChildProcess.h"
#include "../support/LoopbackListen.h"
#include "HttpEventsTest.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

using namespace services_test;

namespace Ck45HttpShutdown {

constexpr const char* kCk45ShutdownChild = "CK45HTTP_SLOW_LOOKUP_CHILD";
constexpr const char* kCk45ShutdownMark = "lookup asked and unanswered";
constexpr const char* kCk45ShutdownNextMark = "the next game's request answered";

double g_ck45ShutdownStatus = 1;  // of the last result event; 1 while none came

void Ck45ShutdownRecord(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    V key("status");
    if (const DsMapEntry* status = m->Find(&key.v)) g_ck45ShutdownStatus = status->value.val;
}

struct Ck45HttpShutdown : HttpEventsTest<Ck45ShutdownRecord> {};

// Answers every request with a short body.
void Ck45ShutdownServe(int c)
{
    Loopback_ReadRequestHead(c);
    const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
    close(c);
}

// The loopback interface of a fresh network namespace starts down.
bool Ck45ShutdownLoopbackUp()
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

// Runs only as the child: asks for a name the silent resolver is asked
// about, ends the game (its requests are dropped), asks a loopback server as
// the next game would, then ends the process the way the game ends it.
TEST_F(Ck45HttpShutdown, ChildEndsWhileTheLookupWaits)
{
    if (getenv(kCk45ShutdownChild) == nullptr) GTEST_SKIP() << "runs in the child of the test below";
    ASSERT_TRUE(Ck45ShutdownLoopbackUp());
    const int resolver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(resolver, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_GE(Call("http_get", {V("http://slow-lookup.test/file")}).Num(), 0);
    pollfd p{resolver, POLLIN, 0};
    for (int i = 0; i < 200 && poll(&p, 1, 50) == 0; ++i) Http_ProcessResponses();
    ASSERT_TRUE(p.revents & POLLIN) << "the name was never looked up";
    printf("%s\n", kCk45ShutdownMark);
    fflush(stdout);
    Async_ClearRequests();  // what the game's end does with requests in flight
    LoopbackConnections server(4, Ck45ShutdownServe);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    ASSERT_GE(Call("http_get", {V(url.c_str())}).Num(), 0);
    for (int i = 0; i < 2000 && g_ck45ShutdownStatus == 1; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(g_ck45ShutdownStatus, 0);
    printf("%s\n", kCk45ShutdownNextMark);
    fflush(stdout);
    // The engine's exit: the finalisers run, then the process ends.
    std::exit(0);
}

TEST_F(Ck45HttpShutdown, TheGameEndsWithoutWaitingForAHostNameLookup)
{
    if (getenv(kCk45ShutdownChild) != nullptr) GTEST_SKIP();
    if (!CanMakeNamespaces()) GTEST_SKIP() << "no namespaces may be made here";
    svc_test::TempDir dir;
    const ChildRun run =
        RunWithSilentResolver(dir.path, kCk45ShutdownChild, "Ck45HttpShutdown.ChildEndsWhileTheLookupWaits");
    EXPECT_NE(run.output.find(kCk45ShutdownMark), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kCk45ShutdownNextMark), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck45HttpShutdown
