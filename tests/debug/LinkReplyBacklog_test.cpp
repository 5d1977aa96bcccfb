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

struct Check25Dbg_Backlog : LinkGameTest {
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

TEST_F(Check25Dbg_Backlog, RequestsSentWhileBigRepliesGoOutAreAnsweredAfterThem)
{
    // Each big reply well past the backlog limit, so most of it waits in the
    // outbox; the requests sent in one go, as a debugger does at connection
    // (side file, description, polls).
    const int32_t pages = static_cast<int32_t>(kDebugOutboxMax / kPageBytes) + 4000;
    const std::vector<std::vector<char>> sequences = {{'B', 'P'}, {'B', 'P', 'B', 'P'}, {'B', 'B', 'P', 'P'}};
    for (const std::vector<char>& sequence : sequences) {
        SCOPED_TRACE(std::string(sequence.begin(), sequence.end()));
        std::vector<uint8_t> all;
        uint32_t echo = 0;
        for (char k : sequence) {
            const std::vector<uint8_t> r = k == 'B' ? ManyPages(pages) : Request(1, PollPayload(++echo));
            all.insert(all.end(), r.begin(), r.end());
        }
        client->Send(all);
        echo = 0;
        for (char k : sequence) {
            const std::vector<uint8_t> reply = client->Reply();
            ASSERT_FALSE(reply.empty());
            Cursor c{reply};
            if (k == 'B') {
                EXPECT_EQ(c.U32(), 16u);
                EXPECT_EQ(c.U32(), static_cast<uint32_t>(pages));
            } else {
                EXPECT_EQ(c.U32(), 1u);
                EXPECT_EQ(ParseStatus(c).echo, ++echo);
            }
        }
        EXPECT_TRUE(Debug_IsConnected());
    }
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_BACKLOG), 0u);
}

TEST_F(Check25Dbg_Backlog, AClientThatTakesNothingIsClosedOnceTheBacklogPassesTheLimit)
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
