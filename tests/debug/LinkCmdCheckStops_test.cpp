// The debugger link across stops of running bytecode: what a debugger was
// given at one stop and may still ask for at the next; a breakpoint cleared
// at its own stop, a restart asked for there, and a debugger that goes
// mid-request.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_LinkState.h"
#include "library/DsList.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

struct LinkCmdCheckStopsTest : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    CInstance* self = nullptr;
    uint64_t block = 0;
    uint32_t own[8] = {};  // the code's words as written, before any breakpoint

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);
        // Three statements: 0-4, 8-12, 16-24; the result is 7.
        VMAsm a;
        a.PushImm(3).PopZ(I).PushImm(4).PopZ(I).PushImm(7).Conv(I, V).Ret();
        bytes = a.Bytes();
        memcpy(own, bytes.data(), std::min(sizeof own, bytes.size()));
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_index = 1;
        code->m_name = "stops";
        code->m_vmBuffer = buffer.get();
        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        block = Debug_CodeBlockHandle(1);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    const uint32_t* Words() const { return reinterpret_cast<const uint32_t*>(bytes.data()); }
    std::vector<uint8_t> BreakpointPayload(uint32_t offset, bool on) const
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, block + offset);
        Put32(p, on ? 1 : 0);
        Put32(p, 0);
        return p;
    }
    void Breakpoint(uint32_t offset)
    {
        client->Send(Request(9, BreakpointPayload(offset, true)));
        client->Ask(1, PollPayload(0));
    }
    // Runs the code here while debugger() drives the client on a thread of
    // its own; the link is pumped here until that thread is done. The
    // result's number, or -1 when the code raised.
    double RunUnderDebugger(const std::function<void(Client&, const std::atomic<bool>&)>& debugger)
    {
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(*client, finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        double value = -1;
        try {
            EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
            value = RValue_AsReal(&result);
        } catch (...) {
            ADD_FAILURE() << "the code raised";
        }
        finished = true;
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        client->pump = true;
        RValue_Release(&result);
        return value;
    }
};

bool WaitForStopAt(Client& c, const std::atomic<bool>& finished)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(i));
        if (reply.size() >= 8 && reply[4] == 1) return true;
        if (finished) return false;
    }
    return false;
}

// An array handle's length as command 12 reports it.
uint32_t ArrayLength(Client& c, uint64_t handle)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put64(p, handle);
    Put32(p, 0);
    const std::vector<uint8_t> reply = c.Ask(12, p);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 12u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.U64(), handle);
    return cur.U32();
}

// The handle of the array that a list page of list hands out.
uint64_t ListArrayHandle(const std::vector<uint8_t>& reply)
{
    Cursor cur{reply};
    cur.Take(28);
    EXPECT_EQ(cur.U32(), static_cast<uint32_t>(VALUE_ARRAY));
    return cur.U64();
}

std::vector<uint8_t> ListPage(int32_t list)
{
    std::vector<uint8_t> page;
    Put32(page, 1);
    Put32(page, 0);
    Put32(page, static_cast<uint32_t>(list));
    Put32(page, static_cast<uint32_t>(-1));
    return page;
}

// The reply to a request answered by one frame tick, as when the game runs:
// the link is ticked until the reply is there, and no more.
std::vector<uint8_t> AskInOneTick(Client& c, uint32_t command, const std::vector<uint8_t>& payload)
{
    c.pump = false;
    c.Send(Request(command, payload));
    pollfd p{c.fd, POLLIN, 0};
    for (int i = 0; i < 5000 && poll(&p, 1, 0) != 1; ++i) {
        Debug_NetworkTick();
        poll(&p, 1, 1);
    }
    std::vector<uint8_t> reply = c.Reply();
    c.pump = true;
    return reply;
}

// Between the frame tick or stop that handed out a handle and the next stop
// the game's code runs (and the collector may free what it dropped), with no
// tick in between: a handle handed out while the game ran, or at an earlier
// stop the debugger resumed or stepped from, no longer stands for its array.
TEST_F(LinkCmdCheckStopsTest, HandlesDoNotOutliveTheGameRunningOn)
{
    const int32_t list = DsList_CreateIndex();
    RValue array;
    RValue_InitUndefined(&array);
    Array_Resize(RValue_InitArray(&array), 3);
    g_DsListPool.Get(list)->Add(&array);
    RValue_Release(&array);
    Breakpoint(8);
    Breakpoint(16);
    struct Case {
        const char* name;
        uint32_t leave;  // 0: the handle is handed out by a tick while the game runs
    };
    for (const Case& k : {Case{"handed out while running", 0}, Case{"resumed", 4}, Case{"stepped", 6}}) {
        SCOPED_TRACE(k.name);
        uint64_t handle = 0;
        if (k.leave == 0) handle = ListArrayHandle(AskInOneTick(*client, 13, ListPage(list)));
        uint32_t atFirst = 0, atLast = 0;
        bool stopped = false;
        RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
            if (!WaitForStopAt(c, finished)) return;
            if (k.leave != 0) {
                handle = ListArrayHandle(c.Ask(13, ListPage(list)));
                atFirst = ArrayLength(c, handle);
                std::vector<uint8_t> mode;
                Put32(mode, 0);
                c.Send(Request(k.leave, k.leave == 6 ? mode : std::vector<uint8_t>{}));
                if (!WaitForStopAt(c, finished)) return;
            }
            stopped = true;
            atLast = ArrayLength(c, handle);
            c.Send(Request(4));
            if (k.leave == 0 && WaitForStopAt(c, finished)) c.Send(Request(4));
        });
        ASSERT_TRUE(stopped);
        EXPECT_NE(handle, 0u);
        if (k.leave != 0) {
            EXPECT_EQ(atFirst, 3u);
        }
        EXPECT_EQ(atLast, 0u) << "the handle is expired";
        EXPECT_TRUE(Debug_IsConnected());
    }
}

