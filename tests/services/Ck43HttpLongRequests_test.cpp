// HTTP requests too large to be sent: an address or header lines past what
// the transfer accepts fail with a line that says so (not as a request given
// no address, or as memory run out), and large ones below that are sent.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "SocketRead.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/Console.h"

using namespace services_test;

namespace Ck43HttpLong {

// Carries the outcome of one request from the async event handler to the test. The handler fills
// it from the event's map, the test resets it before each request, and Await polls done. Since
// status 0 is both the initial value and the value of a success, done alone tells that an answer
// has come.
struct Answer {
    bool done = false;
    double status = 0;
    std::string result;
};
Answer g_ck43LongAnswer;

void Ck43LongKeep(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    auto find = [m](const char* name) {
        V key(name);
        return m->Find(&key.v);
    };
    const DsMapEntry* status = find("status");
    // A map without a status, or with status 1, leaves done false, so Await keeps polling until a
    // final event arrives.
    if (status == nullptr || status->value.val == 1) return;  // progress
    g_ck43LongAnswer.done = true;
    g_ck43LongAnswer.status = status->value.val;
    const DsMapEntry* result = find("result");
    if (result && KindOf(&result->value) == VALUE_STRING && RValue_GetText(&result->value))
        g_ck43LongAnswer.result = RValue_GetText(&result->value);
}

// Answers every request with the size of its head, in bytes.
void Ck43LongServe(int c)
{
    std::string in;
    size_t headEnd = 0, length = 0;
    if (ReadHttpRequest(c, &in, &headEnd, &length)) {
        const std::string size = std::to_string(headEnd);
        const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size.size()) +
                                "\r\nConnection: close\r\n\r\n" + size;
        // MSG_NOSIGNAL turns a client that has already gone into a failed send instead of a
        // SIGPIPE that would end the test process.
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        // Closing a socket with unread input can reset the connection and lose the reply, so what
        // is left is read until the peer closes or 200,000 microseconds (0.2 s) pass without data.
        timeval wait{0, 200000};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char drain[256];
        while (recv(c, drain, sizeof drain, 0) > 0) {
        }
    }
    close(c);
}

struct Ck43HttpLongRequests : HttpEventsTest<Ck43LongKeep> {
    // Pumps the responses from the test's own thread until the handler sets done. The 20 second
    // limit turns a lost event into a failed assertion instead of a hang.
    static bool Await()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g_ck43LongAnswer.done && std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_ck43LongAnswer.done;
    }
};

TEST_F(Ck43HttpLongRequests, AddressesAndHeadersTooLargeToSendAreSaidToBeSo)
{
    LoopbackConnections server(8, Ck43LongServe);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/?q=";
    // In the last row neither 600,000 part reaches a length refused on its own above it; together
    // they make 1,200,000, and the header message is expected.
    const struct {
        size_t urlLength, headerLength;  // the whole address, one header's value
        double status;
        const char* said;  // in the error line; null: none, and the request arrives
    } cases[] = {
        {100000, 0, 0, nullptr},
        {2000000, 0, -1, "URL is too long"},
        {9000000, 0, -1, "URL is too long"},
        {100, 200000, 0, nullptr},
        {100, 1100000, -1, "header lines are too large"},
        {600000, 600000, -1, "header lines are too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.urlLength) + " " + std::to_string(c.headerLength));
        ConsoleSwap error(g_pErrorConsole);
        g_ck43LongAnswer = {};
        // The subtraction is unsigned, so urlLength must not be below the base, which has at most
        // 26 characters with a five-digit port; the smallest case, 100, leaves at least 74.
        const std::string url = base + std::string(c.urlLength - base.size(), 'q');
        const int32_t headers = DsMap_CreateWithPairs(0);
        if (c.headerLength > 0) DsMap_AddStringLocked(headers, "X-Long", std::string(c.headerLength, 'h').c_str());
        // Even a request too large to send returns a non-negative id here; its failure comes
        // later, as status -1 in the event.
        ASSERT_GE(Call("http_request", {V(url.c_str()), V("GET"), V(double(headers)), V("")}).Num(), 0);
        ASSERT_TRUE(Await());
        Call("ds_map_destroy", {V(double(headers))});
        EXPECT_EQ(g_ck43LongAnswer.status, c.status);
        const std::string said = error.console.All();
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
            EXPECT_GT(atof(g_ck43LongAnswer.result.c_str()), double(c.urlLength + c.headerLength));
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_EQ(said.find("No URL set"), std::string::npos) << said;
            EXPECT_EQ(said.find("Out of memory"), std::string::npos) << said;
        }
    }
}

}  // namespace Ck43HttpLong
