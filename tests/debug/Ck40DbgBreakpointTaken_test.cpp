// A breakpoint taken out of the code by a pass of the link that runs inside
// the code (a long run keeps the link served) just after the loop fetched
// its break word: the instruction runs on, with no stop.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LinkClient.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_LinkState.h"
#include "platform/Timing.h"

namespace Ck40DbgBreakpointTaken {

using namespace link_test;
using namespace VMAsmTypes;

constexpr int32_t kCodeIndex = 1;
constexpr uint32_t kBreakOffset = 8;  // the third instruction
// The link's pump inside code comes every this many instructions.
constexpr uint32_t kTickInstructions = 20000;

// Each wait at a stop asks whether the window was closed: answered yes, so
// that the test goes on; counted, as each is the game standing still.
int32_t g_Waits = 0;
bool g_WaitedUnconnected = false;
bool CountWait()
{
    ++g_Waits;
    if (!Debug_IsConnected()) g_WaitedUnconnected = true;
    return true;
}

struct Ck40DbgBreakpointTaken : LinkGameTest {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    CInstance* self = nullptr;
    uint64_t block = 0;

    void SetUp() override
    {
        LinkGameTest::SetUp();
        self = Create(0);
        ASSERT_NE(self, nullptr);
        VMAsm a;
        a.PushImm(1).PopZ(I);            // 0, 4
        a.PushImm(2).PopZ(I);            // 8, 12
        a.PushImm(7).Conv(I, V).Ret();   // 16, 20, 24
        bytes = a.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_index = kCodeIndex;
        code->m_name = "ck40_taken";
        code->m_vmBuffer = buffer.get();
        block = Debug_CodeBlockHandle(kCodeIndex);
        ASSERT_NE(block, 0u);
        client->Send(Request(4));  // running
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
        g_Waits = 0;
        g_WaitedUnconnected = false;
        g_DebugLinkHooks.quitPending = CountWait;
    }
    void TearDown() override
    {
        code.reset();
        LinkGameTest::TearDown();
    }
    std::vector<uint8_t> Breakpoint(bool on) const
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, block | kBreakOffset);
        Put32(p, on ? 1 : 0);
        Put32(p, 0);  // no condition
        return p;
    }
    // Runs the code with the link's pump due at the breakpoint's instruction.
    double Run()
    {
        g_DebugLink.instructions = kTickInstructions - 3;
        g_DebugLink.lastTick = Timing_Time() - 1000000;
        RValue result;
        RValue_InitUndefined(&result);
        EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
        const double r = KindOf(&result) == VALUE_NUMBER ? result.val : -1;
        RValue_Release(&result);
        return r;
    }
};

// Cleared by the debugger in that pass, the breakpoint does not stop; the
// debugger gone in that pass, the game does not stand waiting for it.
TEST_F(Ck40DbgBreakpointTaken, ABreakpointTakenOutJustBeforeItsInstructionDoesNotStop)
{
    client->Send(Request(9, Breakpoint(true)));
    client->Ask(1, PollPayload(0));  // answered once the breakpoint is in
    EXPECT_EQ(Run(), 7.0);
    EXPECT_EQ(g_Waits, 1) << "the armed breakpoint stops";

    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the debugger left" : "the breakpoint was cleared");
        g_Waits = 0;
        g_WaitedUnconnected = false;
        client->Send(Request(9, Breakpoint(true)));
        client->Ask(1, PollPayload(0));
        // Read by the pump inside the run, not before it.
        client->pump = false;
        if (leave) client->Reset();
        else client->Send(Request(9, Breakpoint(false)));
        EXPECT_EQ(Run(), 7.0);
        EXPECT_EQ(g_Waits, 0);
        EXPECT_FALSE(g_WaitedUnconnected);
        client->pump = true;
        if (leave) {
            EXPECT_FALSE(Debug_IsConnected());
        }
    }
}

}  // namespace Ck40DbgBreakpointTaken