// A restart holds the breakpoints disarmed until the next room switch, so
// that the events the restart runs do not stop: the frame ticks in between
// leave the code's own words in place.
TEST_F(LinkCmdCheckStopsTest, RestartHoldsBreakpointsDisarmedUntilTheRoomSwitch)
{
    const auto* words = reinterpret_cast<const uint32_t*>(bytes.data());
    const uint32_t own = words[2];  // the instruction at offset 8
    Breakpoint(8);
    EXPECT_EQ(words[2], 0xFFFF0000u) << "armed between ticks";
    client->Send(Request(14));
    for (int i = 0; i < 3; ++i) client->Ask(1, PollPayload(static_cast<uint32_t>(i)));  // ticks
    EXPECT_EQ(words[2], own) << "held disarmed after the restart";
    Debug_RearmAfterRestart();
    EXPECT_EQ(words[2], 0xFFFF0000u) << "armed again at the room switch";
    client->Ask(1, PollPayload(9));
    EXPECT_EQ(words[2], 0xFFFF0000u);
}

// Breakpoints the debugger sets while a modal dialog holds the game (served
// by the keep-alive thread, which writes the code's own words back to change
// the table) are in force when the dialog's caller runs on, and so are the
// ones set before.
TEST_F(LinkCmdCheckStopsTest, BreakpointsSetDuringAModalDialogAreArmedWhenItCloses)
{
    const auto* words = reinterpret_cast<const uint32_t*>(bytes.data());
    Breakpoint(8);
    ASSERT_EQ(words[2], 0xFFFF0000u);
    client->pump = false;
    Debug_BeginModal();
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put64(p, block + 16);
    Put32(p, 1);
    Put32(p, 0);
    client->Send(Request(9, p));
    client->Ask(1, PollPayload(1));  // answered after the breakpoint was taken
    Debug_EndModal();
    client->pump = true;
    EXPECT_EQ(words[2], 0xFFFF0000u) << "set before the dialog";
    EXPECT_EQ(words[4], 0xFFFF0000u) << "set during the dialog";
}

// The same for breakpoints set while a run-time error holds the game: the
// code the error's caller runs on with stops at them.
TEST_F(LinkCmdCheckStopsTest, BreakpointsSetWhileAnErrorHoldsTheGameAreArmedAfterIt)
{
    const auto* words = reinterpret_cast<const uint32_t*>(bytes.data());
    Breakpoint(8);
    ASSERT_EQ(words[2], 0xFFFF0000u);
    client->pump = false;
    std::thread debugger([&] {
        std::atomic<bool> never{false};
        if (WaitForStopAt(*client, never)) {
            std::vector<uint8_t> p;
            Put32(p, 1);
            Put64(p, block + 16);
            Put32(p, 1);
            Put32(p, 0);
            client->Send(Request(9, p));
            client->Ask(1, PollPayload(1));
        }
        client->Send(Request(4));
    });
    // The wait serves the debugger until it resumes; no tick comes after.
    EXPECT_TRUE(Debug_TakeErrorDialog("an error"));
    debugger.join();
    client->pump = true;
    EXPECT_EQ(words[2], 0xFFFF0000u) << "set before the error";
    EXPECT_EQ(words[4], 0xFFFF0000u) << "set while it held the game";
}

// A breakpoint cleared at its own stop: the instruction runs once and the
// breakpoint stays out.
TEST_F(LinkCmdCheckStopsTest, ABreakpointClearedAtItsStopRunsTheInstructionOnceAndStaysOut)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    client->Ask(1, PollPayload(0));
    ASSERT_EQ(Words()[2], 0xFFFF0000u);
    int32_t stops = 0;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        while (WaitForStopAt(c, finished)) {
            ++stops;
            c.Send(Request(9, BreakpointPayload(8, false)));
            c.Send(Request(4));
        }
    });
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(Words()[2], own[2]);
    for (const VMBreakpoint& b : g_VMBreakpoints) EXPECT_EQ(b.address, nullptr);
}

// A restart asked for at a stop: no second stop, and the code has its own words.
TEST_F(LinkCmdCheckStopsTest, ARestartAskedForAtAStopLeavesTheCodeItsOwnWords)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    client->Send(Request(9, BreakpointPayload(16, true)));
    client->Ask(1, PollPayload(0));
    int32_t stops = 0;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        while (WaitForStopAt(c, finished)) {
            ++stops;
            c.Send(Request(14));
            if (stops > 3) c.Send(Request(4));
        }
    });
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(stops, 1) << "held disarmed after the restart";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Words()[i], own[i]) << "word " << i;
}

// Half a request and then a reset connection at a stop: the game runs on.
TEST_F(LinkCmdCheckStopsTest, ADebuggerGoneMidRequestAtAStopLetsTheGameRunOnWithItsOwnCode)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    client->Send(Request(9, BreakpointPayload(16, true)));
    client->Ask(1, PollPayload(0));
    bool stopped = false;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        if (!WaitForStopAt(c, finished)) return;
        stopped = true;
        std::vector<uint8_t> half = Request(7, {1, 0, 0, 0, 5, 0, 0, 0});
        half.resize(half.size() - 3);
        c.Send(half);
        c.Reset();
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(Debug_IsConnected());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Words()[i], own[i]) << "word " << i;
}

}  // namespace
