// A reply larger than the link's backlog limit (a big image, many buffer
// pages) goes out over several ticks; requests the debugger sends meanwhile
// are answered after it, and only a client that takes nothing is closed.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkTypes.h"
#include "library/Buffer_Manager.h"

using namespace link_test;

namespace {

constexpr int32_t kPageBytes = 1024;

struct Audit25Dbg_Backlog : LinkGameTest {
    int32_t buffer = -1;
    void SetUp() override
    {
        LinkGameTest::SetUp();
        buffer = Buffer_Create(kPageBytes, buffer_fixed, 1);
        ASSERT_GE(buffer, 0);
    }
    void TearDown() override
    {
        Buffer_Free(buffer);
        LinkGameTest::TearDown();
    }
    // Command 16 asking for the buffer's one page n times: a reply of about
    // n kilobytes.
    std::vector<uint8_t> ManyPages(int32_t n) const
    {
        std::vector<uint8_t> p;
        Put32(p, static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            Put32(p, static_cast<uint32_t>(buffer));
            Put32(p, 0);
        }
        return Request(16, p);
    }
};

TEST_F(Audit25Dbg_Backlog, RequestsSentWhileABigReplyGoesOutAreAnsweredAfterIt)
{
    // Well past the backlog limit, so most of it waits in the outbox.
    const int32_t pages = static_cast<int32_t>(kDebugOutboxMax / kPageBytes) + 4000;
    std::vector<uint8_t> both = ManyPages(pages);
    const std::vector<uint8_t> poll = Request(1, PollPayload(77));
    both.insert(both.end(), poll.begin(), poll.end());
    client->Send(both);
    const std::vector<uint8_t> big = client->Reply();
    ASSERT_FALSE(big.empty());
    Cursor c{big};
    EXPECT_EQ(c.U32(), 16u);
    EXPECT_EQ(c.U32(), static_cast<uint32_t>(pages));
    const std::vector<uint8_t> status = client->Reply();
    ASSERT_FALSE(status.empty());
    Cursor s{status};
    EXPECT_EQ(s.U32(), 1u);
    const Status parsed = ParseStatus(s);
    EXPECT_EQ(parsed.echo, 77u);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BACKLOG), 0u);
}

TEST_F(Audit25Dbg_Backlog, AClientThatTakesNothingIsClosedOnceTheBacklogPassesTheLimit)
{
    // The big reply, then small requests whose replies pile up unread.
    const int32_t pages = static_cast<int32_t>(kDebugOutboxMax / kPageBytes) + 4000;
    client->pump = false;
    client->Send(ManyPages(pages));
    const std::vector<uint8_t> more = ManyPages(512);
    for (int32_t i = 0; i < 64 && Debug_IsConnected(); ++i) {
        client->Send(more);
        Debug_NetworkTick();
        Debug_NetworkTick();
    }
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BACKLOG), 1u);
}

}  // namespace
