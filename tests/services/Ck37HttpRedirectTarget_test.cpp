// A redirect whose target cannot be followed (an address without a host, a
// scheme other than http and https): every kind of request ends with the
// redirect's own status and headers, "status" -1 and the reason on the
// error console, and nothing is asked of the target.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

namespace Ck37Http {

using namespace services_test;

// Sends several kinds of request to a loopback server that redirects each one to the target
// written in its own URL, then checks how the request ended. AnswerRedirect plays the server and
// notes the request line, KeepAnswer files finished answers by request id, and AnswerOf pumps
// responses until the wanted id turns up. An Answer that was never filled keeps status 99 and
// httpStatus -1, so it cannot pass for the expected -1 and 302.
struct Answer {
    double status = 99, httpStatus = -1;
    std::map<std::string, std::string> headers;
};
std::map<double, Answer> g_answers;
std::mutex g_pathsLock;
std::vector<std::string> g_paths;  // the request lines the server was sent

// A missing entry and a string both give -99, which differs from the statuses tested here, so an
// absent key shows up as a failed check.
double Number(CDS_Map* m, const char* name)
{
    V key(name);
    DsMapEntry* e = m->Find(&key.v);
    return e && KindOf(&e->value) != VALUE_STRING ? e->value.val : -99;
}

void KeepAnswer(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    // Status 1 is a progress report, not an end; filing it would let AnswerOf return before the
    // request has finished.
    if (sub != ASYNC_HTTP || m == nullptr || Number(m, "status") == 1) return;
    Answer a{Number(m, "status"), Number(m, "http_status"), {}};
    // The headers are copied out as text, so the test can read them after the event is over.
    // Without a map they stay empty.
    if (CDS_Map* h = DsMap_Get(static_cast<int32_t>(Number(m, "response_headers"))))
        h->ForEach([&a](DsMapEntry* e) {
            if (KindOf(&e->key) == VALUE_STRING && KindOf(&e->value) == VALUE_STRING)
                a.headers[RValue_GetText(&e->key)] = RValue_GetText(&e->value);
        });
    g_answers[Number(m, "id")] = a;
}

// "/to?TARGET" answers 302 with TARGET as its Location.
void AnswerRedirect(int c)
{
    const std::string in = Loopback_ReadRequestHead(c);
    const std::string line = in.substr(0, in.find("\r\n"));
    {
        std::lock_guard<std::mutex> hold(g_pathsLock);
        // Noted before the reply is sent, so the line is already in the list when the client
        // learns of the redirect.
        g_paths.push_back(line);
    }
    const size_t q = line.find('?'), end = line.rfind(' ');
    const std::string target = q == std::string::npos ? "" : line.substr(q + 1, end - q - 1);
    const std::string out = "HTTP/1.1 302 Found\r\nLocation: " + target +
                            "\r\nX-Hop: yes\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhop!";
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
    shutdown(c, SHUT_WR);
    close(c);
}

struct Ck37HttpRedirectTarget : HttpEventsTest<KeepAnswer> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_answers.clear();
        g_paths.clear();
    }
    static Answer AnswerOf(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            // Looked up after each pump; the id keeps a late answer to another request from being
            // taken for this one.
            if (auto it = g_answers.find(id); it != g_answers.end()) return it->second;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "no answer for request " << id;
        return {};
    }
};

}  // namespace Ck37Http

using namespace Ck37Http;

TEST_F(Ck37HttpRedirectTarget, AnUnfollowableTargetEndsWithTheRedirectsOwnAnswer)
{
    LoopbackConnections server(8, AnswerRedirect);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/to?";
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    struct Request {
        const char* builtin;
        const char* method;
        const char* body;
    };
    const Request requests[] = {
        {"http_get", "", ""},         {"http_request", "GET", ""},    {"http_request", "POST", "a=1"},
        {"http_request", "PUT", "x"}, {"http_request", "DELETE", ""}, {"http_post_string", "", "a=1"}};
    // Three targets with six requests each make 18 cases, all against the same server.
    for (const char* target : {"http://", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        for (const Request& r : requests) {
            const std::string what = std::string(r.builtin) + " " + r.method + " to " + target;
            SCOPED_TRACE(what);
            const std::string url = base + target;
            // Made anew for each case, so the message looked for below cannot come from an earlier
            // one.
            ConsoleSwap errors(g_pErrorConsole);
            g_paths.clear();
            double id = -1;
            if (std::string(r.builtin) == "http_get") id = Call("http_get", {V(url.c_str())}).Num();
            else if (std::string(r.builtin) == "http_post_string")
                id = Call("http_post_string", {V(url.c_str()), V(r.body)}).Num();
            else id = Call("http_request", {V(url.c_str()), V(r.method), V(noHeaders), V(r.body)}).Num();
            // Stops here when no request was started, rather than waiting ten seconds for an
            // answer to id -1.
            ASSERT_GE(id, 0);
            Answer a = AnswerOf(id);
            EXPECT_EQ(a.status, -1);
            EXPECT_EQ(a.httpStatus, 302);
            // Indexing gives an empty string for a header that never came, so the comparison fails
            // without throwing.
            EXPECT_EQ(a.headers["X-Hop"], "yes");
            EXPECT_EQ(a.headers["Location"], target);
            EXPECT_NE(errors.console.All().find("HttpError:HttpSendRequest: "), std::string::npos)
                << errors.console.All();
            std::lock_guard<std::mutex> hold(g_pathsLock);
            // One line means the server was asked once: a repeat of the request after the redirect
            // would make it two.
            EXPECT_EQ(g_paths.size(), 1u);
        }
    }
    DsMap_DestroyIndex(noHeaders);
}
