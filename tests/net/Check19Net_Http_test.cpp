// http_request against a loopback server that redirects and records what
// it is asked: the method, body and headers that go out.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "LoopbackListen.h"
#include "TestValues.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "services/Http_Requests.h"

namespace {

// One request as the server read it.
struct Check19Request {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// Answers "/NNN/..." with status NNN and a Location of the rest of the path
// (a full url of the other port when it begins "/abs/", the path itself for
// "/self"), anything else with 200 "done"; keeps every request it read.
struct Check19RedirectServer {
    std::mutex lock;
    std::vector<Check19Request> requests;
    int otherPort = 0;  // the port of "/abs/" locations
    void Answer(int c)
    {
        std::string in;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
        }
        Check19Request r;
        if (headEnd != std::string::npos) {
            const std::string head = in.substr(0, headEnd);
            r.body = in.substr(headEnd + 4);
            const size_t sp = head.find(' '), sp2 = head.find(' ', sp + 1);
            r.method = head.substr(0, sp);
            r.path = head.substr(sp + 1, sp2 - sp - 1);
            for (size_t at = head.find("\r\n"); at != std::string::npos;) {
                const size_t next = head.find("\r\n", at + 2);
                const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
                at = next;
                const size_t colon = line.find(':');
                if (colon == std::string::npos) continue;
                std::string name = line.substr(0, colon);
                for (char& ch : name) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ') ++v;
                r.headers[name] = line.substr(v);
            }
            const size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
            while (r.body.size() < length) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                r.body.append(buffer, static_cast<size_t>(n));
            }
        }
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone";
        if (r.path.size() > 4 && isdigit(static_cast<unsigned char>(r.path[1]))) {
            std::string location = r.path.substr(4);
            if (location == "/self") location = r.path;
            if (location.rfind("/abs/", 0) == 0)
                location = "http://localhost:" + std::to_string(otherPort) + location.substr(4);
            reply = "HTTP/1.1 " + r.path.substr(1, 3) + " Moved\r\nLocation: " + location +
                    "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved";
        }
        {
            std::lock_guard<std::mutex> g(lock);
            requests.push_back(r);
        }
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        close(c);
    }
    LoopbackConnections connections{16, [this](int c) { Answer(c); }};
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(connections.Port()) + path;
    }
    std::vector<Check19Request> Taken()
    {
        std::lock_guard<std::mutex> g(lock);
        return requests;
    }
};

struct Check19HttpResult {
    double id = -1, status = 1, httpStatus = 0;
    std::string result;
};
std::vector<Check19HttpResult> g_check19HttpResults;

void Check19RecordHttp(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    auto field = [m](const char* name) -> const RValue* {
        RValue key = testval::Str(name);
        DsMapEntry* e = m->Find(&key);
        RValue_Release(&key);
        return e ? &e->value : nullptr;
    };
    const RValue* status = field("status");
    if (status == nullptr || status->val == 1) return;
    Check19HttpResult r;
    r.id = field("id")->val;
    r.status = status->val;
    r.httpStatus = field("http_status")->val;
    const RValue* text = field("result");
    if (text && KindOf(text) == VALUE_STRING && RValue_GetText(text)) r.result = RValue_GetText(text);
    g_check19HttpResults.push_back(r);
}

struct Check19Http : ::testing::Test {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        if (Function_FindBuiltin("http_request") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Check19RecordHttp;
        g_check19HttpResults.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = saved;
    }
    static double Request(const std::string& url, const char* method, int32_t map, const char* body)
    {
        RValue r = CallBuiltin("http_request", {testval::Str(url.c_str()), testval::Str(method), testval::Num(map),
                                                testval::Str(body)});
        const double id = RValue_AsReal(&r);
        RValue_Release(&r);
        return id;
    }
    // Steps the asynchronous queue until the result of id arrives (or about 10 s pass).
    static const Check19HttpResult* WaitResult(double id)
    {
        for (int i = 0; i < 2000; ++i) {
            Http_ProcessResponses();
            for (const Check19HttpResult& e : g_check19HttpResults)
                if (e.id == id) return &e;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no result for request " << id;
        return nullptr;
    }
};

}  // namespace

