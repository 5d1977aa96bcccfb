// The debugger link's requests at their edges, over a real loopback
// connection: the stores of command 17 into every data structure kind,
// batches holding commands that are no data requests, watches naming
// variables and functions that do not exist, and the profiler's words
// across a debugger that leaves inside a frame.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "TestValues.h"
#include "debug/Debug_Link.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"
#include "VMAsm.h"
#include "platform/Profiler.h"

using namespace link_test;
using namespace VMAsmTypes;
using testval::Num;

namespace {

// Hand-built requests go to a paused game through a logged-in client, and a cursor reads the
// replies word by word. Store sends one element store and returns the link's verdict. The two
// fixup builders make the tables that WatchPayload appends to a watch's code, and AskWatch sends
// that as a one-watch request and decodes the answer. Replies are plain sequences without field
// names, so each check must read the fields in the order they were written; one skipped word would
// shift the rest.
struct Check25Dbg_Edges : LinkGameTest {
    void SetUp() override
    {
        LinkGameTest::SetUp();
        // The data structure builtins are entered only when a lookup fails, so a table that
        // already holds them does not get them twice.
        if (Function_FindBuiltin("ds_stack_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    // The creating builtin returns the new structure's index as a number, which has to be read
    // before the value is released.
    int32_t Make(const char* name)
    {
        RValue r = CallBuiltin(name, {});
        const int32_t index = static_cast<int32_t>(r.val);
        RValue_Release(&r);
        return index;
    }
    // The payload is kind, index, position, row, a text flag, then a string or a double; a null
    // text selects the number. The result is the word after the command number: 1 for a store
    // made, 0 for one refused.
    uint32_t Store(uint32_t kind, int32_t index, int32_t pos, int32_t row, const std::string* text, double number)
    {
        std::vector<uint8_t> p;
        Put32(p, kind);
        Put32(p, static_cast<uint32_t>(index));
        Put32(p, static_cast<uint32_t>(pos));
        Put32(p, static_cast<uint32_t>(row));
        Put32(p, text ? 1 : 0);
        if (text) PutString(p, *text);
        else PutF64(p, number);
        const std::vector<uint8_t> reply = client->Ask(17, p);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 17u);
        return c.U32();
    }
};

// Releases a builtin's result that the test has no use for.
void Drop(RValue v) { RValue_Release(&v); }

TEST_F(Check25Dbg_Edges, StoresReachEveryKindAndReadBack)
{
    const int32_t stack = Make("ds_stack_create");
    const int32_t queue = Make("ds_queue_create");
    const int32_t pq = Make("ds_priority_create");
    const int32_t map = Make("ds_map_create");
    for (int i = 0; i < 3; ++i) {
        Drop(CallBuiltin("ds_stack_push", {Num(static_cast<double>(stack)), Num(static_cast<double>(i))}));
        Drop(CallBuiltin("ds_queue_enqueue", {Num(static_cast<double>(queue)), Num(static_cast<double>(i))}));
        Drop(CallBuiltin("ds_priority_add", {Num(static_cast<double>(pq)), Num(static_cast<double>(i)), Num(static_cast<double>(i))}));
        Drop(CallBuiltin("ds_map_add", {Num(static_cast<double>(map)), Num(static_cast<double>(i)), Num(static_cast<double>(i))}));
    }
    // Takes the 0 off the head and leaves 1 and 2, so position 1 is now the last valid one and
    // position 2, valid before, must be refused.
    Drop(CallBuiltin("ds_queue_dequeue", {Num(static_cast<double>(queue))}));
    const std::string text = "stored";
    // Position 0 is the top of the stack: the store replaces the 2 pushed last, and ds_stack_top
    // must give the text below.
    EXPECT_EQ(Store(2, stack, 0, 0, &text, 0), 1u);
    EXPECT_EQ(Store(3, queue, 1, 0, nullptr, 7), 1u);
    EXPECT_EQ(Store(3, queue, 2, 0, nullptr, 7), 0u);
    // With three entries, position 2 is the last one.
    EXPECT_EQ(Store(4, pq, 2, 0, nullptr, 9), 1u);
    EXPECT_EQ(Store(1, map, 1, 0, &text, 0), 1u);
    // One past the end of the three pairs: refused, and no fourth pair is made, as the size check
    // below confirms.
    EXPECT_EQ(Store(1, map, 3, 0, &text, 0), 0u);
    RValue top = CallBuiltin("ds_stack_top", {Num(static_cast<double>(stack))});
    ASSERT_EQ(KindOf(&top), VALUE_STRING);
    EXPECT_STREQ(top.pRefString->text, "stored");
    RValue_Release(&top);
    RValue tail = CallBuiltin("ds_queue_tail", {Num(static_cast<double>(queue))});
    EXPECT_EQ(tail.val, 7);
    RValue_Release(&tail);
    EXPECT_EQ(g_DsMapPool.Get(map)->Size(), 3);
    // A refused store is answered with 0 and does not cost the debugger its connection.
    EXPECT_TRUE(client->fd >= 0 && Debug_IsConnected());
    // The pools are the process's: later tests expect no structures of ours.
    Drop(CallBuiltin("ds_stack_destroy", {Num(static_cast<double>(stack))}));
    Drop(CallBuiltin("ds_queue_destroy", {Num(static_cast<double>(queue))}));
    Drop(CallBuiltin("ds_priority_destroy", {Num(static_cast<double>(pq))}));
    Drop(CallBuiltin("ds_map_destroy", {Num(static_cast<double>(map))}));
}

TEST_F(Check25Dbg_Edges, BatchesOfCommandsThatAreNoDataRequestsWriteNoBody)
{
    // Sub-commands 2, 5, 19 and 99 are no data requests: their number, no body.
    std::vector<uint8_t> p;
    // Five sub-commands: the four in the loop and then 15, which does have a body. Putting it last
    // shows that the four wrote nothing, since a stray word would shift its number and value.
    Put32(p, 5);
    for (uint32_t sub : {2u, 5u, 19u, 99u}) Put32(p, sub);
    Put32(p, 15);
    const std::vector<uint8_t> reply = client->Ask(19, p);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 19u);
    EXPECT_EQ(c.U32(), 5u);
    for (uint32_t sub : {2u, 5u, 19u, 99u}) EXPECT_EQ(c.U32(), sub);
    EXPECT_EQ(c.U32(), 15u);
    // The body of 15 is the selected instance's id, -1 while nothing is selected.
    EXPECT_EQ(c.S32(), -1);
    EXPECT_EQ(c.Left(), 0u);
    EXPECT_TRUE(Debug_IsConnected());
}

// A watch payload: name, code, then the fixup tables as given.
std::vector<uint8_t> WatchPayload(uint32_t id, const std::vector<uint8_t>& code, const std::vector<uint8_t>& fixups)
{
    std::vector<uint8_t> p;
    // The id comes back in the reply, where AskWatch checks it.
    Put32(p, id);
    PutString(p, "watch");
    Put32(p, static_cast<uint32_t>(code.size()));
    p.insert(p.end(), code.begin(), code.end());
    p.insert(p.end(), fixups.begin(), fixups.end());
    return p;
}

std::vector<uint8_t> VariableFixup(const char* name, int32_t kind, uint32_t offset)
{
    std::vector<uint8_t> f;
    // One variable entry: its name, a count of one use, then that use's kind and byte offset in
    // the code. The three zeros at the end leave the remaining tables empty.
    Put32(f, 1);
    PutString(f, name);
    Put32(f, 1);
    Put32(f, static_cast<uint32_t>(kind));
    Put32(f, offset);
    for (int i = 0; i < 3; ++i) Put32(f, 0);
    return f;
}

std::vector<uint8_t> FunctionFixup(const char* name, uint32_t offset)
{
    std::vector<uint8_t> f;
    // The variable table comes first and is empty here; the function entry follows, and two empty
    // tables close the payload.
    Put32(f, 0);
    Put32(f, 1);
    PutString(f, name);
    Put32(f, 1);
    Put32(f, offset);
    Put32(f, 0);
    Put32(f, 0);
    return f;
}

// One watch's value: its kind, and the text when it is a string.
std::pair<uint32_t, std::string> AskWatch(Client& client, const std::vector<uint8_t>& code,
                                          const std::vector<uint8_t>& fixups)
{
    std::vector<uint8_t> request;
    Put32(request, 1);
    const std::vector<uint8_t> w = WatchPayload(3, code, fixups);
    request.insert(request.end(), w.begin(), w.end());
    const std::vector<uint8_t> reply = client.Ask(10, request);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 10u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 3u);
    // The kind is in the low 24 bits. Text is read only for kind 1, a string; for other kinds the
    // body is left unread.
    const uint32_t kind = c.U32() & 0xFFFFFFu;
    return {kind, kind == 1 ? c.Str() : std::string()};
}

TEST_F(Check25Dbg_Edges, WatchesNamingVariablesTheGameDoesNotHaveAreNotEvaluated)
{
    // A write under one unknown name, then a read under another: the read
    // must not see what the write stored (both would name one hidden id).
    for (int32_t scope : {-1, -5, -7}) {
        for (int32_t kind : {0, 3, 9}) {
            SCOPED_TRACE(testing::Message() << "scope " << scope << " kind " << kind);
            VMAsm write;
            // The fixup's offset 8 is the PopVar, after two instructions of four bytes each. The
            // code then returns 1, so a watch that had been run would answer with a number and not
            // with the text expected below.
            write.PushImm(5).Conv(I, V).PopVar(scope, 0, V).PushImm(1).Conv(I, V).Ret();
            const auto wrote = AskWatch(*client, write.Bytes(), VariableFixup("check_unknown_one", kind, 8));
            EXPECT_EQ(wrote.first, 1u);
            EXPECT_EQ(wrote.second, "Unable to evaluate");
            VMAsm read;
            // Here the variable instruction comes first, hence offset 0. A read that found the
            // stored 5 would come back as a number.
            read.PushVar(scope, 0).Ret();
            const auto got = AskWatch(*client, read.Bytes(), VariableFixup("check_unknown_two", kind, 0));
            EXPECT_EQ(got.first, 1u);
            EXPECT_EQ(got.second, "Unable to evaluate");
        }
    }
    VMAsm call;
    call.Call(0, 0).Ret();
    // Offset 4 is the word after the call's first one. Checking the text alone is enough, because
    // AskWatch fills it only for a string.
    const auto called = AskWatch(*client, call.Bytes(), FunctionFixup("check_no_such_function", 4));
    EXPECT_EQ(called.second, "Unable to evaluate");
    EXPECT_TRUE(Debug_IsConnected());
}

// The profiler's words of a status poll: node records whose links stay
// inside the table, then the per-frame samples of every frame measured.
void CheckProfilerWords(Cursor& c, int32_t frames)
{
    // A failed assertion leaves only this helper, so the calling test still reaches its
    // Profiler::Reset.
    ASSERT_EQ(c.S32(), frames);
    c.F32();
    c.F32();
    c.F32();
    const int32_t nodes = c.S32();
    ASSERT_GE(nodes, 1);
    // A table of one node is sent as its count alone; from two nodes on, each has a record of five
    // words.
    if (nodes > 1) {
        for (int32_t i = 0; i < nodes; ++i) {
            c.U32();
            c.U32();
            c.U32();
            const int32_t child = c.S32(), sibling = c.S32();
            // Links are indices into the same table: with 3 nodes the highest valid one is 2.
            EXPECT_LT(child, nodes);
            EXPECT_LT(sibling, nodes);
        }
    }
    ASSERT_EQ(c.U32(), 1u);
    for (int32_t f = 0; f < frames; ++f) {
        c.S32();
        c.S32();
        // Three words per sample, sent only when there is more than one: a count of 3 is followed
        // by 9 words, a count of 1 by none.
        const int32_t count = c.S32();
        ASSERT_GE(count, 1);
        if (count > 1)
            for (int32_t i = 0; i < count * 3; ++i) c.U32();
    }
    EXPECT_EQ(c.Left(), 0u);
}

TEST_F(Check25Dbg_Edges, ProfilerAcrossADisconnectInsideAFrameAndANewDebugger)
{
    // The fixture puts the whole header back in TearDown.
    g_GameHeader.version2 = false;
    Profiler::Start(nullptr, 0, false);
    // Captures the client pointer by reference, so the same lambda polls through the second client
    // once it has replaced the first.
    auto poll = [&](int32_t flags) {
        const std::vector<uint8_t> reply = client->Ask(1, PollPayload(1, flags));
        return reply;
    };
    poll(1);
    Profiler::BeginFrame();
    {
        // Both scopes are still open when the debugger leaves and close at the brace, inner first,
        // with no debugger connected and before EndFrame.
        ProfilerScopeGuard outer(Profiler::KIND_SCOPE, Profiler::HandleStep);
        ProfilerScopeGuard inner(Profiler::KIND_SCOPE, Profiler::HandleAlarm);
        client->Reset();
        client.reset();
        // The link notices the closed connection only while it is pumped, so this waits before the
        // scopes end.
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    }
    Profiler::EndFrame();
    client = std::make_unique<Client>(Debug_LinkPort());
    ASSERT_TRUE(client->Login());
    // Polled before the next frames, so that they run with the new debugger already asking.
    poll(1);
    for (int f = 0; f < 2; ++f) {
        Profiler::BeginFrame();
        {
            ProfilerScopeGuard outer(Profiler::KIND_SCOPE, Profiler::HandleStep);
            ProfilerScopeGuard inner(Profiler::KIND_SCOPE, Profiler::HandleCollision);
        }
        Profiler::EndFrame();
    }
    const std::vector<uint8_t> reply = poll(1);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 1u);  // the command
    c.U32();                 // paused
    c.U32();                 // echo
    c.S32();                 // average frame rate
    c.U32();
    c.U64();
    c.Str();
    // Only the two whole frames count; the one the disconnect fell into is not among them.
    CheckProfilerWords(c, 2);
    // Profiler state outlives the test, so it is cleared here.
    Profiler::Reset();
}

}  // namespace
