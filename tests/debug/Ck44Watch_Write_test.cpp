// A debugger's watch that writes a local variable of the paused code.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../core/VMScriptTable.h"
#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_Names.h"
#include "debug/Debug_LinkState.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace Ck44Watch {

struct Ck44WatchWrite : objtest::GameTest, VMScriptTable {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    CInstance* self = nullptr;
    uint64_t block = 0;
    int32_t local = -1;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);
        local = Code_Variable_Lookup("ck44_local");
        AttachScripts(4);
        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        DetachScripts();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    // The code run: code entry 1 over the assembled bytes.
    void Load(VMAsm& a)
    {
        bytes = a.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_index = 1;
        code->m_name = "ck44_writes";
        code->m_vmBuffer = buffer.get();
    }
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

bool Ck44WatchWaitForStop(Client& c, const std::atomic<bool>& finished)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(i));
        if (reply.size() >= 8 && reply[4] == 1) return true;
        if (finished) return false;
    }
    return false;
}

// The paused code goes on with the value a watch wrote to its local: one it
// had set before the break, one it had not touched yet (its locals made by
// the watch, for the paused code to read and free), and one of a script
// paused inside a call (its own local, not its caller's of the same name).
TEST_F(Ck44WatchWrite, AWatchWritingALocalChangesThePausedCodesLocal)
{
    struct Case {
        const char* what;
        bool setFirst;
        bool inCall;
        uint32_t breakAt;
    };
    const Case cases[] = {
        // ck44_local = 42 (0, 12); a statement (20, 24); return ck44_local (28, 36).
        {"a local set before the break", true, false, 20},
        // a statement (0, 4); return ck44_local (8, 16).
        {"a local the code has not set yet", false, false, 0},
        // The same in a script that the code calls after it set its own
        // ck44_local to 7.
        {"a local of a called script", true, true, 20},
        {"a local a called script has not set yet", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VMAsm paused;
        if (c.setFirst) paused.PushD(42).PopVar(-7, local, D);
        paused.PushImm(3).PopZ(I).PushVar(-7, local).Ret();
        if (c.inCall) {
            const int32_t id = AddScript("ck44_called", paused, 0);
            scripts.back().code->m_index = 2;
            VMAsm a;
            a.PushD(7).PopVar(-7, local, D).Call(id, 0).Ret();
            Load(a);
            block = Debug_CodeBlockHandle(2);
        } else {
            Load(paused);
            block = Debug_CodeBlockHandle(1);
        }
        ASSERT_NE(block, 0u);
        std::vector<uint8_t> bp;
        Put32(bp, 1);
        Put64(bp, block + c.breakAt);
        Put32(bp, 1);
        Put32(bp, 0);
        client->Send(Request(9, bp));
        client->Ask(1, PollPayload(0));
        // ck44_local = 99; then 1 as the watch's value.
        VMAsm w;
        w.PushD(99).PopVar(-7, 0, D).PushImm(1).Conv(I, V).Ret();
        const std::vector<uint8_t> watchCode = w.Bytes();
        std::vector<uint8_t> request;
        Put32(request, 1);
        Put32(request, 5);  // watch id
        PutString(request, "watch");
        Put32(request, static_cast<uint32_t>(watchCode.size()));
        request.insert(request.end(), watchCode.begin(), watchCode.end());
        Put32(request, 1);  // one variable
        PutString(request, "ck44_local");
        Put32(request, 1);
        Put32(request, 2);   // kind
        Put32(request, 12);  // the pop's word; its operand follows
        for (int i = 0; i < 3; ++i) Put32(request, 0);
        std::vector<uint8_t> reply;
        const double r = RunUnderDebugger([&](Client& cl, const std::atomic<bool>& finished) {
            if (!Ck44WatchWaitForStop(cl, finished)) return;
            reply = cl.Ask(10, request);
            cl.Send(Request(4));
        });
        ASSERT_GE(reply.size(), 16u);
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), 10u);
        EXPECT_EQ(cur.U32(), 1u);
        EXPECT_EQ(cur.U32(), 5u);
        const uint32_t kind = cur.U32() & 0xFFFFFFu;
        EXPECT_TRUE(kind == 0 || kind == 7) << kind << " (the watch ran)";
        EXPECT_EQ(r, 99.0) << "the paused code goes on with the value the debugger wrote";
        // The breakpoint off for the next case's code.
        std::vector<uint8_t> off;
        Put32(off, 1);
        Put64(off, block + c.breakAt);
        Put32(off, 0);
        Put32(off, 0);
        client->Send(Request(9, off));
        client->Ask(1, PollPayload(0));
        if (c.inCall) scripts.back().code->m_index = -1;  // the next case's script has the index
    }
}

}  // namespace Ck44Watch