// A 301, 302, 307 or 308 asks for the same request at the new place: the
// method and the body go again. A 303 asks for the answer elsewhere, a GET
// without the body, and so does a 301 or 302 answering a POST. Either way the
// answer is the last server's.
TEST_F(Check19Http, AMethodOfItsOwnIsFollowedWithItsBodyOrAsAGetAfterSeeOther)
{
    const struct {
        const char* method;
        const char* code;
        const char* nextMethod;
        const char* nextBody;
    } cases[] = {
        {"PUT", "301", "PUT", "hello"},     {"PUT", "302", "PUT", "hello"},    {"PUT", "303", "GET", ""},
        {"PUT", "307", "PUT", "hello"},     {"PUT", "308", "PUT", "hello"},    {"DELETE", "303", "GET", ""},
        {"PATCH", "302", "PATCH", "hello"}, {"DELETE", "301", "DELETE", "hello"}, {"POST", "301", "GET", ""},
        {"POST", "302", "GET", ""},         {"POST", "303", "GET", ""},          {"POST", "307", "POST", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.code);
        Check19RedirectServer server;
        const double id = Request(server.Url(std::string("/") + c.code + "/next"), c.method, -1, "hello");
        ASSERT_GE(id, 0);
        const Check19HttpResult* e = WaitResult(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->httpStatus, 200);
        EXPECT_EQ(e->result, "done");
        const std::vector<Check19Request> asked = server.Taken();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].method, c.method);
        EXPECT_EQ(asked[0].body, "hello");
        EXPECT_EQ(asked[1].method, c.nextMethod);
        EXPECT_EQ(asked[1].path, "/next");
        EXPECT_EQ(asked[1].body, c.nextBody);
    }
}

// The script's credentials, cookies and Host go only to the host they were
// given for; a Content-Length goes only with the body it counts (a GET announcing
// one would wait for bytes that never come). A redirect loop ends after 20
// with a failure.
TEST_F(Check19Http, FollowedRequestsKeepTheirHeadersOnlyWhereTheyHold)
{
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddStringLocked(map, "Authorization", "Basic c2VjcmV0");
    DsMap_AddStringLocked(map, "Cookie", "k=v");
    DsMap_AddStringLocked(map, "Content-Length", "5");
    DsMap_AddStringLocked(map, "X-Kept", "yes");
    DsMap_AddStringLocked(map, "Host", "example.test");
    Check19RedirectServer other;
    const struct {
        const char* path;
        bool elsewhere;    // the second request goes to the other server
        bool credentials;  // and still carries Authorization and Cookie
        const char* length;
    } cases[] = {
        {"/307/next", false, true, "5"},
        {"/303/next", false, true, ""},
        {"/307/abs/next", true, false, "5"},
        {"/303/abs/next", true, false, ""},
        {"/302/next", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Check19RedirectServer server;
        server.otherPort = other.connections.Port();
        const size_t before = other.Taken().size();
        // A POST made a GET by a 302, a PUT kept or made a GET by the others.
        const char* method = strncmp(c.path, "/302", 4) == 0 ? "POST" : "PUT";
        const Check19HttpResult* e = WaitResult(Request(server.Url(c.path), method, map, "hello"));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->result, "done");
        std::vector<Check19Request> asked = server.Taken();
        if (c.elsewhere) {
            const std::vector<Check19Request> there = other.Taken();
            ASSERT_EQ(there.size(), before + 1);
            asked.push_back(there.back());
        }
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].headers["authorization"], "Basic c2VjcmV0");
        EXPECT_EQ(asked[1].headers["x-kept"], "yes");
        EXPECT_EQ(asked[1].headers.count("authorization"), c.credentials ? 1u : 0u);
        EXPECT_EQ(asked[1].headers.count("cookie"), c.credentials ? 1u : 0u);
        EXPECT_EQ(asked[1].headers["content-length"], c.length);
        EXPECT_EQ(asked[1].headers["host"],
                  c.credentials ? "example.test" : "localhost:" + std::to_string(other.connections.Port()));
    }
    DsMap_DestroyIndex(map);

    Check19RedirectServer loop;
    const Check19HttpResult* e = WaitResult(Request(loop.Url("/301/self"), "PUT", -1, "hello"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, -1);
    EXPECT_EQ(loop.Taken().size(), 21u);
}

// A header the script gives an empty value goes out empty, not left out,
// and one of the transfer's own names given empty replaces it.
TEST_F(Check19Http, AHeaderOfAnEmptyValueIsSentEmpty)
{
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddStringLocked(map, "X-Empty", "");
    DsMap_AddStringLocked(map, "X-Blank", "  ");
    DsMap_AddStringLocked(map, "User-Agent", "");
    DsMap_AddStringLocked(map, "X-Kept", "yes");
    Check19RedirectServer server;
    const Check19HttpResult* e = WaitResult(Request(server.Url("/plain"), "GET", map, ""));
    DsMap_DestroyIndex(map);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    std::vector<Check19Request> asked = server.Taken();
    ASSERT_EQ(asked.size(), 1u);
    std::map<std::string, std::string>& h = asked[0].headers;
    EXPECT_EQ(h.count("x-empty"), 1u);
    EXPECT_EQ(h["x-empty"], "");
    EXPECT_EQ(h.count("x-blank"), 1u);
    EXPECT_EQ(h.count("user-agent"), 1u);
    EXPECT_EQ(h["user-agent"], "");
    EXPECT_EQ(h["x-kept"], "yes");
}
