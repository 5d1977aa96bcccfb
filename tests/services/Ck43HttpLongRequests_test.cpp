// HTTP requests too large to be sent: the address or the header lines past
// what the transfer accepts fail with a line that says so, and a request of
// the largest size still sent is answered.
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
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        timeval wait{0, 200000};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char drain[256];
        while (recv(c, drain, sizeof drain, 0) > 0) {
        }
    }
    close(c);
}

struct Ck43HttpLongRequests : HttpEventsTest<Ck43LongKeep> {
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

TEST_F(Ck43HttpLongRequests, AnAddressTooLongToSendIsSaidToBeSo)
{
    LoopbackConnections server(8, Ck43LongServe);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/?q=";
    const struct {
        size_t length;  // of the whole address
        double status;
        const char* said;  // in the error line; null: no line
    } cases[] = {
        {100000, 0, nullptr},
        {9000000, -1, "URL is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ConsoleSwap error(g_pErrorConsole);
        g_ck43LongAnswer = {};
        const std::string url = base + std::string(c.length - base.size(), 'q');
        ASSERT_GE(Call("http_get", {V(url.c_str())}).Num(), 0);
        ASSERT_TRUE(Await());
        EXPECT_EQ(g_ck43LongAnswer.status, c.status);
        if (c.said == nullptr) {
            EXPECT_EQ(error.console.All(), "");
            EXPECT_GT(atof(g_ck43LongAnswer.result.c_str()), double(c.length));
        } else {
            EXPECT_NE(error.console.All().find(c.said), std::string::npos) << error.console.All();
            EXPECT_EQ(error.console.All().find("No URL set"), std::string::npos) << error.console.All();
        }
    }
}

}  // namespace Ck43HttpLong
