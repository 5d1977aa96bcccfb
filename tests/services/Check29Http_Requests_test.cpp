// http_request as game code calls it, against a loopback server that keeps
// each request's bytes: what a request announces of its body is what follows.
#include <gtest/gtest.h>

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"

using namespace services_test;

namespace {

// Reads a request's head and whatever body bytes follow within a short wait
// (a body announced but never sent is not waited for), keeps them, answers.
struct Check29HttpKeeper {
    std::mutex lock;
    std::vector<std::string> requests;
    void Answer(int c)
    {
        char buffer[4096];
        std::string in = Loopback_ReadRequestHead(c);
        pollfd p{c, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            const ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> g(lock);
            requests.push_back(in);
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        close(c);
    }
    LoopbackConnections connections{8, [this](int c) { Answer(c); }};
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(connections.Port()) + path; }
};

int g_check29HttpResults = 0;

void Check29HttpCount(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    if (CDS_Map* m = DsMap_Get(g_AsyncLoadMap)) {
        V key("status");
        DsMapEntry* e = m->Find(&key.v);
        if (e && e->value.val != 1) ++g_check29HttpResults;
    }
}

struct Check29HttpRequests : HttpEventsTest<Check29HttpCount> {
    void SetUp() override
    {
        // Before the queue's set-up: entering the area resets the event hooks.
        if (Function_FindBuiltin("buffer_delete") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        HttpEventsTest::SetUp();
        g_check29HttpResults = 0;
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        HttpEventsTest::TearDown();
    }
    static void WaitResults(int n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_check29HttpResults < n && std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// The value of the request's Content-Length line (case ignored), -1 for none.
long Check29HttpAnnounced(const std::string& request)
{
    for (size_t at = request.find("\r\n"); at != std::string::npos && at + 2 < request.size();) {
        const size_t end = request.find("\r\n", at + 2);
        const std::string line = request.substr(at + 2, end - at - 2);
        if (line.empty()) break;
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) return atol(line.c_str() + 15);
        at = end;
    }
    return -1;
}

// A HEAD sends no body, so it announces none: a Content-Length line the
// header map gives it would have the server wait for bytes that never come,
// and the request would stall until the transfer's time limits fail it.
// Requests that do send their body still announce its size.
TEST_F(Check29HttpRequests, AnnouncedLengthIsTheBodySent)
{
    Check29HttpKeeper server;
    const int32_t buffer = Buffer_Create(8, buffer_grow, 1);
    Call("buffer_write", {V(buffer), V(buffer_text), V("12345678")});
    const struct {
        const char* method;
        const char* key;
        bool bufferBody;
        const char* path;
    } cases[] = {
        {"HEAD", "Content-Length", false, "/head-text"},
        {"HEAD", "content-length", true, "/head-buffer"},
        {"PUT", "Content-Length", false, "/put-text"},
        {"POST", "content-length", true, "/post-buffer"},
    };
    for (const auto& c : cases) {
        const V map = Call("ds_map_create", {});
        Call("ds_map_add", {map, V(c.key), V("5")});
        const V body = c.bufferBody ? V(buffer) : V("abcdefgh");
        ASSERT_GE(Call("http_request", {V(server.Url(c.path).c_str()), V(c.method), map, body}).Num(), 0);
    }
    WaitResults(4);
    ASSERT_EQ(g_check29HttpResults, 4);
    std::lock_guard<std::mutex> g(server.lock);
    ASSERT_EQ(server.requests.size(), 4u);
    for (const std::string& request : server.requests) {
        SCOPED_TRACE(request.substr(0, request.find("\r\n")));
        const size_t head = request.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos);
        const long sent = static_cast<long>(request.size() - head - 4);
        const long announced = Check29HttpAnnounced(request);
        if (request.rfind("HEAD", 0) == 0) {
            EXPECT_EQ(announced, -1);
            EXPECT_EQ(sent, 0);
        } else {
            EXPECT_EQ(announced, 5);
            EXPECT_EQ(sent, 5);
        }
    }
}

}  // namespace
