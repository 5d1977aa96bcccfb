// Addresses a game builds with spaces in them (a player's name in a query):
// each space goes out as %20, as the desktop system's canonical form sends
// it, and blanks ending an address without a query are dropped; the request
// is made instead of failing whole.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "library/DsMap.h"

using namespace services_test;

namespace {

// Calls the HTTP built-ins against a loopback server that sends back the request line it received,
// so the result text of an event shows how the address went over the wire. RecordUrlAnswer copies
// the fields of a finished request out of the shared load map into g_urlAnswers, and Await pumps
// the response queue until the wanted id turns up in that list. SetUp empties the list, so an
// answer left by an earlier test cannot match.
struct UrlAnswer {
    double id, status;
    std::string result;
};
std::vector<UrlAnswer> g_urlAnswers;

V UrlAnswerField(const char* key)
{
    V out;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V k(key);
    if (DsMapEntry* e = m ? m->Find(&k.v) : nullptr) RValue_Assign(&out.v, &e->value);
    return out;
}

void RecordUrlAnswer(CRoom*, int32_t, int32_t sub)
{
    // Status 1 is a progress event; recording it would let Await return before the request has
    // ended.
    if (sub != ASYNC_HTTP || UrlAnswerField("status").Num() == 1) return;
    const V result = UrlAnswerField("result");
    g_urlAnswers.push_back(
        {UrlAnswerField("id").Num(), UrlAnswerField("status").Num(), result.Kind() == VALUE_STRING ? result.Text() : ""});
}

struct Check25Lib_HttpUrls : HttpEventsTest<RecordUrlAnswer> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_urlAnswers.clear();
    }
    static const UrlAnswer* Await(double id)
    {
        // The steady clock keeps the ten seconds right even if the system time is changed during
        // the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const UrlAnswer& a : g_urlAnswers)
                if (a.id == id) return &a;
            std::this_thread::yield();
        }
        return nullptr;
    }
};

// Answers with the request line it was sent.
void EchoRequestLine(int c)
{
    char buffer[4096];
    std::string in = Loopback_ReadRequestHead(c);
    const std::string line = in.substr(0, in.find("\r\n"));
    const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(line.size()) +
                            "\r\nConnection: close\r\n\r\n" + line;
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
    shutdown(c, SHUT_WR);
    // Reads until the client closes. A POST body may still be unread here, and closing a socket
    // with unread bytes can reset the connection and lose the answer.
    while (recv(c, buffer, sizeof buffer, 0) > 0) {}
    close(c);
}

TEST_F(Check25Lib_HttpUrls, SpacesInAnAddressAreSentEncoded)
{
    LoopbackConnections server(8, EchoRequestLine);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const struct {
        std::string path, line;
    } cases[] = {
        {"/score?name=Jo Ann&points=10", "GET /score?name=Jo%20Ann&points=10 HTTP/1.1"},
        {"/high scores.txt", "GET /high%20scores.txt HTTP/1.1"},
        {"/file.txt  ", "GET /file.txt HTTP/1.1"},
        {"/line.txt\r\n", "GET /line.txt HTTP/1.1"},
        {"/q?last=x ", "GET /q?last=x%20 HTTP/1.1"},
        {"/kept%20as%20given", "GET /kept%20as%20given HTTP/1.1"},
    };
    for (const auto& c : cases) {
        const std::string url = base + c.path;
        const double id = Call("http_get", {V(url.c_str())}).Num();
        // A request that was refused returns a negative id, for which no answer would come, so the
        // test stops before waiting.
        ASSERT_GE(id, 0) << c.path;
        const UrlAnswer* a = Await(id);
        ASSERT_NE(a, nullptr) << c.path;
        EXPECT_EQ(a->status, 0) << c.path;
        EXPECT_EQ(a->result, c.line) << c.path;
    }
    // http_post_string takes the same way.
    const std::string url = base + "/post?who=A B";
    const double id = Call("http_post_string", {V(url.c_str()), V("x=1")}).Num();
    const UrlAnswer* a = Await(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->result, "POST /post?who=A%20B HTTP/1.1");
}

}  // namespace
