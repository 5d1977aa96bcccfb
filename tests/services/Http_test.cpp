// HTTP requests against a server on the loopback address that the test runs:
// the waiting line, progress, header maps, text and buffer results, refused
// headers, clamped lengths, an oversize announcement, servers that stall or
// never end, TLS trust, libcurl opened on the first request or missing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "SharedObjects.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "services/Http_Requests.h"
#include "sys/http/SysHttp.h"

// Runs the HTTP built-ins end to end against real sockets. LoopbackServer answers by path on its
// own threads, while the fixture puts RecordHttpEvent in place of the object-event dispatcher. A
// test calls a built-in by name, then pumps Http_ProcessResponses until the event with its id has
// been copied from the load map into g_httpEvents. Paths that hold a reply back wait for the
// server's release flag, so the test decides when they finish. The dispatcher and the transfer
// limits outlive a test, so the fixture saves them first and puts them back afterwards.
extern char** environ;

using namespace services_test;

namespace {

// Binds the socket to a free port of the loopback address; returns the port.
int BindLoopback(int s, sockaddr_in* a)
{
    *a = sockaddr_in{};
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the reset above, so the system picks a free one. getsockname
    // then writes the chosen port into *a, which TlsServer goes on to use as the address it
    // connects to.
    bind(s, reinterpret_cast<sockaddr*>(a), sizeof *a);
    socklen_t n = sizeof *a;
    getsockname(s, reinterpret_cast<sockaddr*>(a), &n);
    return ntohs(a->sin_port);
}

// A small HTTP/1.0-style server: one thread per connection, a reply by path.
struct LoopbackServer {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    std::atomic<bool> stop{false};
    // Held replies wait for this flag. Nothing clears it again, so a held path requested after it
    // is set answers without waiting.
    std::atomic<bool> release{false};
    // Guards requests, and workers while the acceptor is running. A worker needs it to record its
    // request, so a test must not hold it while it waits for a result.
    std::mutex lock;
    std::vector<std::string> requests;  // head + body of each request
    std::vector<std::thread> workers;
    std::atomic<int64_t> endlessSent{0};  // body bytes /endless got out

