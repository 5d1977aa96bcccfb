// What an answer that came through redirects or an informational response
// delivers: the final response's status, headers and body, whichever way the
// request was followed.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "SocketRead.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"

using namespace services_test;

namespace {

// Each answer closes its connection (and says so). "/hop/<code>" redirects to
// "/final" with a header and a body of its own; "/loop" redirects to itself; "/nowhere" to no address;
// "/cut" ends its body early;
// "/info" sends a 102 with a header first; "/final" answers with its request
// line and body.
void AnswerRedirects(int c)
{
    std::string in;
    size_t headEnd = 0, length = 0;
    // A request that can't be read in full gets no reply at all: the connection is closed and the
    // thread is done with it.
    if (!ReadHttpRequest(c, &in, &headEnd, &length)) {
        close(c);
        return;
    }
    auto send_ = [c](const std::string& text) { send(c, text.data(), text.size(), MSG_NOSIGNAL); };
    // The request line is cut before its version: "POST /hop/307 HTTP/1.1" leaves "POST /hop/307",
    // and what follows the first space is the path "/hop/307".
    const std::string requestLine = in.substr(0, in.find(" HTTP/"));
    const std::string path = requestLine.substr(requestLine.find(' ') + 1);
    // The reply echoes what arrived, so a test can tell which method and body survived the
    // redirect: a POST of "a=1" gives "POST /final|a=1", an empty body leaves the bar at the end.
    // The 4 skips the blank line that ends the head.
    std::string reply = requestLine + "|" + in.substr(headEnd + 4, length);
    // A match past headEnd would lie in the body, so it doesn't count as a header.
    if (const size_t at = in.find("Authorization: "); at != std::string::npos && at < headEnd)
        reply += "|" + in.substr(at, in.find("\r\n", at) - at);
    const std::string final_ = "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: " + std::to_string(reply.size()) +
                               "\r\nConnection: close\r\n\r\n" + reply;
    // The order matters little as the paths are distinct; "/hop/" is matched as a prefix and the
    // code behind it becomes the status, "/hop/302" answering 302. "/cut" promises 100 bytes and
    // sends 10, so the close below is what ends that body early.
    if (path == "/loop")
        send_("HTTP/1.1 307 Again\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    else if (path == "/nowhere")
        send_("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 4\r\nConnection: close\r\n\r\nhere");
    else if (path == "/cut")
        send_("HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b");
    else if (path.rfind("/hop/", 0) == 0)
        send_("HTTP/1.1 " + path.substr(5) + " Moved\r\nLocation: /final\r\nX-Hop: yes\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhop!");
    else if (path == "/info")
        send_("HTTP/1.1 102 Processing\r\nX-Info: yes\r\n\r\n" + final_);
    else
        send_(final_);
    close(c);
}

// The numbers start at -2, which no test expects, so a field the event lacked fails its check
// instead of passing by accident.
struct Answer {
    double status = -2, httpStatus = -2, resultNumber = -2;
    std::string result;
    std::map<std::string, std::string> headers;
};
// Finished answers by request id, filled by RecordAnswer while AnswerOf steps the queue.
std::map<double, Answer> g_answers;

// Stands in for the room's event dispatch. It copies everything out of the event's map, header map
// included, because those maps don't outlive the event.
void RecordAnswer(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (m == nullptr) return;
    // Gives a pointer into the map's own entry, or null when the key is absent.
    auto find = [m](const char* key) {
        V k(key);
        DsMapEntry* e = m->Find(&k.v);
        return e ? &e->value : nullptr;
    };
    RValue* status = find("status");
    // Status 1 is a progress event; storing it would make AnswerOf return before the request has
    // finished.
    if (status == nullptr || status->val == 1) return;
    Answer a;
    a.status = status->val;
    if (RValue* v = find("http_status")) a.httpStatus = v->val;
    if (RValue* v = find("result")) {
        // The result is text when the body was delivered as a string, and a number when the
        // request named a target buffer.
        if (KindOf(v) == VALUE_STRING) a.result = RValue_GetText(v);
        else a.resultNumber = v->val;
    }
    // The event carries the headers as the index of a second map, so they take another lookup.
    if (RValue* v = find("response_headers"))
        if (CDS_Map* h = DsMap_Get(static_cast<int32_t>(v->val)))
            h->ForEach([&a](DsMapEntry* e) {
                if (KindOf(&e->key) == VALUE_STRING && KindOf(&e->value) == VALUE_STRING)
                    a.headers[RValue_GetText(&e->key)] = RValue_GetText(&e->value);
            });
    g_answers[find("id")->val] = a;
}

struct Check27Http_Redirects : HttpEventsTest<RecordAnswer> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        // Answers left by an earlier test must go, or a repeated id would be answered at once with
        // old data.
        g_answers.clear();
    }
    // Steps the queue until the request has its final answer. After ten seconds it records a
    // failure and returns a default Answer; the test itself goes on, and the -2 values fail its
    // checks too.
    static Answer AnswerOf(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            if (auto it = g_answers.find(id); it != g_answers.end()) return it->second;
            std::this_thread::yield();
        }
        ADD_FAILURE() << "no answer for request " << id;
        return {};
    }
};

