// Requests one after another to one server, as a game's Async HTTP event
// sees them: an answer that sent more than the length it announced (a length
// counted in characters, or stray bytes after it) leaves those bytes on the
// connection; the next request is answered by its own answer, not by them.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

struct Ck33HttpAnswer {
    double id, status;
    std::string result;
};
std::vector<Ck33HttpAnswer> g_ck33HttpAnswers;

V Ck33HttpAnswerField(CDS_Map* m, const char* name)
{
    V out;
    V key(name);
    if (DsMapEntry* e = m->Find(&key.v)) RValue_Assign(&out.v, &e->value);
    return out;
}

void Ck33HttpKeepAnswer(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr || Ck33HttpAnswerField(m, "status").Num() == 1) return;
    const V result = Ck33HttpAnswerField(m, "result");
    g_ck33HttpAnswers.push_back({Ck33HttpAnswerField(m, "id").Num(), Ck33HttpAnswerField(m, "status").Num(),
                                 result.Kind() == VALUE_STRING ? result.Text() : ""});
}

// The request head of a connection, or what came before it closed or went
// quiet for two seconds.
std::string Ck33HttpReadHead(int c)
{
    std::string in;
    char buffer[4096];
    while (in.find("\r\n\r\n") == std::string::npos) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

void Ck33HttpSendAll(int c, const std::string& s) { send(c, s.data(), s.size(), MSG_NOSIGNAL); }

// "/wide": 60,000 two-byte letters announced as 60,000 bytes. "/stray": "ok"
// and, a moment later, a whole answer nobody asked for. Both keep their
// connection open for a further request. Any other path: "second", closed.
void Ck33HttpOverrunAnswer(int c)
{
    const std::string in = Ck33HttpReadHead(c);
    if (in.find(" /wide ") != std::string::npos) {
        std::string body;
        for (int i = 0; i < 60000; ++i) body += "\xC3\xA9";
        Ck33HttpSendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n" + body);
    } else if (in.find(" /stray ") != std::string::npos) {
        Ck33HttpSendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Ck33HttpSendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray");
    } else if (!in.empty()) {
        Ck33HttpSendAll(c, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecond");
        shutdown(c, SHUT_WR);
        close(c);
        return;
    }
    // A request sent on here finds the bytes above first; it is not answered.
    Ck33HttpReadHead(c);
    close(c);
}

struct Ck33HttpConnection : HttpEventsTest<Ck33HttpKeepAnswer> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_ck33HttpAnswers.clear();
    }
    static const Ck33HttpAnswer* Await(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const Ck33HttpAnswer& a : g_ck33HttpAnswers)
                if (a.id == id) return &a;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(Ck33HttpConnection, BytesPastAnAnswersLengthAreNotTheNextAnswer)
{
    LoopbackConnections server(8, Ck33HttpOverrunAnswer);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    for (const char* first : {"/wide", "/stray"}) {
        SCOPED_TRACE(first);
        const double a = Call("http_get", {V((base + first).c_str())}).Num();
        const Ck33HttpAnswer* answer = Await(a);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->status, 0);
        // The stray bytes are there before the next request is made.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double b = Call("http_get", {V((base + "/next").c_str())}).Num();
        answer = Await(b);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->status, 0);
        EXPECT_EQ(answer->result, "second");
        // And a POST takes the same way: its body goes on a clean connection.
        const double c = Call("http_get", {V((base + first).c_str())}).Num();
        ASSERT_NE(Await(c), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double d = Call("http_post_string", {V((base + "/post").c_str()), V("a=1")}).Num();
        answer = Await(d);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->status, 0);
        EXPECT_EQ(answer->result, "second");
    }
}
