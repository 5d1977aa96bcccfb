// Requests queued behind a server that does not answer cost the game little
// memory each: a game that asks for thousands of files at once must not run
// out of memory before the first answer arrives. Each still ends in its own
// failed answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"

namespace Ck37Http {

using namespace services_test;

std::set<double> g_failedIds;

void KeepFailure(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    V idKey("id"), statusKey("status");
    DsMapEntry* id = m->Find(&idKey.v);
    DsMapEntry* status = m->Find(&statusKey.v);
    if (id && status && status->value.val == -1) g_failedIds.insert(id->value.val);
}

struct Ck37HttpQueuedRequests : HttpEventsTest<KeepFailure> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_failedIds.clear();
    }
};

}  // namespace Ck37Http

using namespace Ck37Http;

TEST_F(Ck37HttpQueuedRequests, ThousandsOfWaitingRequestsHoldLittleMemory)
{
    // Listening but never accepting: every request waits for its answer.
    int port = 0;
    const int listener = Loopback_Listen(4, &port);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    constexpr int kRequests = 2000;
    const int64_t before = MemoryManager::LargeBlockBytes();
    double first = -1, last = -1;
    for (int i = 0; i < kRequests; ++i) {
        last = Call("http_get", {V(url.c_str())}).Num();
        if (i == 0) first = last;
    }
    const int64_t grown = MemoryManager::LargeBlockBytes() - before;
    EXPECT_LT(grown, int64_t{8} << 20) << "bytes held by " << kRequests << " waiting requests";
    EXPECT_EQ(last - first, kRequests - 1);

    // Nobody answers: each request, running or waiting, fails on its own.
    close(listener);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_failedIds.size() < size_t(kRequests) && std::chrono::steady_clock::now() < deadline) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(g_failedIds.size(), size_t(kRequests));
    EXPECT_EQ(*g_failedIds.begin(), first);
    EXPECT_EQ(*g_failedIds.rbegin(), last);
}
