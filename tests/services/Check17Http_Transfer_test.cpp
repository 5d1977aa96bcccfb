// http_get and http_get_file against a loopback server whose answers break
// off, overrun their length, loop or carry odd headers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListen.h"
#include "HttpEventsTest.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// Answers each path with its canned bytes, then closes the connection.
struct Check17ProbeServer {
    // Keyed by request path. Each reply is a whole raw response and must hold a CR LF after its
    // status line, because Answer inserts a header right behind the first one.
    std::map<std::string, std::string> replies;
    explicit Check17ProbeServer(std::map<std::string, std::string> r) : replies(std::move(r)) {}
    // The path is what stands between the first two spaces of the request: in "GET /cut HTTP/1.1"
    // they are at 3 and 8, so the four characters from 4 on are taken.
    void Answer(int c)
    {
        std::string in = Loopback_ReadRequestHead(c);
        const size_t sp = in.find(' '), sp2 = in.find(' ', sp + 1);
        const std::string path = in.substr(sp + 1, sp2 - sp - 1);
        auto it = replies.find(path);
        std::string reply = it == replies.end() ? "HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n" : it->second;
        // Every connection ends with its answer: bytes past a length are
        // never read as the next answer of a reused connection.
        reply.insert(reply.find("\r\n") + 2, "Connection: close\r\n");
        // With MSG_NOSIGNAL a client that has already hung up makes send fail instead of raising
        // SIGPIPE, which would end the whole test program.
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        // The end of the stream follows the last byte. It is the only end the body of "/close"
        // has, and it is what cuts "/cut" and "/short" off.
        shutdown(c, SHUT_WR);
        close(c);
    }
    // Declared after replies and so destroyed before it: the callback reads that map.
    LoopbackConnections connections{16, [this](int c) { Answer(c); }};
};

struct Check17ProbeResult {
    double id = -1, status = 1, httpStatus = 0;
    std::string result;
    std::map<std::string, std::string> headers;
};
std::vector<Check17ProbeResult> g_check17Probe;

// Runs as the event handler and copies the event's fields into plain strings and numbers, so the
// checks made later do not need the map to live on.
void Check17ProbeRecord(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    auto field = [](CDS_Map* mm, const char* name) -> const RValue* {
        V key(name);
        DsMapEntry* e = mm->Find(&key.v);
        return e ? &e->value : nullptr;
    };
    const RValue* status = field(m, "status");
    // Status 1 is not a final answer. Leaving those events out gives one record for each finished
    // request, which the test's wait counts on.
    if (status == nullptr || status->val == 1) return;
    Check17ProbeResult r;
    r.id = field(m, "id")->val;
    r.status = status->val;
    r.httpStatus = field(m, "http_status") ? field(m, "http_status")->val : 0;
    const RValue* text = field(m, "result");
    // A numeric result is kept as its digits, so it cannot pass for the empty text expected of a
    // failure.
    if (text && KindOf(text) == VALUE_STRING && RValue_GetText(text)) r.result = RValue_GetText(text);
    else if (text) r.result = std::to_string(text->val);
    // The field holds the index of a second map. Without the field or a live map the headers stay
    // empty, and "?" replaces a name or value that has no text, since a std::string must not be
    // built from null.
    if (const RValue* h = field(m, "response_headers"))
        if (CDS_Map* hm = DsMap_Get(static_cast<int32_t>(h->val)))
            hm->ForEach([&](DsMapEntry* e) {
                r.headers[RValue_GetText(&e->key) ? RValue_GetText(&e->key) : "?"] =
                    RValue_GetText(&e->value) ? RValue_GetText(&e->value) : "?";
            });
    g_check17Probe.push_back(r);
}

struct Check17HttpTransfer : HttpEventsTest<Check17ProbeRecord> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        // The records are global, so those of an earlier test would otherwise count towards this
        // one's answers.
        g_check17Probe.clear();
    }
};

}  // namespace

