// A step over running bytecode whose next line begins with a breakpoint
// whose condition is false: the breakpoint does not stop, and the step ends
// at that line's first instruction as it would without the breakpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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
#include "data/Header.h"
#include "debug/Debug_LinkState.h"

namespace Ck40DbgStepPastCondition {

using namespace link_test;
using namespace VMAsmTypes;

constexpr int32_t kMainIndex = 1;

// A condition: code giving n, with no fixups.
std::vector<uint8_t> Condition(int16_t n)
{
    VMAsm a;
    a.PushImm(n).Conv(I, V).Ret();
    const std::vector<uint8_t> code = a.Bytes();
    std::vector<uint8_t> p;
    PutString(p, "condition");
    Put32(p, static_cast<uint32_t>(code.size()));
    p.insert(p.end(), code.begin(), code.end());
    for (int i = 0; i < 4; ++i) Put32(p, 0);  // variables, functions, strings, string pushes
    return p;
}

// The paused code offset (command 11), or -1 when not paused in code.
int64_t PausedOffset(Client& c)
{
    std::vector<uint8_t> flags;
    Put32(flags, 0);
    const std::vector<uint8_t> reply = c.Ask(11, flags);
    Cursor cur{reply};
    if (cur.U32() != 11u || cur.U32() != 1u) return -1;
    cur.U32();
    cur.U64();
    if (cur.U64() == ~0ull) return -1;
    return cur.U32();
}

bool WaitForStop(Client& c, const std::atomic<bool>& finished)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(i));
        if (reply.size() >= 8 && reply[4] == 1) return true;
        if (finished) return false;
    }
    return false;
}

struct Ck40DbgStepPastCondition : objtest::GameTest {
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
        // Line 3 is one branch (a "break" out of a loop, say).
        VMAsm m;
        m.PushImm(1).PopZ(I);             // 0, 4      line 1
        m.PushImm(2).PopZ(I);             // 8, 12     line 2
        m.Branch(0xB6, 1);                // 16        line 3
        m.Label(1).PushImm(7).Conv(I, V).Ret();  // 20, 24, 28  line 4
        bytes = m.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_index = kMainIndex;
        code->m_name = "main";
        code->m_vmBuffer = buffer.get();

        PackDebugSide side;
        side.entryInfo.resize(2);
        side.entryInfo[kMainIndex] =
            LinesInfoBlock({{0, 0}, {4, 0}, {8, 3}, {12, 3}, {16, 6}, {20, 9}, {24, 9}, {28, 9}}, "l1\nl2\nl3\nl4");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
        ASSERT_TRUE(DebugSideFile_Parse(file));

        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        block = Debug_CodeBlockHandle(kMainIndex);
        ASSERT_NE(block, 0u);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        code.reset();
        DebugSideFile_Free();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    void Breakpoint(uint32_t offset, const std::vector<uint8_t>& condition)
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, block | offset);
        Put32(p, 1);
        Put32(p, static_cast<uint32_t>(condition.size()));
        p.insert(p.end(), condition.begin(), condition.end());
        client->Send(Request(9, p));
        client->Ask(1, PollPayload(0));  // answered after the breakpoint was taken
    }
    // Runs main here while debugger() drives the client on a thread of its
    // own; the link is pumped here until that thread is done.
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
        EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, 0, nullptr));
        RValue_Release(&result);
        finished = true;
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        client->pump = true;
    }
};

TEST_F(Ck40DbgStepPastCondition, AStepEndsOnALineWhoseBreakpointConditionIsFalse)
{
    Breakpoint(8, {});             // line 2
    Breakpoint(16, Condition(0));  // line 3, never true
    std::vector<int64_t> stops;
    RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        for (uint32_t mode : {1u, 0u}) {  // over, then into
            if (!WaitForStop(c, finished)) return;
            stops.push_back(PausedOffset(c));
            std::vector<uint8_t> p;
            Put32(p, mode);
            c.Send(Request(6, p));
        }
        if (!WaitForStop(c, finished)) return;
        stops.push_back(PausedOffset(c));
        c.Send(Request(4));
    });
    EXPECT_EQ(stops, (std::vector<int64_t>{8, 16, 20}));
}

}  // namespace Ck40DbgStepPastCondition
