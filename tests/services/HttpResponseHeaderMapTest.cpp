// The response-header map of an HTTP request is the request's own: game code
// that destroys a map through an index it kept from an earlier answer, and
// makes a map of its own in that slot, never gets the next answer's headers
// written into its map, nor that map handed out as "response_headers".
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "services/Http_Requests.h"

using namespace services_test;

namespace {

struct HeaderMapAnswer {
    double id = -1;
    double status = 0;
    int32_t headers = -1;
    std::string probe;  // the "X-Probe" header the event's map held
};
std::vector<HeaderMapAnswer> g_headerMapAnswers;
// Game code the test runs inside an HTTP event (null: none).
std::function<void()> g_headerMapInEvent;

V HeaderMapValue(int32_t map, const char* key)
{
    V out;
    CDS_Map* m = DsMap_Get(map);
    V k(key);
    if (DsMapEntry* e = m ? m->Find(&k.v) : nullptr) RValue_Assign(&out.v, &e->value);
    return out;
}

void HeaderMapRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    const int32_t m = g_AsyncLoadMap;
    HeaderMapAnswer a;
    a.id = HeaderMapValue(m, "id").Num();
    a.status = HeaderMapValue(m, "status").Num();
    if (a.status == 1) return;  // progress
    a.headers = static_cast<int32_t>(HeaderMapValue(m, "response_headers").Num());
    const V probe = HeaderMapValue(a.headers, "X-Probe");
    a.probe = probe.Kind() == VALUE_STRING ? probe.Text() : "";
    g_headerMapAnswers.push_back(a);
    if (g_headerMapInEvent) g_headerMapInEvent();
}

// Answers "/first" at once and "/second" once released, each with an X-Probe
// header naming it.
struct ProbeServer {
    std::atomic<bool> release{false};
    LoopbackConnections connections{8, [this](int c) { Answer(c); }};

    std::string Url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(connections.Port()) + path;
    }
    void Answer(int c)
    {
        std::string in = Loopback_ReadRequestHead(c);
        const bool second = in.find("GET /second ") == 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (second && !release && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::string reply = std::string("HTTP/1.1 200 OK\r\nX-Probe: ") + (second ? "second" : "first") +
                                  "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
    }
};

struct Check21Http_HeaderMaps : HttpEventsTest<HeaderMapRecord> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_headerMapAnswers.clear();
        g_headerMapInEvent = nullptr;
    }
    void TearDown() override
    {
        g_headerMapInEvent = nullptr;
        HttpEventsTest::TearDown();
    }
    // Steps the asynchronous queue until the answer to id arrives (10 s at most).
    static const HeaderMapAnswer* Pump(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const HeaderMapAnswer& a : g_headerMapAnswers)
                if (a.id == id) return &a;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }
};

// The first answer's header map goes after its event; the game kept its
// index and destroys it later (as if it were still the map it saw), while a
// second request's header map holds that slot, then makes a map of its own
// there. The second answer's headers still reach its event, in a map that is
// not the game's, and the game's map keeps only what the game put in it.
TEST_F(Check21Http_HeaderMaps, AStaleIndexDestroyedAndReusedKeepsTheGamesMapItsOwn)
{
    ProbeServer server;
    const double first = Call("http_get", {V(server.Url("/first").c_str())}).Num();
    ASSERT_GE(first, 0);
    const HeaderMapAnswer* a = Pump(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->probe, "first");
    const int32_t kept = a->headers;
    ASSERT_GE(kept, 0);
    ASSERT_EQ(DsMap_Get(kept), nullptr);

    const double second = Call("http_get", {V(server.Url("/second").c_str())}).Num();
    ASSERT_GE(second, 0);
    ASSERT_NE(DsMap_Get(kept), nullptr) << "the second request's header map did not take the freed slot";
    Call("ds_map_destroy", {V(kept)});
    const V mine = Call("ds_map_create");
    ASSERT_EQ(mine.Index(), kept);
    Call("ds_map_add", {mine, V("mine"), V(1)});

    server.release = true;
    const HeaderMapAnswer* b = Pump(second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->status, 0);
    EXPECT_EQ(b->probe, "second");
    EXPECT_NE(b->headers, mine.Index());
    ASSERT_NE(DsMap_Get(mine.Index()), nullptr);
    EXPECT_EQ(Call("ds_map_size", {mine}).Num(), 1);
    EXPECT_TRUE(HeaderMapValue(mine.Index(), "X-Probe").IsUndefined());
    Call("ds_map_destroy", {mine});
}

// The same when the slot changes hands between the answer's arrival and its
// event: an earlier answer's event, delivered in the same step, destroys the
// waiting answer's header map by a stale index and makes a map there.
TEST_F(Check21Http_HeaderMaps, AStaleIndexReusedBeforeTheEventIsNotHandedOut)
{
    ProbeServer server;
    const double warm = Call("http_get", {V(server.Url("/first").c_str())}).Num();
    const HeaderMapAnswer* w = Pump(warm);
    ASSERT_NE(w, nullptr);
    const int32_t kept = w->headers;
    // Two requests whose answers arrive in one step: the later one's record
    // is nearer the head of the list and is delivered first.
    const double waiting = Call("http_get", {V(server.Url("/second").c_str())}).Num();
    ASSERT_NE(DsMap_Get(kept), nullptr);
    const double earlier = Call("http_get", {V(server.Url("/first").c_str())}).Num();
    V mine;
    g_headerMapInEvent = [&] {
        if (g_headerMapAnswers.back().id != earlier) return;
        Call("ds_map_destroy", {V(kept)});
        mine = Call("ds_map_create");
        Call("ds_map_add", {mine, V("mine"), V(1)});
    };
    // Both answers are in before a step delivers them.
    server.release = true;
    for (int i = 0; i < 2000 && (HTTP_StateOf(static_cast<int32_t>(waiting)) != -1 ||
                                 HTTP_StateOf(static_cast<int32_t>(earlier)) != -1); ++i) {
        HTTP_PollThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const HeaderMapAnswer* b = Pump(waiting);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(g_headerMapAnswers.size(), 3u);
    ASSERT_EQ(mine.Index(), kept);
    EXPECT_NE(b->headers, kept);
    EXPECT_EQ(Call("ds_map_size", {mine}).Num(), 1);
    Call("ds_map_destroy", {mine});
}

}  // namespace
