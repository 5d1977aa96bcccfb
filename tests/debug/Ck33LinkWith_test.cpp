// The debugger link while the game stands at a breakpoint inside a
// with-block over a struct: what command 11 reports of that place, and a
// debugger that leaves with a large reply still going out (the code runs on,
// the next debugger logs in and is answered).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "debug/Debug_LinkState.h"
#include "library/Buffer_Manager.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

// Holds one hand-assembled code entry and the debugger client that watches it. Load must run
// before Breakpoint and Run, which use the block handle and the entry it sets. Members are
// destroyed in reverse order, so the entry goes before the buffer its m_vmBuffer points to.
struct Ck33LinkWith : objtest::GameTest {
    // Copied when the fixture is constructed, before SetUp loads a game, so TearDown can put the
    // earlier header back.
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
        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        // This also runs after a failed assertion in SetUp, when the client may still be null;
        // resetting a null pointer does nothing.
        client.reset();
        Debug_LinkReset();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    void Load(VMAsm& a)
    {
        bytes = a.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer->m_localCount = 4;
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        // The same index is passed to Debug_CodeBlockHandle below, which ties the handle to this
        // entry.
        code->m_index = 1;
        code->m_name = "with_stop";
        code->m_vmBuffer = buffer.get();
        block = Debug_CodeBlockHandle(1);
    }
    // Sends command 9 with one record: a count of 1, the position, 1 for on and 0 for no
    // condition. The position is the block handle plus a byte offset, and the poll that follows
    // waits for an answer before the code is started.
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
    // Runs the entry on this thread while the debugger callback talks from a second one.
    // "finished" tells the callback that the code has returned; "done" tells this thread that the
    // callback has.
    void Run(const std::function<void(Client&, const std::atomic<bool>&)>& debugger, int32_t argc, RValue* args)
    {
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(*client, finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        // An exception leaving this function would destroy a thread still joinable, which ends the
        // process, so it becomes a test failure here.
        try {
            EXPECT_TRUE(VM_ExecuteCode(code.get(), self, self, &result, argc, args));
        } catch (...) {
            ADD_FAILURE() << "the code raised";
        }
        finished = true;
        // The callback may still be waiting for a reply after the code returns. Joining without
        // ticking the link could then block both threads.
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        client->pump = true;
        RValue_Release(&result);
    }
};

// Polls until the second word of the reply is 1, the paused state. Byte 4 is that word's low byte,
// hence the size check. Gives up once the code has finished or ten seconds have passed.
bool Ck33LinkWithWaitForStop(Client& c, const std::atomic<bool>& finished)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(i));
        if (reply.size() >= 8 && reply[4] == 1) return true;
        if (finished) return false;
    }
    return false;
}

TEST_F(Ck33LinkWith, StopInsideAStructWithAndADebuggerLeavingMidReply)
{
    const int32_t mark = Code_Variable_Lookup("ck33_link_mark");
    // with (argument0) { self.mark = 1 } return 7
    VMAsm a;
    // The push takes bytes 0 to 7 and the with-entry 8 to 11, so the body starts at 12. Label 3 is
    // the exit and label 2 the loop's start.
    a.PushVar(-15, BuiltinGlobalsStart + 2).PushEnv(3, true).Label(2);  // 0, 8
    a.PushD(1).PopVar(-1, mark, D);                                     // 12, 24
    a.Label(3).PopEnv(2);                                               // 32
    a.PushImm(7).Conv(I, V).Ret();
    Load(a);
    // Offset 12 is the body's first instruction: the struct is already self, but mark is not yet
    // written.
    Breakpoint(12);
    const int32_t buffer = Buffer_Create(3000, 1, 1);
    RValue arg;
    ZBObjectBase* target = RValue_SetNewStruct(&arg);
    // Filled in by the debugger thread and read after Run has joined it, so they need no lock.
    uint32_t selfWord = 0, selfKind = 0, otherWord = 0, offset = 0;
    int32_t selfObjectKind = -1;
    Run(
        [&](Client& c, const std::atomic<bool>& finished) {
            if (!Ck33LinkWithWaitForStop(c, finished)) {
                ADD_FAILURE() << "no stop";
                return;
            }
            std::vector<uint8_t> flags;
            Put32(flags, 0x7F);
            const std::vector<uint8_t> state = c.Ask(11, flags);
            Cursor cur{state};
            EXPECT_EQ(cur.U32(), 11u);
            EXPECT_EQ(cur.U32(), 1u);
            // Cursor reads in sequence, so fields that are not checked must still be consumed to
            // reach the ones after them.
            cur.U32();
            cur.U64();
            EXPECT_EQ(cur.U64(), block);
            offset = cur.U32();
            selfWord = cur.U32();
            selfKind = cur.U32() & 0xFFFFFFu;
            cur.U64();
            selfObjectKind = cur.S32();
            otherWord = cur.U32();
            // About 4 MB of buffer pages, left unread, and the debugger goes.
            std::vector<uint8_t> pages;
            // A count, then a buffer and offset pair for each page: 4 + 4000 * 8 = 32004 bytes of
            // request for a far larger reply.
            Put32(pages, 4000);
            for (int i = 0; i < 4000; ++i) {
                Put32(pages, static_cast<uint32_t>(buffer));
                Put32(pages, 0);
            }
            c.Send(Request(16, pages));
            // Gives the main thread time to start sending the reply before the connection is
            // dropped.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.Reset();
        },
        1, &arg);
    EXPECT_EQ(offset, 12u);
    EXPECT_EQ(selfWord, 0xFFFFFFFFu) << "self is the struct, sent as a value";
    EXPECT_EQ(selfKind, static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(selfObjectKind, target->m_kind);
    EXPECT_EQ(otherWord, static_cast<uint32_t>(self->m_id)) << "other is the instance that ran the with";
    RValue v;
    RValue_InitUndefined(&v);
    // Nothing else in the test writes mark, so a number here shows that execution went on past the
    // breakpoint.
    Variable_GetValue(target, mark, NO_ARRAY_INDEX, &v, false, false);
    EXPECT_EQ(KindOf(&v), static_cast<uint32_t>(VALUE_NUMBER)) << "the body ran on";
    RValue_Release(&v);
    // target is a plain pointer to the struct arg holds, so arg is released after its last use.
    RValue_Release(&arg);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(Debug_IsConnected());
    Client next(Debug_LinkPort());
    ASSERT_TRUE(next.Login());
    const std::vector<uint8_t> reply = next.Ask(1, PollPayload(5));
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.U32(), 0u) << "not paused";
    // The poll's own number comes back, so this reply belongs to the new debugger's request.
    EXPECT_EQ(cur.U32(), 5u);
    Buffer_Free(buffer);
}

}  // namespace
