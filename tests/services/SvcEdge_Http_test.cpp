// HTTP built-ins at their edges: a POST that is redirected (a 301, 302 or 303
// answer is followed with a GET that carries no body, a 307 repeats the POST
// and its body, as a browser does), and http_get_file with names outside the
// save area.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "LoopbackListen.h"
#include "HttpEventsTest.h"
#include "ServicesTestUtil.h"
#include "SocketRead.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "services/Http_Requests.h"

using namespace services_test;

namespace {

// A loopback server: "/to/<code>" answers that redirect to "/landing", which
// answers with its request line and body ("POST /landing|a=1").
struct EdgeRedirectServer {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    std::mutex lock;
    // Grown by the acceptor thread under lock. The destructor reads it without the lock, which
    // holds only because the acceptor has been joined by then.
    std::vector<std::thread> workers;

    EdgeRedirectServer()
    {
        // The port is filled in before the acceptor thread starts, so Url gives a usable address
        // as soon as the constructor returns.
        listener = Loopback_Listen(8, &port);
        acceptor = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                // accept blocks between connections; the negative result once the destructor shuts
                // the listener down is what ends this thread.
                if (c < 0) return;
                std::lock_guard<std::mutex> hold(lock);
                workers.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    // The order matters: shutdown wakes the blocked accept, joining the acceptor ensures no
    // further worker is added, and only then are the workers joined. A std::thread destroyed while
    // still joinable would end the program.
    ~EdgeRedirectServer()
    {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
        for (std::thread& w : workers) w.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // MSG_NOSIGNAL makes a client that has already hung up a failed send instead of a SIGPIPE that
    // would kill the test process.
    static void Send(int c, const std::string& text) { send(c, text.data(), text.size(), MSG_NOSIGNAL); }

    static void Serve(int c)
    {
        std::string in;
        size_t headEnd = 0, length = 0;
        if (!ReadHttpRequest(c, &in, &headEnd, &length)) {
            close(c);
            return;
        }
        // For "POST /to/307 HTTP/1.1" the request line kept is "POST /to/307", the path "/to/307",
        // and the code taken from offset 4 is "307".
        const std::string requestLine = in.substr(0, in.find(" HTTP/"));
        const std::string path = requestLine.substr(requestLine.find(' ') + 1);
        if (path.rfind("/to/", 0) == 0) {
            // The Location has no host, so the client comes back to this same server and port.
            Send(c, "HTTP/1.1 " + path.substr(4) + " Moved\r\nLocation: /landing\r\nContent-Length: 0\r\n\r\n");
        } else {
            // The 4 skips the blank line's "\r\n\r\n" at headEnd. A request without a body has
            // length 0 and gives "GET /landing|" with nothing after the bar.
            const std::string reply = requestLine + "|" + in.substr(headEnd + 4, length);
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) +
                        "\r\nConnection: close\r\n\r\n" + reply);
        }
        close(c);
    }
};

// Pairs of request id and result text, which ResultOf searches after each Http_ProcessResponses.
std::vector<std::pair<double, std::string>> g_edgeRedirectResults;

void EdgeRedirectRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (m == nullptr) return;
    V idKey("id"), statusKey("status"), resultKey("result");
    DsMapEntry* id = m->Find(&idKey.v);
    DsMapEntry* status = m->Find(&statusKey.v);
    DsMapEntry* result = m->Find(&resultKey.v);
    // An event with status 1 is not taken as the result, so ResultOf keeps waiting for a later
    // one.
    if (!id || !status || status->value.val == 1) return;
    // A result that is missing or not a string is recorded as empty text: the wait still ends, and
    // the comparison then fails.
    const char* text = result && KindOf(&result->value) == VALUE_STRING ? RValue_GetText(&result->value) : "";
    g_edgeRedirectResults.emplace_back(id->value.val, text ? text : "");
}

struct SvcEdgeHttp : HttpEventsTest<EdgeRedirectRecord> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_edgeRedirectResults.clear();
    }
    static std::string ResultOf(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const auto& [got, text] : g_edgeRedirectResults)
                if (got == id) return text;
            std::this_thread::yield();
        }
        // ADD_FAILURE does not leave the function, and the ASSERT macros cannot be used in one
        // that returns a value, hence the empty text returned below.
        ADD_FAILURE() << "no result for request " << id;
        return "";
    }
};

TEST_F(SvcEdgeHttp, APostRedirectedIsFollowedAsABrowserFollowsIt)
{
    EdgeRedirectServer server;
    struct Case {
        const char* code;
        const char* landed;
    };
    const Case cases[] = {
        {"301", "GET /landing|"},
        {"302", "GET /landing|"},
        {"303", "GET /landing|"},
        {"307", "POST /landing|a=1"},
    };
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    for (const Case& c : cases) {
        const std::string url = server.Url(std::string("/to/") + c.code);
        const double posted = Call("http_post_string", {V(url.c_str()), V("a=1")}).Num();
        ASSERT_GE(posted, 0);
        EXPECT_EQ(ResultOf(posted), c.landed) << "http_post_string, " << c.code;
        const double requested = Call("http_request", {V(url.c_str()), V("POST"), V::Ref(REFTYPE_DS_MAP, noHeaders), V("a=1")}).Num();
        ASSERT_GE(requested, 0);
        EXPECT_EQ(ResultOf(requested), c.landed) << "http_request, " << c.code;
    }
    DsMap_DestroyIndex(noHeaders);
}

// A name the save area refuses starts no request, makes no file or folder
// where it points, and is said once on the error console.
TEST_F(SvcEdgeHttp, FileNamesOutsideTheSaveAreaAreRefusedOnce)
{
    svc_test::TempDir save, outside;
    LoadSave_SetSaveFolder(save.path.c_str());
    // In turn: one level up, one down and two up (so also just above the save folder), an absolute
    // path, and an empty name.
    const std::string escapes[] = {"../escape.txt", "deep/../../escape.txt", outside.path + "/made/escape.txt", ""};
    for (const std::string& name : escapes) {
        // Swapped anew for each name, so the count of one piece below covers that name's message
        // alone.
        ConsoleSwap errors(g_pErrorConsole);
        EXPECT_EQ(Call("http_get_file", {V("http://127.0.0.1:9/x"), V(name.c_str())}).Num(), -1) << name;
        ASSERT_EQ(errors.console.pieces.size(), 1u) << name << ": " << errors.console.All();
        EXPECT_NE(errors.console.pieces[0].find("Error! not allowing file operation with filename"), std::string::npos);
    }
    // The parent folder "made" must be absent too: the refusal comes before any folder is created
    // for the file.
    EXPECT_EQ(access((outside.path + "/made").c_str(), F_OK), -1);
    EXPECT_EQ(HTTP_RunningCount(), 0);
    LoadSave_SetSaveFolder(nullptr);
}

}  // namespace