    LoopbackServer()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        port = BindLoopback(listener, &a);
        listen(listener, 32);
        acceptor = std::thread([this] {
            for (;;) {
                int c = accept(listener, nullptr, nullptr);
                // accept also returns when the destructor shuts the listener down. Testing stop as
                // well closes a connection taken at that moment instead of starting a worker for
                // it.
                if (c < 0 || stop) {
                    if (c >= 0) close(c);
                    return;
                }
                std::lock_guard<std::mutex> g(lock);
                // One thread per connection lets several held replies be open at once, which the
                // tests of the waiting line depend on.
                workers.emplace_back([this, c] { Serve(c); });
            }
        });
    }
    ~LoopbackServer()
    {
        // The order matters: the flags let waiting workers go, the shutdown wakes the blocked
        // accept, and the acceptor is joined before the workers so that the vector can no longer
        // grow while it is walked.
        stop = true;
        release = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
        for (auto& w : workers) w.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // MSG_NOSIGNAL turns a write to a connection the client has dropped into an error return;
    // otherwise SIGPIPE would end the whole test process.
    static void Send(int c, const std::string& s) { send(c, s.data(), s.size(), MSG_NOSIGNAL); }
    void WaitRelease()
    {
        while (!release && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Reads one request, records it, answers by its path and closes the connection, so every
    // request needs a connection of its own.
    void Serve(int c)
    {
        std::string in;
        char buf[4096];
        size_t headEnd;
        // The head may arrive split at any byte, so the blank line is searched for in everything
        // received so far and not in the last piece alone.
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                close(c);
                return;
            }
            in.append(buf, static_cast<size_t>(n));
        }
        size_t length = 0;
        // Leaving off the first letter finds both "Content-Length" and "content-length". The text
        // searched for is 15 characters long, so cl + 15 below is where the digits begin.
        const size_t cl = in.find("ontent-Length: ") != std::string::npos ? in.find("ontent-Length: ")
                                                                           : in.find("ontent-length: ");
        if (cl != std::string::npos && cl < headEnd) length = std::stoul(in.substr(cl + 15));
        // Part of the body may have come with the head, so this fetches what is left. With headEnd
        // at 100 and a length of 10 it reads until 114 bytes are there, the 4 being the blank
        // line.
        while (in.size() < headEnd + 4 + length) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
        {
            // Recorded before any reply goes out, so a test that has its result finds the request
            // in the list. The inner scope drops the lock before a path that may wait for release.
            std::lock_guard<std::mutex> g(lock);
            requests.push_back(in);
        }
        // Takes what lies between the first two spaces. In "GET /text HTTP/1.1" they are at 3 and
        // 9, so this is substr(4, 5), which gives "/text".
        const std::string path = in.substr(in.find(' ') + 1, in.find(' ', in.find(' ') + 1) - in.find(' ') - 1);
        const std::string body = in.substr(headEnd + 4);
        if (path == "/text") {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        } else if (path == "/dup") {
            Send(c, "HTTP/1.1 200 OK\r\nX-Dup: first\r\nX-Dup: second\r\nContent-Length: 2\r\nConnection: "
                    "close\r\n\r\nok");
        } else if (path == "/empty") {
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/hold") {
            WaitRelease();
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nheld");
        } else if (path == "/slow") {
            // Half of the ten announced bytes go out before the wait, which holds the transfer at
            // 5 of 10 for as long as the progress test needs to see it.
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n12345");
            WaitRelease();
            Send(c, "67890");
        } else if (path == "/huge") {
            // Announces 1 GiB and sends ten bytes. The connection then stays open, so an early
            // close is not what makes the request fail.
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\nConnection: close\r\n\r\n0123456789");
            WaitRelease();
        } else if (path == "/drip") {
            // A few bytes every 20 ms, for ever: fast enough for any low-speed limit.
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            while (!stop && send(c, "0123456789", 10, MSG_NOSIGNAL) == 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (path == "/stall") {
            // Without a Content-Length the body lasts until the connection closes, so the client
            // has a status of 200 and goes on waiting for data.
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            WaitRelease();
        } else if (path == "/silent") {
            // Not even a status line is sent, which is why the test expects an http_status of 0
            // for this path.
            WaitRelease();
        } else if (path == "/endless") {
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            static const std::string block(65536, 'x');
            // A failed or partial send ends the loop, which is how it stops once the client gives
            // up the connection at its cap.
            while (!stop && send(c, block.data(), block.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(block.size()))
                endlessSent += static_cast<int64_t>(block.size());
        } else if (path == "/echo") {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        } else {
            Send(c, "HTTP/1.1 500 Unknown\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
        close(c);
    }
};

// result and resultNumber hold the same map entry, split by its kind: text fills the first and a
// number the second, while the other stays "" or -1. dup is the X-Dup response header, empty when
// the server sent none.
struct HttpEvent {
    double id, status, httpStatus, contentLength, sizeDownloaded;
    std::string result, dup;
    double resultNumber;
};
// WaitResult hands out pointers into this vector, and a new event may move its elements. Read a
// result before pumping the queue again.
std::vector<HttpEvent> g_httpEvents;

// Looks a key up in a map given by index, so it serves the load map and the header map nested in
// it. A missing map or key gives a default V, which is why callers check the kind before they read
// text.
V HttpMapValue(int32_t map, const char* key)
{
    V out;
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return out;
    V k(key);
    if (DsMapEntry* e = m->Find(&k.v)) RValue_Assign(&out.v, &e->value);
    return out;
}

void RecordHttpEvent(CRoom*, int32_t, int32_t sub)
{
    // Other kinds of asynchronous event come through the same dispatcher; one of the tests posts
    // some on purpose.
    if (sub != ASYNC_HTTP) return;
    const int32_t m = g_AsyncLoadMap;
    HttpEvent e{};
    e.id = HttpMapValue(m, "id").Num();
    e.status = HttpMapValue(m, "status").Num();
    e.httpStatus = HttpMapValue(m, "http_status").Num();
    e.contentLength = HttpMapValue(m, "contentLength").Num();
    e.sizeDownloaded = HttpMapValue(m, "sizeDownloaded").Num();
    V result = HttpMapValue(m, "result");
    e.result = result.Kind() == VALUE_STRING ? result.Text() : "";
    e.resultNumber = result.Kind() == VALUE_NUMBER ? result.Num() : -1;
    V headers = HttpMapValue(m, "response_headers");
    // The entry holds the index of a second map as a number, so reading a response header takes a
    // second lookup there.
    if (headers.Kind() == VALUE_NUMBER) {
        V dup = HttpMapValue(static_cast<int32_t>(headers.Num()), "X-Dup");
        if (dup.Kind() == VALUE_STRING) e.dup = dup.Text();
    }
    g_httpEvents.push_back(e);
}

struct HttpTest : ServicesTest {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    SysHttpLimits savedLimits;
    void SetUp() override
    {
        ServicesTest::SetUp();
        savedLimits = SysHttp_GetLimits();
        // A negative index means the built-in is not registered yet. The check avoids entering the
        // area again for later tests in the same process.
        if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordHttpEvent;
        g_httpEvents.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // Requests go first, while the recorder is still installed and the buffers still exist,
        // because a request may have a buffer as the target of its answer.
        Async_ClearRequests();
        SysHttp_SetLimits(savedLimits);
        g_pSequenceDispatchObjectEvent = saved;
        Buffer_FreeAll();
        ServicesTest::TearDown();
    }
    // Steps the asynchronous queue until the result of id arrives (or 10 s pass).
    const HttpEvent* WaitResult(double id)
    {
        for (int i = 0; i < 2000; ++i) {
            // Events are delivered from inside this call, on the test's own thread, so the list
            // needs no lock.
            Http_ProcessResponses();
            // The whole list is searched on each round, so a result that arrived while the test
            // waited for another id is still found. Status 1 is progress and does not end the
            // wait.
            for (const HttpEvent& e : g_httpEvents)
                if (e.id == id && e.status != 1) return &e;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no result for request " << id;
        return nullptr;
    }
};

// Without libcurl the requests fail the documented way (an id, then a result
// of status -1), the loss is said once on the error console, and nothing
// crashes; with it back, the next request opens it and runs.
TEST_F(HttpTest, AMissingLibraryFailsEachRequestAndIsSaidOnce)
{
    LoopbackServer server;
    // An earlier test may have opened the library already. Closing it here makes the next request
    // open it again, this time by the name set below.
    SysHttp_Shutdown();
    SysHttp_SetLibraryName("libostrel-no-such-http.so.0");
    std::string said;
    {
        ConsoleSwap error(g_pErrorConsole);
        // Two requests are needed to show that the message is not repeated; with one, a message
        // per request would look the same.
        for (int i = 0; i < 2; ++i) {
            const double id = Call("http_get", {V(server.Url("/text").c_str())}).Num();
            ASSERT_GE(id, 0);
            const HttpEvent* e = WaitResult(id);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->status, -1);
            EXPECT_EQ(e->httpStatus, 0);
            EXPECT_EQ(e->result, "");
        }
        said = error.console.All();
    }
    const std::string line = "libostrel-no-such-http.so.0 not found: HTTP requests are unavailable\n";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    // The first and the last position are equal only if the text occurs exactly once.
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    {
        std::lock_guard<std::mutex> g(server.lock);
        EXPECT_TRUE(server.requests.empty());
    }

    // Null goes back to the usual library name, as the check for libcurl at the end confirms. No
    // shutdown is needed in between, since the failed attempts left nothing open.
    SysHttp_SetLibraryName(nullptr);
    const HttpEvent* e = WaitResult(Call("http_get", {V(server.Url("/text").c_str())}).Num());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->result, "hello");
    EXPECT_TRUE(SharedObjectLoaded("libcurl"));
}

// Nine requests go to a path that holds its reply, so the running ones keep their slots until the
// test releases them.
TEST_F(HttpTest, NinthRequestWaitsUntilAThreadIsFree)
{
    LoopbackServer server;
    std::vector<double> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(Call("http_get", {V(server.Url("/hold").c_str())}).Num());
    // Nothing else takes ids in this test, so they must follow one another without a gap.
    for (int i = 1; i < 9; ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
    // Pumping many times gives the queue every chance to start one request too many before the
    // counts are checked.
    for (int i = 0; i < 20; ++i) Http_ProcessResponses();
    EXPECT_EQ(HTTP_RunningCount(), HTTP_MAX_RUNNING);
    EXPECT_EQ(HTTP_StateOf(static_cast<int32_t>(ids[8])), ASYNC_STATE_WAIT_GET);
    server.release = true;
    // The first eight end and free their slots. The ninth starts after that, finds release already
    // set and gets its reply at once.
    for (double id : ids) {
        const HttpEvent* e = WaitResult(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->result, "held");
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->httpStatus, 200);
    }
    EXPECT_EQ(HTTP_RunningCount(), 0);
}

TEST_F(HttpTest, ProgressHeadersAndEmptyBodies)
{
    LoopbackServer server;
    const double slow = Call("http_get", {V(server.Url("/slow").c_str())}).Num();
    bool progressed = false;
    // Waits for the exact halfway state, 5 of 10 bytes. The server cannot go past it before
    // release is set, so the state cannot be missed by polling too slowly.
    for (int i = 0; i < 2000 && !progressed; ++i) {
        Http_ProcessResponses();
        for (const HttpEvent& e : g_httpEvents)
            if (e.id == slow && e.status == 1 && e.contentLength == 10 && e.sizeDownloaded == 5) progressed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(progressed);
    server.release = true;
    const HttpEvent* done = WaitResult(slow);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->result, "1234567890");

    const double dup = Call("http_get", {V(server.Url("/dup").c_str())}).Num();
    const HttpEvent* d = WaitResult(dup);
    ASSERT_NE(d, nullptr);
    // The server sends X-Dup twice, and the header map keeps the first value.
    EXPECT_EQ(d->dup, "first");

    const double empty = Call("http_get", {V(server.Url("/empty").c_str())}).Num();
    const HttpEvent* e = WaitResult(empty);
    ASSERT_NE(e, nullptr);
    // The request counts as failed although the server did answer; the 404 still comes through in
    // http_status.
    EXPECT_EQ(e->status, -1);
    EXPECT_EQ(e->httpStatus, 404);

    EXPECT_EQ(Call("http_get", {V(("HTTP://127.0.0.1:" + std::to_string(server.port) + "/text").c_str())}).Num(), -1);
    EXPECT_EQ(Call("http_get", {V("ftp://127.0.0.1/")}).Num(), -1);
}

TEST_F(HttpTest, RequestsIntoBuffersWithClampedLengthsAndRefusedHeaders)
{
    LoopbackServer server;
    // An empty buffer as body: the response lands in it.
    const int32_t target = Buffer_Create(1, 1, 1);
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    const double id = Call("http_request", {V(server.Url("/text").c_str()), V("GET"),
                                            V::Ref(REFTYPE_DS_MAP, noHeaders), V(target)})
                          .Num();
    const HttpEvent* e = WaitResult(id);
    ASSERT_NE(e, nullptr);
    // The bytes went into the buffer, so the result entry is a number here and not the text.
    EXPECT_EQ(e->resultNumber, 5);
    EXPECT_EQ(e->sizeDownloaded, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(target)->Data()), 5), "hello");
    // The count of pending operations must be back at zero, or the buffer would still be held by a
    // request that has ended.
    EXPECT_EQ(Buffer_Get(target)->m_pendingOperations, 0);

    // A lower-case content-length of 10 over a 20-byte body sends 10 bytes.
    const int32_t body = Buffer_Create(20, 1, 1);
    Buffer_WriteBytesByIndex(body, reinterpret_cast<const uint8_t*>("abcdefghijklmnopqrst"), 20);
    // A pair is a key, a number and a string. With a null string the number becomes the value,
    // here 10; the refused headers below pass a string instead.
    const int32_t lower = DsMap_CreateWithPairs(1, "content-length", 10.0, static_cast<const char*>(nullptr));
    const double echo = Call("http_request", {V(server.Url("/echo").c_str()), V("POST"),
                                              V::Ref(REFTYPE_DS_MAP, lower), V(body)})
                            .Num();
    const HttpEvent* r = WaitResult(echo);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->result, "abcdefghij");
    {
        std::lock_guard<std::mutex> g(server.lock);
        // The request looked for is the last one, since its result has arrived and the server
        // records before it answers. The key must go out in the script's own spelling.
        EXPECT_NE(server.requests.back().find("content-length: 10\r\n"), std::string::npos);
    }

    // A Content-Length larger than the body is clamped to it.
    const int32_t big = DsMap_CreateWithPairs(1, "Content-Length", 500.0, static_cast<const char*>(nullptr));
    // 500 is announced for a body of 10 characters. Sent unchanged, it would leave the server
    // waiting for 490 bytes that never come.
    const double clamped = Call("http_request", {V(server.Url("/echo").c_str()), V("POST"),
                                                 V::Ref(REFTYPE_DS_MAP, big), V("short body")})
                               .Num();
    const HttpEvent* c = WaitResult(clamped);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->result, "short body");

    // Header names or values with line breaks start nothing.
    const int32_t bad = DsMap_CreateWithPairs(1, "X-Bad", 0.0, "a\r\nInjected: 1");
    EXPECT_EQ(Call("http_request", {V(server.Url("/echo").c_str()), V("GET"), V::Ref(REFTYPE_DS_MAP, bad), V("")})
                  .Num(),
              -1);
    const int32_t badName = DsMap_CreateWithPairs(1, "X-Bad\nName", 0.0, "v");
    EXPECT_EQ(Call("http_request", {V(server.Url("/echo").c_str()), V("GET"), V::Ref(REFTYPE_DS_MAP, badName), V("")})
                  .Num(),
              -1);
}

// A method is sent as the request line's first word: one with a space or a
// line break would write a request of its own, so it starts nothing (and an
// empty buffer meant for the answer is free again); a plain token goes out.
TEST_F(HttpTest, MethodsThatAreNotTokensStartNothing)
{
    LoopbackServer server;
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    const int32_t target = Buffer_Create(1, 1, 1);
    // The entries cover a whole smuggled request, a space, a lone LF, a lone CR and a colon. The
    // last has no blank or break in it but is still not allowed in an HTTP method.
    const char* const bad[] = {"GET /x HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET", "GET /x", "PO\nST", "PUT\r", "A:B"};
    for (const char* method : bad) {
        EXPECT_EQ(Call("http_request", {V(server.Url("/echo").c_str()), V(method), V::Ref(REFTYPE_DS_MAP, noHeaders),
                                        V(target)})
                      .Num(),
                  -1)
            << method;
        // Checked after every refusal, because a count left behind by one method would otherwise
        // be hidden among the others.
        EXPECT_EQ(Buffer_Get(target)->m_pendingOperations, 0) << method;
    }
    EXPECT_EQ(HTTP_RunningCount(), 0);
    const double id = Call("http_request", {V(server.Url("/echo").c_str()), V("PATCH"),
                                            V::Ref(REFTYPE_DS_MAP, noHeaders), V("patched")})
                          .Num();
    const HttpEvent* e = WaitResult(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, "patched");
    // Taken after the wait, since the worker needs the lock to record. It is declared after
    // server, so it is released before the server's destructor joins the workers.
    std::lock_guard<std::mutex> g(server.lock);
    // A single recorded request shows that none of the five refused methods reached the server.
    ASSERT_EQ(server.requests.size(), 1u);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(server.requests[0].rfind("PATCH /echo HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.requests[0].find("X-Injected"), std::string::npos);
}

// Whatever a script's Content-Length says, the header sent names the number
// of body bytes that follow it, so the server never reads body bytes as the
// start of another request.
TEST_F(HttpTest, TheContentLengthSentMatchesTheBodySent)
{
    LoopbackServer server;
    // line is the header expected on the wire and echoed the body that comes back. A value of -1
    // stands for the whole body, -7 is raised to 0 and sends nothing, and 3 cuts "hello" to "hel".
    struct Case {
        const char* key;
        double value;
        const char* body;
        const char* line;
        const char* echoed;
    } cases[] = {
        {"Content-Length", -1, "hello", "\r\nContent-Length: 5\r\n", "hello"},
        {"content-length", -1, "hello", "\r\ncontent-length: 5\r\n", "hello"},
        {"Content-Length", -7, "hello", "\r\nContent-Length: 0\r\n", ""},
        {"Content-Length", 3, "hello", "\r\nContent-Length: 3\r\n", "hel"},
    };
    for (const Case& c : cases) {
        const int32_t map = DsMap_CreateWithPairs(1, c.key, c.value, static_cast<const char*>(nullptr));
        const double id = Call("http_request", {V(server.Url("/echo").c_str()), V("POST"),
                                                V::Ref(REFTYPE_DS_MAP, map), V(c.body)})
                              .Num();
        const HttpEvent* e = WaitResult(id);
        ASSERT_NE(e, nullptr) << c.key << " " << c.value;
        EXPECT_EQ(e->result, c.echoed) << c.key << " " << c.value;
        std::lock_guard<std::mutex> g(server.lock);
        const std::string& request = server.requests.back();
        EXPECT_NE(request.find(c.line), std::string::npos) << request;
        // Counts what follows the blank line, so bytes sent beyond the announced length would show
        // up here.
        EXPECT_EQ(request.size() - request.find("\r\n\r\n") - 4, strlen(c.echoed)) << request;
    }
}

// A general request carries the script's headers and nothing the transport
// would add for a form post: no content type the script did not give, no
// request to wait for a go-ahead; a string post stays a form post.
TEST_F(HttpTest, GeneralRequestsSendOnlyTheScriptsContentHeaders)
{
    LoopbackServer server;
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    // By default libcurl asks for a go-ahead with an Expect header when a post is large. Two MiB
    // are enough to bring that out if it is not turned off.
    const std::string large(2 * 1024 * 1024, 'z');
    const int32_t typed = DsMap_CreateWithPairs(1, "content-type", 0.0, "application/json");
    struct Case {
        const char* method;
        int32_t map;
        std::string body;
        const char* type;  // the Content-Type line expected, or null for none
    } cases[] = {
        {"PUT", noHeaders, "{\"a\":1}", nullptr},
        {"POST", noHeaders, "{\"a\":1}", nullptr},
        {"POST", noHeaders, large, nullptr},
        {"POST", typed, "{\"a\":1}", "\r\ncontent-type: application/json\r\n"},
    };
    for (const Case& c : cases) {
        const double id = Call("http_request", {V(server.Url("/echo").c_str()), V(c.method),
                                                V::Ref(REFTYPE_DS_MAP, c.map), V(c.body.c_str())})
                              .Num();
        const HttpEvent* e = WaitResult(id);
        ASSERT_NE(e, nullptr) << c.method;
        EXPECT_EQ(e->result.size(), c.body.size()) << c.method;
        std::lock_guard<std::mutex> g(server.lock);
        const std::string& request = server.requests.back();
        // The + 2 keeps the line break of the last header, so a search for a line with a break on
        // both sides also matches there.
        const std::string head = request.substr(0, request.find("\r\n\r\n") + 2);
        std::string lower = head;
        // tolower is undefined for negative values other than EOF, and char may be signed, hence
        // the cast.
        for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        // A header that must be present is looked for in the spelling given; one that must be
        // absent is looked for in lower case, so that no spelling slips through.
        if (c.type) EXPECT_NE(head.find(c.type), std::string::npos) << head;
        else EXPECT_EQ(lower.find("\r\ncontent-type:"), std::string::npos) << head;
        EXPECT_EQ(lower.find("\r\nexpect:"), std::string::npos) << head;
    }
}

// Header text handed to the starter (native extensions do) ends a line at
// every CR or LF alone too: no line reaches the server with a break inside.
TEST_F(HttpTest, LoneLineBreaksInHeaderTextEndTheirLine)
{
    LoopbackServer server;
    // Static because the completion is a lambda without captures, passed as a plain function; a
    // local variable would need a capture. It keeps its value between runs in one process and is
    // therefore reset on the next line.
    static std::atomic<bool> answered{false};
    answered = false;
    auto completion = [](HTTP_REQ_CONTEXT*, void*, int32_t* asyncLoad) -> int32_t {
        *asyncLoad = -1;
        answered = true;
        return -1;
    };
    // Calls the starter directly, since http_request refuses header values with breaks in them.
    // One LF and one CR alone separate the three headers, and each must come out as CR LF.
    ASSERT_TRUE(HTTP_Request(server.Url("/text").c_str(), "GET", "X-A: 1\nX-B: 2\rX-C: 3", nullptr, 0, completion,
                             nullptr, nullptr, false));
    for (int i = 0; i < 2000 && !answered; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(answered);
    std::lock_guard<std::mutex> g(server.lock);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_NE(server.requests[0].find("\r\nX-A: 1\r\nX-B: 2\r\nX-C: 3\r\n"), std::string::npos) << server.requests[0];
}

// The id a request built-in returns is its own record's, even while another
// thread posts results (and so takes ids) at the same time.
TEST_F(HttpTest, RequestIdsStayTheirsWhileOtherThreadsPost)
{
    LoopbackServer server;
    std::atomic<bool> done{false};
    // Posts without pause until told to stop, so that ids are taken on both threads at once. The
    // different event number makes RecordHttpEvent ignore these events.
    std::thread poster([&] {
        while (!done) Async_PostEvent(DsMap_CreateWithPairs(0), ASYNC_HTTP + 10);
    });
    std::vector<double> ids;
    // The replies are held back, so no request can finish and drop its record before its id is
    // looked up below.
    for (int i = 0; i < 300; ++i) ids.push_back(Call("http_get", {V(server.Url("/hold").c_str())}).Num());
    int wrong = 0;
    // A state of -1 is counted as an id with no request behind it, which is what a call would
    // return if it had picked up the poster's id.
    for (double id : ids)
        if (HTTP_StateOf(static_cast<int32_t>(id)) == -1) ++wrong;
    done = true;
    poster.join();
    EXPECT_EQ(wrong, 0);
    server.release = true;
}

// http_get_file writes the body into the save area (folders made) and names
// the file in "result"; nothing received writes nothing; a name outside the
// save area starts nothing. http_post_string sends its text as a form body.
TEST_F(HttpTest, FilesInTheSaveAreaAndStringPosts)
{
    LoopbackServer server;
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    const double got = Call("http_get_file", {V(server.Url("/text").c_str()), V("downloads/deep/reply.txt")}).Num();
    const HttpEvent* e = WaitResult(got);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->httpStatus, 200);
    // The result names the file by its full path, although the call was given a name relative to
    // the save folder.
    EXPECT_EQ(e->result, save.path + "/downloads/deep/reply.txt");
    FILE* f = fopen((save.path + "/downloads/deep/reply.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    // Asks for 16 bytes and must get 5, so extra bytes at the end of the file would be noticed.
    // The zeroed array leaves the text terminated for the comparison below.
    EXPECT_EQ(fread(text, 1, sizeof text, f), 5u);
    fclose(f);
    EXPECT_STREQ(text, "hello");

    const double empty = Call("http_get_file", {V(server.Url("/empty").c_str()), V("none.txt")}).Num();
    const HttpEvent* n = WaitResult(empty);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->status, -1);
    EXPECT_EQ(n->httpStatus, 404);
    // The empty reply must not leave even an empty file behind.
    EXPECT_EQ(access((save.path + "/none.txt").c_str(), F_OK), -1);

    const double posted = Call("http_post_string", {V(server.Url("/echo").c_str()), V("a=1&b=two")}).Num();
    const HttpEvent* p = WaitResult(posted);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->result, "a=1&b=two");
    {
        std::lock_guard<std::mutex> g(server.lock);
        const std::string& request = server.requests.back();
        EXPECT_EQ(request.rfind("POST /echo HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    }
    LoadSave_SetSaveFolder(nullptr);
}

TEST_F(HttpTest, AGigabyteAnnouncementFailsWithoutAllocating)
{
    LoopbackServer server;
    // The server keeps the connection open after ten bytes, so the failure has to come from the
    // announced size, within the ten seconds that WaitResult allows.
    const double id = Call("http_get", {V(server.Url("/huge").c_str())}).Num();
    const HttpEvent* e = WaitResult(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, -1);
    EXPECT_EQ(e->result, "");
    server.release = true;
}

// Short limits for the tests: a stall ends after a second, any request after
// totalMs.
SysHttpLimits ShortLimits(int64_t totalMs)
{
    SysHttpLimits limits;
    limits.totalMs = totalMs;
    // At 64 bytes a second a silent connection fails after about a second, while /drip sends 10
    // bytes every 20 ms, some 500 a second, and is left to the total limit. Fields not set here
    // keep their defaults.
    limits.lowSpeedBytes = 64;
    limits.lowSpeedSeconds = 1;
    return limits;
}

TEST_F(HttpTest, StalledServersFailWithinTheirLimits)
{
    LoopbackServer server;
    // Each case can end within the wait (10 s) through one limit only: the
    // drip outruns the low-speed limit, the others outlast the total one.
    struct Case {
        const char* path;
        SysHttpLimits limits;
        double httpStatus;
    } cases[] = {
        {"/drip", ShortLimits(1500), 200},
        {"/stall", ShortLimits(60000), 200},
        {"/silent", ShortLimits(60000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SysHttp_SetLimits(c.limits);
        // A new console for each case, so the error text found below cannot come from the case
        // before.
        ConsoleSwap error(g_pErrorConsole);
        const HttpEvent* e = WaitResult(Call("http_get", {V(server.Url(c.path).c_str())}).Num());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, -1);
        EXPECT_EQ(e->httpStatus, c.httpStatus);
        EXPECT_EQ(e->result, "");
        EXPECT_NE(error.console.All().find("HttpError:"), std::string::npos);
        // The slot must be free again once the failure has been reported, or stalled servers would
        // use up the slots one by one.
        EXPECT_EQ(HTTP_RunningCount(), 0);
    }
}

TEST_F(HttpTest, StalledRequestsInEverySlotFailAndLetTheNinthRun)
{
    LoopbackServer server;
    // Two seconds in total end /drip, which the low-speed limit would let run; the other two paths
    // stall and go sooner.
    SysHttp_SetLimits(ShortLimits(2000));
    const char* stalled[] = {"/drip", "/stall", "/silent"};
    std::vector<double> ids;
    // Fills every slot and mixes the ways to stall. With eight slots that makes three /drip, three
    // /stall and two /silent.
    for (int i = 0; i < HTTP_MAX_RUNNING; ++i) ids.push_back(Call("http_get", {V(server.Url(stalled[i % 3]).c_str())}).Num());
    const double ninth = Call("http_get", {V(server.Url("/text").c_str())}).Num();
    for (int i = 0; i < 20; ++i) Http_ProcessResponses();
    EXPECT_EQ(HTTP_RunningCount(), HTTP_MAX_RUNNING);
    EXPECT_EQ(HTTP_StateOf(static_cast<int32_t>(ninth)), ASYNC_STATE_WAIT_GET);
    // Succeeds when the first stalled request has failed and given up its slot, well inside the
    // wait.
    const HttpEvent* done = WaitResult(ninth);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->status, 0);
    EXPECT_EQ(done->result, "hello");
    // Some of these have failed already while the ninth was awaited. Their events are in the list,
    // so the wait finds them there.
    for (double id : ids) {
        const HttpEvent* e = WaitResult(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, -1);
    }
    EXPECT_EQ(HTTP_RunningCount(), 0);
}

// The process's resident bytes ("VmRSS") or their high-water mark ("VmHWM").
int64_t ResidentBytes(const char* key)
{
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long long kib = -1;
    const size_t n = strlen(key);
    // A line reads like "VmRSS:  2048 kB", which gives 2048 * 1024 = 2097152. Testing for the
    // colon keeps a longer name with the same beginning from matching; without a match the result
    // is -1.
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0 && line[n] == ':') kib = atoll(line + n + 1);
    fclose(f);
    return kib < 0 ? -1 : kib * 1024;
}

// Starts a new high-water mark at the current resident size.
bool ResetResidentPeak()
{
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    // On Linux, writing 5 to clear_refs sets the peak resident size back to the current one.
    const bool written = fputs("5", f) >= 0;
    // The text is buffered and reaches the kernel when the file is closed, so a refusal may show
    // in fclose alone.
    return fclose(f) == 0 && written;
}

TEST_F(HttpTest, AnEndlessBodyStopsAtTheCapAndIsHeldOnlyOnce)
{
    LoopbackServer server;
    SysHttpLimits limits;
    // 64 MiB is large enough for a second copy of the body to stand out clearly from the other
    // memory the process uses.
    limits.maxBody = 64 << 20;
    SysHttp_SetLimits(limits);
    // libcurl opens with the first request: its pages are not the body's.
    const HttpEvent* first = WaitResult(Call("http_get", {V(server.Url("/text").c_str())}).Num());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->result, "hello");
    // The memory figures come from /proc. Where they cannot be read or reset, the rest of the test
    // would have nothing to compare.
    if (!ResetResidentPeak() || ResidentBytes("VmRSS") < 0) GTEST_SKIP() << "no resident-size figures here";
    const int64_t before = ResidentBytes("VmRSS");
    const HttpEvent* e = WaitResult(Call("http_get", {V(server.Url("/endless").c_str())}).Num());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, -1);
    EXPECT_EQ(e->result, "");
    // The whole cap did arrive (the count lags one block behind the socket).
    EXPECT_GT(server.endlessSent + 65536, limits.maxBody);
    // The high-water mark also catches a copy that existed for a short while and was freed before
    // this point.
    const int64_t peak = ResidentBytes("VmHWM") - before;
    // The bound is 1.2 times the cap, 76.8 MiB here. Holding the body twice would take about 128
    // MiB and fail.
    EXPECT_LT(peak, limits.maxBody * 6 / 5) << "peak " << (peak >> 20) << " MiB over a cap of "
                                             << (limits.maxBody >> 20) << " MiB";
}

// A TLS server from the openssl program with a certificate the test makes.
struct TlsServer {
    std::string dir, cert, key;
    pid_t pid = -1;
    int port = 0;
    // Becomes true when a connection to the started server succeeds. After any earlier failure it
    // stays false, and the test is skipped.
    bool ok = false;
    TlsServer()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a literal.
        char pattern[] = "/tmp/ostrel-tls-XXXXXX";
        dir = mkdtemp(pattern);
        cert = dir + "/cert.pem";
        key = dir + "/key.pem";
        // The certificate signs itself, so the same file can serve as the CA the client trusts.
        // The address is given as a subjectAltName of type IP because the client checks the host
        // it connects to against that entry.
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                                 "subjectAltName=IP:127.0.0.1 -keyout '" +
                                 key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (system(make.c_str()) != 0) return;
        // A free port: bind to 0, read it, let it go.
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        port = BindLoopback(s, &a);
        close(s);
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-www", "-accept", accept,
                                         "-cert",   cert,       "-key",   key};
        std::vector<char*> argv;
        // argv points into the strings held by args, so args must stay alive and unchanged until
        // the program has been started.
        for (auto& s2 : args) argv.push_back(s2.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return;
        // The program needs a moment before it listens. Up to 200 tries 20 ms apart allow about
        // four seconds, with a new socket for each try.
        for (int i = 0; i < 200 && !ok; ++i) {
            int c = socket(AF_INET, SOCK_STREAM, 0);
            ok = connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(c);
            if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~TlsServer()
    {
        // pid is still -1 when the certificate could not be made, and then there is no process to
        // end. Otherwise waitpid collects the child so that it does not remain as a zombie.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        const std::string rm = "rm -rf '" + dir + "'";
        if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;
    }
};

TEST_F(HttpTest, TlsWithATrustedAndAnUntrustedCertificate)
{
    TlsServer tls;
    if (!tls.ok) GTEST_SKIP() << "the openssl program is not available";
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/";
    // Names the server's own certificate as an extra CA, so the first request passes verification.
    SysHttp_SetExtraCAFile(tls.cert.c_str());
    const HttpEvent* trusted = WaitResult(Call("http_get", {V(url.c_str())}).Num());
    ASSERT_NE(trusted, nullptr);
    EXPECT_EQ(trusted->httpStatus, 200);
    EXPECT_EQ(trusted->status, 0);
    SysHttp_SetExtraCAFile("");
    // Swapped in after the first request, so the error text must come from the second one, which
    // goes to the same server without the extra CA.
    ConsoleSwap error(g_pErrorConsole);
    const HttpEvent* untrusted = WaitResult(Call("http_get", {V(url.c_str())}).Num());
    ASSERT_NE(untrusted, nullptr);
    EXPECT_EQ(untrusted->status, -1);
    EXPECT_NE(error.console.All().find("HttpError:"), std::string::npos);
}

}  // namespace
