// The debugger link across stops of running bytecode: what a debugger was
// given at one stop and may still ask for at the next.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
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

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);
        // Three statements: 0-4, 8-12, 16-24.
        VMAsm a;
        a.PushImm(3).PopZ(I).PushImm(4).PopZ(I).PushImm(7).Conv(I, V).Ret();
        bytes = a.Bytes();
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
    void Breakpoint(uint32_t offset)
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, block + offset);
        Put32(p, 1);
        Put32(p, 0);
        client->Send(Request(9, p));
        client->Ask(1, PollPayload(0));
    }
    // Runs the code here while debugger() drives the client on a thread of
    // its own; the link is pumped here until that thread is done.
    void RunUnderDebugger(const std::function<void(Client&, const std::atomic<bool>&)>& debugger)
    {
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(*client, finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        try {
            EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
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

// Between two stops of one run the game's code runs (and the collector may
// free what it dropped) without a frame tick: a handle given out at the
// first stop, whether the debugger resumed or stepped, no longer stands for
// its array at the second.
TEST_F(LinkCmdCheckStopsTest, HandlesOfOneStopDoNotReachTheNext)
{
    const int32_t list = DsList_CreateIndex();
    RValue array;
    RValue_InitUndefined(&array);
    Array_Resize(RValue_InitArray(&array), 3);
    g_DsListPool.Get(list)->Add(&array);
    RValue_Release(&array);
    Breakpoint(8);
    Breakpoint(16);
    for (const uint32_t leave : {4u, 6u}) {
        SCOPED_TRACE(leave == 4 ? "resumed" : "stepped");
        uint32_t atFirst = 0, atSecond = 0;
        bool stoppedTwice = false;
        RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
            if (!WaitForStopAt(c, finished)) return;
            std::vector<uint8_t> page;
            Put32(page, 1);
            Put32(page, 0);
            Put32(page, static_cast<uint32_t>(list));
            Put32(page, static_cast<uint32_t>(-1));
            const std::vector<uint8_t> reply = c.Ask(13, page);
            Cursor cur{reply};
            cur.Take(28);
            EXPECT_EQ(cur.U32(), static_cast<uint32_t>(VALUE_ARRAY));
            const uint64_t handle = cur.U64();
            atFirst = ArrayLength(c, handle);
            std::vector<uint8_t> mode;
            Put32(mode, 0);
            c.Send(Request(leave, leave == 6 ? mode : std::vector<uint8_t>{}));
            if (!WaitForStopAt(c, finished)) return;
            stoppedTwice = true;
            atSecond = ArrayLength(c, handle);
            c.Send(Request(4));
        });
        ASSERT_TRUE(stoppedTwice);
        EXPECT_EQ(atFirst, 3u);
        EXPECT_EQ(atSecond, 0u) << "the handle of the first stop is expired";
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

}  // namespace
