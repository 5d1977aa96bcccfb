// Progress of HTTP requests as a game's Async HTTP event sees it: an answer
// whose headers are in and whose body has not begun already reports it is
// being received, with its announced length (or -1) and nothing downloaded.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

using namespace services_test;

namespace {

// A server thread and the test take turns through one flag. The server sends the head of its
// answer and waits; the test pumps Http_ProcessResponses until an event with status 1 is kept,
// checks it, raises the flag and pumps again for an event with another status. Events pass from
// the handler to the test through a global vector, which is emptied before each request so that a
// wait can't match an event of an earlier case.
struct Ck33HttpEvent {
    double id, status, contentLength, sizeDownloaded;
    std::string result;
};
std::vector<Ck33HttpEvent> g_ck33HttpEvents;

V Ck33HttpField(CDS_Map* m, const char* name)
{
    V out;
    V key(name);
    if (DsMapEntry* e = m->Find(&key.v)) RValue_Assign(&out.v, &e->value);
    return out;
}

void Ck33HttpKeep(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    // Unlike a handler that waits for final answers, this one keeps events of status 1 too, in
    // order of arrival.
    if (sub != ASYNC_HTTP || m == nullptr) return;
    const V result = Ck33HttpField(m, "result");
    g_ck33HttpEvents.push_back({Ck33HttpField(m, "id").Num(), Ck33HttpField(m, "status").Num(),
                                Ck33HttpField(m, "contentLength").Num(), Ck33HttpField(m, "sizeDownloaded").Num(),
                                result.Kind() == VALUE_STRING ? result.Text() : ""});
}

// Sends the head of its answer at once and the body only once released.
struct Ck33HttpHeldBodyServer {
    // Written by the test while a server thread polls it, hence atomic.
    std::atomic<bool> release{false};
    void Answer(int c)
    {
        const std::string in = Loopback_ReadRequestHead(c);
        // The blanks on both sides match the path as it stands in the request line, "GET /chunked
        // HTTP/1.1".
        const bool chunked = in.find(" /chunked ") != std::string::npos;
        const std::string head = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                         : "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n";
        send(c, head.data(), head.size(), MSG_NOSIGNAL);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Chunk sizes are hexadecimal: "a" announces ten bytes and the chunk of size 0 ends the
        // body, so both forms carry the same text.
        const std::string body = chunked ? "a\r\n0123456789\r\n0\r\n\r\n" : "0123456789";
        send(c, body.data(), body.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        close(c);
    }
    // Declared after the flag, so the flag exists before a connection can reach Answer and is
    // destroyed only after the connections are.
    LoopbackConnections connections{8, [this](int c) { Answer(c); }};
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(connections.Port()) + path; }
};

// Lets the held bodies go before the server joins its threads.
struct Ck33HttpReleaseAtEnd {
    Ck33HttpHeldBodyServer& server;
    ~Ck33HttpReleaseAtEnd() { server.release = true; }
};

struct Ck33HttpProgress : HttpEventsTest<Ck33HttpKeep> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_ck33HttpEvents.clear();
    }
    // Runs frames until an event of the request matches, or a while has passed.
    template <typename Match>
    static const Ck33HttpEvent* Await(double id, Match match)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            // The earliest match wins. The pointer leads into the vector, so it holds only until
            // the next event is kept or the vector is cleared.
            for (const Ck33HttpEvent& e : g_ck33HttpEvents)
                if (e.id == id && match(e)) return &e;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(Ck33HttpProgress, AnAnswerWhoseBodyHasNotBegunIsAlreadyReceiving)
{
    Ck33HttpHeldBodyServer server;
    // Declared after the server and so destroyed first, also when an ASSERT leaves the test early;
    // otherwise Answer would wait on the flag without end.
    Ck33HttpReleaseAtEnd releaseAtEnd{server};
    const struct {
        const char* path;
        double announced;
    } cases[] = {{"/length", 10}, {"/chunked", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The first case leaves the flag raised, and the second body would then follow its head at
        // once.
        server.release = false;
        g_ck33HttpEvents.clear();
        const double id = Call("http_get", {V(server.Url(c.path).c_str())}).Num();
        ASSERT_GE(id, 0);
        const Ck33HttpEvent* progress = Await(id, [](const Ck33HttpEvent& e) { return e.status == 1; });
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->contentLength, c.announced);
        EXPECT_EQ(progress->sizeDownloaded, 0);
        server.release = true;
        // A failed request matches as well, so it shows in the checks below instead of running
        // into the deadline.
        const Ck33HttpEvent* done = Await(id, [](const Ck33HttpEvent& e) { return e.status != 1; });
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->status, 0);
        EXPECT_EQ(done->result, "0123456789");
    }
}