// Bodies cut short (mid-chunk, before their length, by a close), bodies past
// their length, redirect loops and a file named onto a folder: each failure
// is an event of status -1 with no result, each sound answer its bytes.
TEST_F(Check17HttpTransfer, BrokenAnswersAreFailuresAndSoundOnesKeepTheirBytes)
{
    // A chunk size is hexadecimal: "/cut" announces 16 bytes and sends 3. "/odd" is asked for only
    // through the redirect of "/moved".
    Check17ProbeServer server({
        {"/cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
        {"/short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
        {"/long", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef"},
        {"/close", "HTTP/1.1 200 OK\r\n\r\nabcdef"},
        {"/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"},
        {"/moved", "HTTP/1.1 302 Found\r\nLocation: /odd\r\nX-Redirect: yes\r\nContent-Length: 4\r\n\r\nmove"},
        {"/odd", "HTTP/1.1 200 OK\r\nx-oDD-case: v\r\nX-Huge: " + std::string(60000, 'h') +
                     "\r\nContent-Length: 2\r\n\r\nok"},
        {"/trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"},
    });
    // A null result leaves the text unchecked. The last case receives a sound answer, as "/long"
    // does above, and fails only because its target name is a folder.
    const struct {
        const char* path;
        const char* file;  // http_get_file's name, else http_get
        double status;
        const char* result;
    } cases[] = {
        {"/cut", nullptr, -1, ""},     {"/short", nullptr, -1, ""},       {"/long", nullptr, 0, "abc"},
        {"/close", nullptr, 0, "abcdef"}, {"/loop", nullptr, -1, ""},     {"/moved", nullptr, 0, "ok"},
        {"/trailer", nullptr, 0, "abc"}, {"/long", "afolder", -1, nullptr},
    };
    // Leftovers of an interrupted run go first. The inner folder keeps afolder from being empty,
    // so a plain remove of it fails too.
    std::filesystem::remove_all("check17_save");
    std::filesystem::create_directories("check17_save/afolder/inner");
    const std::string save = std::filesystem::absolute("check17_save").string();
    LoadSave_SetSaveFolder(save.c_str());
    std::vector<double> ids;
    for (const auto& c : cases) {
        const std::string url = "http://127.0.0.1:" + std::to_string(server.connections.Port()) + c.path;
        // All requests are started before any answer is processed. The ids keep the order of the
        // cases, which pairs them up again below.
        ids.push_back(c.file ? Call("http_get_file", {V(url.c_str()), V(c.file)}).Num()
                             : Call("http_get", {V(url.c_str())}).Num());
        ASSERT_GE(ids.back(), 0);
    }
    // A transfer that never finishes ends the wait after 20 seconds and fails the count below
    // instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_check17Probe.size() < ids.size() && std::chrono::steady_clock::now() < deadline) {
        Http_ProcessResponses();
        std::this_thread::yield();
    }
    // Reset ahead of the assertions: a failing ASSERT leaves the function at once and would pass
    // this folder on to later tests.
    LoadSave_SetSaveFolder(nullptr);
    ASSERT_EQ(g_check17Probe.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        // Answers may arrive in any order, so each is looked up by its request id.
        const auto r = std::find_if(g_check17Probe.begin(), g_check17Probe.end(),
                                    [&](const Check17ProbeResult& x) { return x.id == ids[i]; });
        ASSERT_NE(r, g_check17Probe.end());
        EXPECT_EQ(r->status, cases[i].status);
        if (cases[i].result) {
            EXPECT_EQ(r->result, cases[i].result);
        }
        if (std::string(cases[i].path) == "/moved") {
            // The final answer's headers only, names as sent, values whole.
            EXPECT_EQ(r->headers.count("X-Redirect"), 0u);
            EXPECT_EQ(r->headers["x-oDD-case"], "v");
            EXPECT_EQ(r->headers["X-Huge"].size(), 60000u);
        }
    }
    // The failed download must have left the folder and its content in place.
    EXPECT_TRUE(std::filesystem::is_directory("check17_save/afolder/inner"));
    std::filesystem::remove_all("check17_save");
}
