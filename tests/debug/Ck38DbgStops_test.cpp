// The debugger at a breakpoint stop: the table changed while the game stands
// there, a restart asked for there, and a debugger that goes mid-request.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/VM_Break.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_LinkState.h"

namespace Ck38Dbg {

using namespace link_test;
using namespace VMAsmTypes;

// Runs a short hand-assembled code block on the test's thread while a debugger client on a second
// thread sets it breakpoints and acts at the stops. SetUp builds the code and connects the client,
// the tests arm breakpoints, and RunUnderDebugger executes the block and gives back its number.
// Breakpoints are written into the code's own words in place, so the tests compare those words
// with the copy taken before the first was armed.
struct Ck38DbgStops : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    CInstance* self = nullptr;
    uint64_t block = 0;
    uint32_t own[8] = {};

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
        code->m_name = "ck38stops";
        // A plain pointer: the fixture keeps ownership, and its members go in reverse order, the
        // code before the buffer and the buffer before the bytes.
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
    // The offset counts bytes from the start of the code, so 8 is word 2 and 16 is word 4. The
    // closing zero means no condition.
    std::vector<uint8_t> BreakpointPayload(uint32_t offset, bool on) const
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, block + offset);
        Put32(p, on ? 1 : 0);
        Put32(p, 0);
        return p;
    }
    // Runs the code while debugger() drives the client on its own thread;
    // the result's number, or -1 when the code raised.
    double RunUnderDebugger(const std::function<void(Client&, const std::atomic<bool>&)>& debugger)
    {
        // The link is now ticked by the thread running the code, so the client must not pump it
        // from its own.
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(*client, finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        double value = -1;
        // An exception leaving here would destroy a thread not yet joined, which ends the process.
        try {
            if (VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr)) value = RValue_AsReal(&result);
        } catch (...) {
        }
        finished = true;
        // The debugger may still be waiting for a reply when the code ends; ticking goes on until
        // it has returned, or the join would hang.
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

// Polls until the game reads as paused; false once the code has finished.
bool Ck38Dbg_WaitForStop(Client& c, const std::atomic<bool>& finished)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(i));
        // Byte 4 of the reply is the paused flag. It is read before finished is looked at, so a
        // stop just reported is not lost.
        if (reply.size() >= 8 && reply[4] == 1) return true;
        if (finished) return false;
    }
    return false;
}

TEST_F(Ck38DbgStops, ABreakpointClearedAtItsStopRunsTheInstructionOnceAndStaysOut)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    // The poll is answered once the breakpoint sent before it is in, so the break word can be
    // checked next.
    client->Ask(1, PollPayload(0));
    ASSERT_EQ(Words()[2], 0xFFFF0000u);
    int32_t stops = 0;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        while (Ck38Dbg_WaitForStop(c, finished)) {
            // A breakpoint put back after being cleared would stop again and make this 2.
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

TEST_F(Ck38DbgStops, ARestartAskedForAtAStopLeavesTheCodeItsOwnWords)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    client->Send(Request(9, BreakpointPayload(16, true)));
    client->Ask(1, PollPayload(0));
    int32_t stops = 0;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        while (Ck38Dbg_WaitForStop(c, finished)) {
            ++stops;
            c.Send(Request(14));
            // A way out should stops keep coming: from the fourth on the game is also told to run,
            // so the test fails by its count instead of hanging.
            if (stops > 3) c.Send(Request(4));
        }
    });
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(stops, 1) << "held disarmed after the restart";
    // Six words reach byte 23 and so take in both breakpoints, words 2 and 4.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Words()[i], own[i]) << "word " << i;
}

TEST_F(Ck38DbgStops, ADebuggerGoneMidRequestAtAStopLetsTheGameRunOnWithItsOwnCode)
{
    client->Send(Request(9, BreakpointPayload(8, true)));
    client->Send(Request(9, BreakpointPayload(16, true)));
    client->Ask(1, PollPayload(0));
    bool stopped = false;
    const double value = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        if (!Ck38Dbg_WaitForStop(c, finished)) return;
        stopped = true;
        std::vector<uint8_t> half = Request(7, {1, 0, 0, 0, 5, 0, 0, 0});
        // Three bytes short, so the link is left waiting for the rest of a request when the
        // connection drops.
        half.resize(half.size() - 3);
        c.Send(half);
        c.Reset();
    });
    // The code gives 7 without any stop too, so this shows that the debugger really left during
    // one.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(Debug_IsConnected());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Words()[i], own[i]) << "word " << i;
}

}  // namespace Ck38Dbg
