// Answer heads of odd shapes, as "response_headers" and "http_status" show
// them: interim answers before the final one, bare line feeds, lines without
// ": ", bytes that are not UTF-8, and a head too large to keep.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

using namespace services_test;

namespace {

using Ck39HttpHeads = std::map<std::string, std::string>;

// Feeds the HTTP client hand-written raw answers from a loopback server and compares what the
// async event reports with a table. Ck39HttpServe picks the raw bytes by request path,
// Ck39HttpKeep copies the final event into one global answer, and Await pumps responses until that
// answer is marked done. Since the answer is not kept by request id, requests must run one at a
// time, with the global reset before each.
struct Ck39HttpAnswer {
    bool done = false;
    double status = 0, httpStatus = 0;
    std::string result;
    Ck39HttpHeads headers;
};
Ck39HttpAnswer g_ck39HttpAnswer;

// A value that is no string, or has no text, reads as "", because a std::string must not be built
// from a null pointer.
std::string Ck39HttpText(const RValue* v) { return KindOf(v) == VALUE_STRING && RValue_GetText(v) ? RValue_GetText(v) : ""; }

void Ck39HttpKeep(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    auto find = [m](const char* name) {
        V key(name);
        return m->Find(&key.v);
    };
    const DsMapEntry* status = find("status");
    if (status == nullptr || status->value.val == 1) return;  // progress
    g_ck39HttpAnswer.done = true;
    g_ck39HttpAnswer.status = status->value.val;
    // An entry missing from the event leaves the reset value, 0 or "", in place.
    if (const DsMapEntry* e = find("http_status")) g_ck39HttpAnswer.httpStatus = e->value.val;
    if (const DsMapEntry* e = find("result")) g_ck39HttpAnswer.result = Ck39HttpText(&e->value);
    const DsMapEntry* headers = find("response_headers");
    CDS_Map* h = headers ? DsMap_Get(static_cast<int32_t>(headers->value.val)) : nullptr;
    if (h) h->ForEach([](DsMapEntry* p) { g_ck39HttpAnswer.headers[Ck39HttpText(&p->key)] = Ck39HttpText(&p->value); });
}

struct Ck39HttpAnswerHeads : HttpEventsTest<Ck39HttpKeep> {
    static bool Await()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g_ck39HttpAnswer.done && std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_ck39HttpAnswer.done;
    }
};

// Filled before the server starts and left alone while it runs, since Ck39HttpServe reads it
// without a lock.
std::map<std::string, std::string> g_ck39HttpAnswers;

// Answers by the request's path, then waits a moment for the client to end.
void Ck39HttpServe(int c)
{
    const std::string in = Loopback_ReadRequestHead(c);
    const size_t sp = in.find(' '), sp2 = in.find(' ', sp + 1);
    // The path lies between the first two spaces: "GET /interim HTTP/1.1" has them at 3 and 12, so
    // 8 characters from index 4 give "/interim". An unknown path gets an empty answer.
    const auto found = g_ck39HttpAnswers.find(in.substr(sp + 1, sp2 - sp - 1));
    const std::string out = found == g_ck39HttpAnswers.end() ? "" : found->second;
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
    shutdown(c, SHUT_WR);
    timeval wait{0, 200000};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char drain[256];
    // Ends when the client closes or sends nothing for 0.2 seconds. Closing a socket with unread
    // input can reset the connection and cost the client the end of a long answer.
    while (recv(c, drain, sizeof drain, 0) > 0) {
    }
    close(c);
}

}  // namespace

TEST_F(Ck39HttpAnswerHeads, TheMapHoldsTheFinalAnswersHeaderLines)
{
    std::string tooMany;
    // Each line takes 91 bytes plus the digits of its number, so the 4000 lines come to 378,890
    // bytes of head.
    for (int i = 0; i < 4000; ++i) tooMany += "X-Many-" + std::to_string(i) + ": " + std::string(80, 'm') + "\r\n";
    g_ck39HttpAnswers = {
        {"/interim", "HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                     "HTTP/1.1 201 Created\r\nX-Late: 2\r\nContent-Length: 2\r\n\r\nok"},
        {"/bare-lf", "HTTP/1.1 200 OK\nX-Lf: yes\nContent-Length: 2\n\nok"},
        {"/no-space", "HTTP/1.1 200 OK\r\nX-Tight:value\r\nX-Wide:  two\r\nX-Empty: \r\nContent-Length: 2\r\n\r\nok"},
        {"/bytes", std::string("HTTP/1.1 200 OK\r\nX-Bin: \xff\xfe\x01z\r\nContent-Length: 3\r\n\r\n\xc3\x28\xff")},
        {"/too-many", "HTTP/1.1 200 OK\r\n" + tooMany + "Content-Length: 2\r\n\r\nok"},
    };
    const struct {
        const char* path;
        double status, httpStatus;
        const char* result;
        Ck39HttpHeads headers;  // those that must be there (all of them when complete)
        bool complete;
    } cases[] = {
        {"/interim", 0, 201, "ok", {{"X-Late", "2"}, {"Content-Length", "2"}}, true},
        {"/bare-lf", 0, 200, "ok", {{"X-Lf", "yes"}, {"Content-Length", "2"}}, true},
        {"/no-space", 0, 200, "ok", {{"X-Wide", " two"}, {"X-Empty", ""}, {"Content-Length", "2"}}, true},
        {"/bytes", 0, 200, "\xc3\x28\xff", {{"X-Bin", "\xff\xfe\x01z"}, {"Content-Length", "3"}}, true},
        {"/too-many", -1, 200, "", {}, false},
    };
    LoopbackConnections server(16, Ck39HttpServe);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Must come before the request: a done mark left from the last case would make Await
        // return at once with the old answer.
        g_ck39HttpAnswer = {};
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + c.path;
        ASSERT_GE(Call("http_get", {V(url.c_str())}).Num(), 0);
        ASSERT_TRUE(Await());
        EXPECT_EQ(g_ck39HttpAnswer.status, c.status);
        EXPECT_EQ(g_ck39HttpAnswer.httpStatus, c.httpStatus);
        EXPECT_EQ(g_ck39HttpAnswer.result, c.result);
        if (c.complete) {
            // Compares whole maps, so a header too many fails as well, such as X-Early or Link
            // from the interim answers.
            EXPECT_EQ(g_ck39HttpAnswer.headers, c.headers);
        }
    }
}
