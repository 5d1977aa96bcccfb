// Heads that announce more than a response may hold, of answers whose body is
// never kept: a redirect is followed to the final answer, and the answer to a
// HEAD (or a 304) is no failure.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListen.h"
#include "HttpEventsTest.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"

using namespace services_test;

namespace {

// Answers "/moved" with a redirect to "/final" that announces a terabyte and
// sends none of it, holding the connection until released (the HTTP worker
// reads the head meanwhile); a HEAD and "/unchanged" (304) with heads that
// announce 2 GiB, held the same way; anything else with "final" at once.
struct Check16RedirectServer {
    // Shared between the thread running Answer and the test's own thread, hence atomic: the
    // handler raises headSent once its head is sent, the test raises release to end the hold.
    std::atomic<bool> headSent{false}, release{false};
    // The request line picks the reply, and each later test replaces what the one before chose.
    // The space closing "GET /moved " and "GET /unchanged " keeps longer paths from matching, so
    // "/final" and "/other" get the 200 with "final".
    void Answer(int c)
    {
        std::string in = Loopback_ReadRequestHead(c);
        const bool moved = in.rfind("GET /moved ", 0) == 0;
        std::string reply = moved ? "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 1099511627776\r\n\r\n"
                                  : "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfinal";
        if (in.rfind("HEAD /", 0) == 0) reply = "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n";
        if (in.rfind("GET /unchanged ", 0) == 0) reply = "HTTP/1.1 304 Not Modified\r\nContent-Length: 2147483648\r\n\r\n";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        // The redirect is tested apart because its length, 1099511627776 (2 to the 40th), does not
        // contain the digits searched for.
        if (moved || reply.find("2147483648") != std::string::npos) {
            headSent = true;
            // The hold ends by itself after 10 s, so a test that stops early cannot leave this
            // handler spinning.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
        close(c);
    }
    // Runs before the members are destroyed, so a handler still holding its connection is let go
    // before connections is torn down.
    ~Check16RedirectServer() { release = true; }
    // Declared last: the handler uses both flags through this, so they must exist before the first
    // connection and outlive the last.
    LoopbackConnections connections{8, [this](int c) { Answer(c); }};
};

struct Check16RedirectResult {
    double id = -1, status = 1, httpStatus = 0;
    std::string result;
};
std::vector<Check16RedirectResult> g_check16RedirectResults;

// Stands in for the instances and keeps one entry for each finished request. The map is there only
// during the event, so the values are copied out of it here.
void Check16RedirectRecord(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    // Gives a pointer into the map's own entry, or null for a missing key; it must not be kept
    // past the event.
    auto field = [m](const char* name) -> const RValue* {
        V key(name);
        DsMapEntry* e = m->Find(&key.v);
        return e ? &e->value : nullptr;
    };
    const RValue* status = field("status");
    // Status 1 is progress. Dropping it lets the tests read the size of the list as the number of
    // requests finished.
    if (status == nullptr || status->val == 1) return;
    Check16RedirectResult r;
    r.id = field("id") ? field("id")->val : -1;
    r.status = status->val;
    r.httpStatus = field("http_status") ? field("http_status")->val : 0;
    const RValue* text = field("result");
    // A result that is missing or not a string leaves the text empty, which is also what an answer
    // without a body is expected to give.
    if (text && KindOf(text) == VALUE_STRING && RValue_GetText(text)) r.result = RValue_GetText(text);
    g_check16RedirectResults.push_back(r);
}

struct Check16HttpTransfer : HttpEventsTest<Check16RedirectRecord> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_check16RedirectResults.clear();
    }
};

}  // namespace

TEST_F(Check16HttpTransfer, ARedirectAnnouncingAHugeBodyIsFollowed)
{
    Check16RedirectServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.connections.Port()) + "/moved";
    const double id = Call("http_get", {V(url.c_str())}).Num();
    ASSERT_GE(id, 0);
    // Delivers events on this thread until the condition holds or 10 s pass. It does not tell
    // which, so each call is followed by an assertion on the state waited for.
    auto pumpUntil = [](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            std::this_thread::yield();
        }
    };
    // headSent says only that the server has sent the head, not that the client has read it, which
    // is why a second request follows.
    pumpUntil([&] { return server.headSent.load(); });
    ASSERT_TRUE(server.headSent);
    // A second request runs the worker through rounds with the redirect's
    // head in.
    const std::string other = "http://127.0.0.1:" + std::to_string(server.connections.Port()) + "/other";
    ASSERT_GE(Call("http_get", {V(other.c_str())}).Num(), 0);
    pumpUntil([] { return !g_check16RedirectResults.empty(); });
    // Released only after a first result has arrived, so the redirect's connection is still open,
    // its body unsent, while the worker handles both requests.
    server.release = true;
    pumpUntil([] { return g_check16RedirectResults.size() >= 2; });
    ASSERT_EQ(g_check16RedirectResults.size(), 2u);
    // Either request may finish first, so the result is picked by id and not by position.
    const Check16RedirectResult& r = g_check16RedirectResults[0].id == id ? g_check16RedirectResults[0]
                                                                          : g_check16RedirectResults[1];
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.httpStatus, 200);
    // The text is the 5-byte body of "/final"; the redirect itself sent no body.
    EXPECT_EQ(r.result, "final");
}

TEST_F(Check16HttpTransfer, BodilessAnswersAnnouncingHugeBodiesAreNoFailure)
{
    // Both heads announce 2147483648 bytes, one more than the largest signed 32-bit integer, and
    // neither kind of answer carries a body in HTTP.
    const struct {
        const char* method;
        const char* path;
        double httpStatus;
    } cases[] = {{"HEAD", "/file", 200}, {"GET", "/unchanged", 304}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // A new server for each case, so headSent and release start false again; the results are
        // cleared for the same reason.
        Check16RedirectServer server;
        g_check16RedirectResults.clear();
        // Collects the error console's text for this case alone, so that the last check can look
        // for a reported HTTP failure.
        ConsoleSwap errors(g_pErrorConsole);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.connections.Port()) + c.path;
        const double id = Call("http_request", {V(url.c_str()), V(c.method), V(-1), V("")}).Num();
        ASSERT_GE(id, 0);
        auto pumpUntil = [](auto done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                Http_ProcessResponses();
                std::this_thread::yield();
            }
        };
        pumpUntil([&] { return server.headSent.load(); });
        ASSERT_TRUE(server.headSent);
        // Rounds of the worker with the head in, the connection still open.
        const std::string other = "http://127.0.0.1:" + std::to_string(server.connections.Port()) + "/other";
        ASSERT_GE(Call("http_get", {V(other.c_str())}).Num(), 0);
        // The first result may be that of "/other" or of the request under test; the release waits
        // for one of them, and the next wait for both.
        pumpUntil([] { return !g_check16RedirectResults.empty(); });
        server.release = true;
        pumpUntil([] { return g_check16RedirectResults.size() >= 2; });
        ASSERT_EQ(g_check16RedirectResults.size(), 2u);
        const Check16RedirectResult& r = g_check16RedirectResults[0].id == id ? g_check16RedirectResults[0]
                                                                              : g_check16RedirectResults[1];
        EXPECT_EQ(r.id, id);
        EXPECT_EQ(r.httpStatus, c.httpStatus);
        EXPECT_EQ(r.result, "");
        EXPECT_EQ(errors.console.All().find("HttpError:"), std::string::npos) << errors.console.All();
    }
}
