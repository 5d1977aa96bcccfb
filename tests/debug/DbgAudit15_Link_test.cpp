// The debugger link while the game stands at a breakpoint and the player
// closes the window (the quit that ends the wait), and the frame rate the
// status poll averages when frames take no measurable time.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_LinkState.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

int32_t s_DbgAudit15Pumps = 0;
bool s_DbgAudit15Quit = false;

struct DbgAudit15Link : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    DebugLinkHooks savedHooks = g_DebugLinkHooks;
    std::unique_ptr<Client> client;
    // The code the breakpoints are in outlives the link (its reset writes
    // the code's own words back).
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        s_DbgAudit15Pumps = 0;
        s_DbgAudit15Quit = false;
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        g_DebugLinkHooks = savedHooks;
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
};

// Stopped at a breakpoint, the window's close arrives while the game waits:
// the wait ends, but the game stayed paused, so that each instruction after
// it stopped and waited again at once (pumping the window and the link per
// instruction: a long loop took minutes to reach the game's end), and so did
// every breakpoint hit again. The game runs on to its end unpaused and stops
// no more.
TEST_F(DbgAudit15Link, AQuitWhileStoppedAtABreakpointLetsTheCodeRunOnWithoutStopping)
{
    constexpr int32_t kStatements = 2000;
    VMAsm a;
    for (int32_t i = 0; i < kStatements; ++i) a.PushImm(1).PopZ(I);
    a.PushImm(7).Conv(I, V).Ret();
    bytes = a.Bytes();
    buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    code = std::make_unique<CCode>(0x3FFFFFF0, 0);
    code->m_index = 1;
    code->m_name = "loop";
    code->m_vmBuffer = buffer.get();
    const uint64_t block = Debug_CodeBlockHandle(1);
    ASSERT_NE(block, 0u);
    std::vector<uint8_t> p;
    Put32(p, 2);
    for (const uint32_t offset : {0u, 8u * (kStatements / 2)}) {
        Put64(p, block + offset);
        Put32(p, 1);
        Put32(p, 0);
    }
    client->Send(Request(9, p));
    client->Ask(1, PollPayload(0));

    // The player closes the window while the game waits at the first stop.
    g_DebugLinkHooks.pumpMessages = [] {
        ++s_DbgAudit15Pumps;
        s_DbgAudit15Quit = true;
    };
    g_DebugLinkHooks.quitPending = [] { return s_DbgAudit15Quit; };
    CInstance* self = Create(0);
    ASSERT_NE(self, nullptr);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
    EXPECT_EQ(RValue_AsReal(&result), 7) << "the code ran to its end";
    RValue_Release(&result);
    EXPECT_EQ(s_DbgAudit15Pumps, 1) << "waits after the quit";
    EXPECT_FALSE(Debug_IsPaused());
}

// Old-format data: the status poll sends the average of the frame rates the
// ticks collected. A frame that took no measurable time has an infinite rate,
// and the average was converted to an int32 out of its range (the most
// negative number on this machine). It is held at the largest.
TEST_F(DbgAudit15Link, AnInfiniteFrameRateAveragesToTheLargestNumberNotTheMostNegative)
{
    g_GameHeader.version2 = false;
    const struct {
        float rate;
        int32_t average;
    } cases[] = {{INFINITY, INT32_MAX}, {240.5f, 240}, {3e9f, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        static float rate;
        rate = c.rate;
        g_DebugLinkHooks.realFps = [] { return rate; };
        client->Ask(1, PollPayload(0));  // empties the samples
        for (int i = 0; i < 3; ++i) Debug_NetworkTick();
        const std::vector<uint8_t> reply = client->Ask(1, PollPayload(5));
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), 1u);
        EXPECT_EQ(cur.U32(), 0u) << "paused";
        EXPECT_EQ(cur.U32(), 5u) << "echo";
        EXPECT_EQ(cur.S32(), c.average);
    }
}

}  // namespace