// Each row names the request sent and the echo expected from where it landed. 307 and 308 repeat
// the method and body, while 303 turns the DELETE into a GET without its body.
TEST_F(Check27Http_Redirects, TheFinalResponsesHeadersAndBodyAreDelivered)
{
    LoopbackConnections server(8, AnswerRedirects);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        const char* landed;
    };
    const Case cases[] = {
        {"GET", "/hop/302", "", "GET /final|"},
        {"GET", "/hop/307", "", "GET /final|"},
        {"POST", "/hop/307", "a=1", "POST /final|a=1"},
        {"PUT", "/hop/308", "a=1", "PUT /final|a=1"},
        {"DELETE", "/hop/303", "a=1", "GET /final|"},
        {"GET", "/info", "", "GET /info|"},
        {"POST", "/info", "a=1", "POST /info|a=1"},
    };
    for (const Case& c : cases) {
        const std::string url = base + c.path;
        const double id =
            Call("http_request", {V(url.c_str()), V(c.method), V::Ref(REFTYPE_DS_MAP, noHeaders), V(c.body)}).Num();
        ASSERT_GE(id, 0);
        Answer a = AnswerOf(id);
        const std::string what = std::string(c.method) + " " + c.path;
        EXPECT_EQ(a.status, 0) << what;
        EXPECT_EQ(a.httpStatus, 200) << what;
        EXPECT_EQ(a.result, c.landed) << what;
        EXPECT_EQ(a.headers["X-Final"], "yes") << what;
        // Headers of the redirect or the 102 must not be mixed into those of the final response.
        EXPECT_EQ(a.headers.count("X-Hop"), 0u) << what;
        EXPECT_EQ(a.headers.count("X-Info"), 0u) << what;
    }
    // A redirect with an empty Location leads nowhere: its body is the answer.
    for (const auto& [method, body] : {std::pair{"GET", ""}, {"POST", ""}, {"POST", "a=1"}}) {
        const double id = Call("http_request", {V((base + "/nowhere").c_str()), V(method),
                                                V::Ref(REFTYPE_DS_MAP, noHeaders), V(body)})
                              .Num();
        Answer a = AnswerOf(id);
        EXPECT_EQ(a.status, 0) << method << " " << body;
        // With nowhere to go, the 302 itself counts as the final response, and the request still
        // succeeds.
        EXPECT_EQ(a.httpStatus, 302) << method << " " << body;
        EXPECT_EQ(a.result, "here") << method << " " << body;
    }
    for (const char* method : {"GET", "POST"}) {
        const std::string url = "http://u:p@127.0.0.1:" + std::to_string(server.Port()) + "/hop/307";
        const double id =
            Call("http_request", {V(url.c_str()), V(method), V::Ref(REFTYPE_DS_MAP, noHeaders), V("")}).Num();
        Answer a = AnswerOf(id);
        // Credentials in the address must still be sent after the redirect. The body is empty,
        // hence two bars in a row.
        EXPECT_EQ(a.result, std::string(method) + " /final||Authorization: Basic dTpw");
    }
    DsMap_DestroyIndex(noHeaders);
}

// Failed requests: the answer says -1, the error console says why, and a
// target buffer keeps what it held.
TEST_F(Check27Http_Redirects, FailuresAreSaidAndDeliverNothing)
{
    LoopbackConnections server(8, AnswerRedirects);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    struct Case {
        const char* method;
        std::string url;
        const char* body;
        double httpStatus;
    };
    // The last column is the status of the last response received, even though the request failed:
    // 307 for the endless redirect, 200 for the cut body, and 0 where no connection was made.
    const Case cases[] = {
        {"GET", base + "/loop", "", 307},
        {"POST", base + "/loop", "a=1", 307},
        {"GET", base + "/cut", "", 200},
        {"POST", base + "/cut", "a=1", 200},
        {"GET", "http://127.0.0.1:1/closed", "", 0},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the "HttpError:" found below belongs to this request.
        ConsoleSwap errors(g_pErrorConsole);
        const double id =
            Call("http_request", {V(c.url.c_str()), V(c.method), V::Ref(REFTYPE_DS_MAP, noHeaders), V(c.body)}).Num();
        ASSERT_GE(id, 0);
        Answer a = AnswerOf(id);
        const std::string what = std::string(c.method) + " " + c.url;
        EXPECT_EQ(a.status, -1) << what;
        EXPECT_EQ(a.httpStatus, c.httpStatus) << what;
        EXPECT_EQ(a.result, "") << what;
        EXPECT_NE(errors.console.All().find("HttpError:"), std::string::npos) << what << ": " << errors.console.All();
    }
    const int32_t target = Buffer_Create(1, 1, 1);
    ConsoleSwap errors(g_pErrorConsole);
    const double id = Call("http_request", {V((base + "/cut").c_str()), V("GET"), V::Ref(REFTYPE_DS_MAP, noHeaders),
                                            V(target)})
                          .Num();
    Answer a = AnswerOf(id);
    EXPECT_EQ(a.status, -1);
    // The default is -2, so 0 shows that the event did carry a numeric result.
    EXPECT_EQ(a.resultNumber, 0);
    // The server sent ten bytes before closing, and none of them may show up in the buffer.
    EXPECT_EQ(Buffer_Get(target)->UsedSize(), 0);
    // A failed request must also give up its hold on the buffer.
    EXPECT_EQ(Buffer_Get(target)->m_pendingOperations, 0);
    Buffer_Free(target);
    DsMap_DestroyIndex(noHeaders);
}

}  // namespace
