// The debugger link while the game stands at a breakpoint and the player
// closes the window (the quit that ends the wait), a step asked for while the
// game stands between frames, and the frame rate the status poll averages
// when frames take no measurable time.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "DebugCodeEntry.h"
#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "data/DebugSideFile.h"
#include "debug/Debug_LinkState.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

int32_t s_DbgCheck15Pumps = 0;
bool s_DbgCheck15Quit = false;

struct DbgCheck15Link : objtest::GameTest {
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
        s_DbgCheck15Pumps = 0;
        s_DbgCheck15Quit = false;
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
TEST_F(DbgCheck15Link, AQuitWhileStoppedAtABreakpointLetsTheCodeRunOnWithoutStopping)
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
        ++s_DbgCheck15Pumps;
        s_DbgCheck15Quit = true;
    };
    g_DebugLinkHooks.quitPending = [] { return s_DbgCheck15Quit; };
    CInstance* self = Create(0);
    ASSERT_NE(self, nullptr);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
    EXPECT_EQ(RValue_AsReal(&result), 7) << "the code ran to its end";
    RValue_Release(&result);
    EXPECT_EQ(s_DbgCheck15Pumps, 1) << "waits after the quit";
    EXPECT_FALSE(Debug_IsPaused());
}

// Old-format data: the status poll sends the average of the frame rates the
// ticks collected. A frame that took no measurable time has an infinite rate,
// and the average was converted to an int32 out of its range (the most
// negative number on this machine). It is held at the largest.
TEST_F(DbgCheck15Link, AnInfiniteFrameRateAveragesToTheLargestNumberNotTheMostNegative)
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

// Paused between frames (no code running), the debugger steps into, over or
// out: the game is to stop at the first line of code that runs. A step over
// or out began at call depth 0 there, and stopped only at a depth at or below
// it, which no running code has: the game ran on and never stopped. Each
// stops at the code's first line now.
TEST_F(DbgCheck15Link, AStepAskedForBetweenFramesStopsAtTheFirstLineThatRuns)
{
    VMAsm a;
    a.PushImm(3).PopZ(I);           // 0, 4: line 1
    a.PushImm(7).Conv(I, V).Ret();  // 8, 12, 16: line 2
    bytes = a.Bytes();
    buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    code = std::make_unique<CCode>(0x3FFFFFF0, 0);
    code->m_index = 1;
    code->m_name = "lines";
    code->m_vmBuffer = buffer.get();
    PackDebugSide side;
    side.entryInfo.resize(2);
    side.entryInfo[1] = LinesInfoBlock({{0, 0}, {4, 0}, {8, 3}, {12, 3}, {16, 3}}, "l1\nl2");
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
    ASSERT_TRUE(DebugSideFile_Parse(file));
    const uint64_t block = Debug_CodeBlockHandle(1);
    CInstance* self = Create(0);
    ASSERT_NE(self, nullptr);

    for (const uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        client->Send(Request(3));
        ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
        std::vector<uint8_t> step;
        Put32(step, mode);
        client->Send(Request(6, step));
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));

        // The code runs here; the debugger waits for the stop on a thread of
        // its own, reads where it is and resumes.
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        uint64_t stoppedAt = ~0ull;
        std::thread debugger([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline && !finished; ++i) {
                const std::vector<uint8_t> poll = client->Ask(1, PollPayload(i));
                if (poll.size() < 8 || poll[4] != 1) continue;
                std::vector<uint8_t> flags;
                Put32(flags, 0);
                const std::vector<uint8_t> state = client->Ask(11, flags);
                Cursor c{state};
                c.Take(20);  // command, paused, heap words
                const uint64_t at = c.U64();
                stoppedAt = at == ~0ull ? at : at + c.U32();
                client->Send(Request(4));
                break;
            }
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
        RValue_Release(&result);
        finished = true;
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        debugger.join();
        client->pump = true;
        EXPECT_EQ(stoppedAt, block) << "stopped at the first line";
        EXPECT_EQ(Debug_StepMode(), -1);
    }
    DebugSideFile_Free();
}

}  // namespace
