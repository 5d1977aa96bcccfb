// HTTP progress after a redirect: the length the progress events announce is
// the final response's, -1 while that one has not said it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// A loopback server whose replies stop at the points the test names and go
// on when it moves the stage on.
struct StagedServer {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake;
    int stage = 0;
    bool redirectHeadSent = false;
    bool stop = false;

    StagedServer()
    {
        listener = Loopback_Listen(8, &port);
        acceptor = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                std::lock_guard<std::mutex> hold(lock);
                workers.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    ~StagedServer()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
        for (std::thread& w : workers) w.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void MoveTo(int s)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stage = s;
        }
        wake.notify_all();
    }
    bool WaitRedirectHead()
    {
        std::unique_lock<std::mutex> hold(lock);
        return wake.wait_for(hold, std::chrono::seconds(10), [this] { return redirectHeadSent; });
    }
    void WaitStage(int s)
    {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [this, s] { return stage >= s || stop; });
    }
    static void Send(int c, const std::string& text) { send(c, text.data(), text.size(), MSG_NOSIGNAL); }

    void Serve(int c)
    {
        std::string in = Loopback_ReadRequestHead(c);
        const size_t start = in.find(' ') + 1;
        const std::string path = in.substr(start, in.find(' ', start) - start);
        if (path == "/moved") {
            // The redirect announces a body of its own and holds it back.
            Send(c, "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 5\r\n\r\n");
            {
                std::lock_guard<std::mutex> hold(lock);
                redirectHeadSent = true;
            }
            wake.notify_all();
            WaitStage(1);
            Send(c, "moved");
        } else if (path == "/final") {
            // No length announced: chunks, the second held back.
            Send(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n");
            WaitStage(2);
            Send(c, "3\r\ndef\r\n0\r\n\r\n");
        } else {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        }
        close(c);
    }
};

struct ProgressEvent {
    double id, status, contentLength, sizeDownloaded;
    std::string result;
};
std::vector<ProgressEvent> g_events;

V MapValue(int32_t map, const char* key)
{
    V out;
    CDS_Map* m = DsMap_Get(map);
    V k(key);
    if (DsMapEntry* e = m ? m->Find(&k.v) : nullptr) RValue_Assign(&out.v, &e->value);
    return out;
}

void RecordHttp(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    const int32_t m = g_AsyncLoadMap;
    V result = MapValue(m, "result");
    g_events.push_back({MapValue(m, "id").Num(), MapValue(m, "status").Num(), MapValue(m, "contentLength").Num(),
                        MapValue(m, "sizeDownloaded").Num(), result.Kind() == VALUE_STRING ? result.Text() : ""});
}

struct HttpRedirectTest : HttpEventsTest<RecordHttp> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_events.clear();
    }
    // Runs frames of the asynchronous step until an event passes the test.
    static const ProgressEvent* Pump(const std::function<bool(const ProgressEvent&)>& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const ProgressEvent& e : g_events)
                if (wanted(e)) return &e;
            std::this_thread::yield();
        }
        return nullptr;
    }
};

// The redirect's own Content-Length was read while its body was awaited and
// stayed the announced length of the chunked final response.
TEST_F(HttpRedirectTest, ProgressAfterARedirectDoesNotAnnounceTheRedirectsLength)
{
    StagedServer server;
    const double id = Call("http_get", {V(server.Url("/moved").c_str())}).Num();
    ASSERT_TRUE(server.WaitRedirectHead());
    // A second request runs the HTTP worker through several rounds, so the
    // redirect's head has been read before the redirect goes on.
    const double other = Call("http_get", {V(server.Url("/text").c_str())}).Num();
    ASSERT_NE(Pump([other](const ProgressEvent& e) { return e.id == other && e.status != 1; }), nullptr);
    server.MoveTo(1);

    const ProgressEvent* progress =
        Pump([id](const ProgressEvent& e) { return e.id == id && e.status == 1 && e.sizeDownloaded == 3; });
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->contentLength, -1);
    server.MoveTo(2);
    const ProgressEvent* done = Pump([id](const ProgressEvent& e) { return e.id == id && e.status != 1; });
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->status, 0);
    EXPECT_EQ(done->result, "abcdef");
}

}  // namespace
