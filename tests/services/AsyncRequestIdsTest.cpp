// Request ids past the largest 32-bit integer: the counter starts again at 0
// instead of handing out negative ids, which read as a request refused.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"

using namespace services_test;

namespace {

struct Check21Http_RequestIds : ServicesTest {
    int32_t saved = 0;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        Async_ClearRequests();
        saved = *Async_IdCounter();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        *Async_IdCounter() = saved;
        ServicesTest::TearDown();
    }
};

TEST_F(Check21Http_RequestIds, TheLargestIdIsFollowedByZero)
{
    LoopbackConnections server(8, [](int c) {
        char buffer[2048];
        recv(c, buffer, sizeof buffer, 0);
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    *Async_IdCounter() = INT32_MAX - 1;
    Async_PostEvent(-1, ASYNC_SYSTEM_EVENT);
    EXPECT_EQ(Async_PeekNextId(), INT32_MAX);
    // The next request takes the largest id, and the one after it 0.
    const double id = Call("http_get", {V(url.c_str())}).Num();
    EXPECT_EQ(id, INT32_MAX);
    EXPECT_EQ(Async_PeekNextId(), 0);
    EXPECT_EQ(Call("http_get", {V(url.c_str())}).Num(), 0);
    EXPECT_EQ(Async_PeekNextId(), 1);
    // Answered before the test ends: no transfer is left to the HTTP worker
    // while later tests run.
    for (int i = 0; i < 2000 && Async_PendingCount() > 0; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Async_PendingCount(), 0);
}

}  // namespace
