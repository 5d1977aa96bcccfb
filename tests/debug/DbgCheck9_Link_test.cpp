// The debugger link under requests a peer sends: game code of a watch that
// opens a modal dialog while the link's pass serves the request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "LinkClient.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Link.h"
#include "library/DsList.h"
#include "sys/window/SysDialogs.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

// A dialog the user takes a moment to close.
bool DbgCheck9SlowDialog(const SysDialogRequest&, SysDialogAnswer* answer)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    answer->ok = true;
    return true;
}

// A watch's payload: watch id, name, code, no fixups, strings or pushes.
void DbgCheck9PutWatch(std::vector<uint8_t>& request, uint32_t id, const std::vector<uint8_t>& code)
{
    Put32(request, id);
    PutString(request, "watch");
    Put32(request, static_cast<uint32_t>(code.size()));
    request.insert(request.end(), code.begin(), code.end());
    for (int i = 0; i < 4; ++i) Put32(request, 0);
}

// Serves the link from a thread of its own while it lives, so that the
// client's waits (about 5 s for each reply) bound what a request may take.
struct DbgCheck9LinkThread {
    std::atomic<bool> stop{false};
    std::thread thread;
    DbgCheck9LinkThread()
        : thread([this] {
              while (!stop.load()) {
                  Debug_NetworkTick();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~DbgCheck9LinkThread() { Join(); }
    void Join()
    {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    DbgCheck9LinkThread(const DbgCheck9LinkThread&) = delete;
    DbgCheck9LinkThread& operator=(const DbgCheck9LinkThread&) = delete;
};

struct DbgCheck9Link : LinkGameTest {
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        LinkGameTest::TearDown();
    }
};

// A watch whose code asks a question (a modal dialog), asked for while the
// game is paused: the pass serving the request is inside the server's receive
// pass when the dialog opens. The dialog's keep-alive thread used to start and pump the
// same server, waiting for the socket lock that pass holds, and the dialog's
// end then waited for that thread for good: the game hung. The reply comes
// and the link serves on.
TEST_F(DbgCheck9Link, WatchThatOpensADialogWhileTheLinkServesIt)
{
    int32_t question = -1;
    ASSERT_TRUE(Function_Find("show_question", &question));
    SysDialog_SetBackend(DbgCheck9SlowDialog);
    VMAsm code;
    code.PushImm(1).Conv(I, V).Call(question, 1).Ret();
    std::vector<uint8_t> watch;
    Put32(watch, 1);
    DbgCheck9PutWatch(watch, 5, code.Bytes());

    // A pass that never ends fails the test instead of holding it.
    client->pump = false;
    auto link = std::make_unique<DbgCheck9LinkThread>();
    const std::vector<uint8_t> reply = client->Ask(10, watch);
    const std::vector<uint8_t> poll = client->Ask(1, PollPayload(33));
    if (reply.empty()) {
        // The pass is stuck for good: nothing after this test could run.
        fprintf(stderr, "the link's pass never ended (a watch opening a dialog)\n");
        std::abort();
    }
    link.reset();
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 10u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 5u);
    ASSERT_FALSE(poll.empty());
    Cursor p{poll};
    p.Take(8);
    EXPECT_EQ(p.U32(), 33u) << "the status poll's echo";
    EXPECT_TRUE(Debug_IsConnected());
}

// A request of many watches, each an endless loop that counts in a variable
// of the game's one instance:
// each watch is ended after its own budget, and together they run no more
// than a few watches' worth. Each used to run its full budget, so that one
// request of a few thousand held the game for minutes.
TEST_F(DbgCheck9Link, ManyEndlessWatchesInOneRequestAreBoundedTogether)
{
    CInstance* counting = Create(0);
    ASSERT_NE(counting, nullptr);
    const int32_t counter = Code_Variable_Lookup("dbg9_count");
    constexpr int32_t kObjectScope = 0;  // the first instance of object type 0
    constexpr uint32_t kAdd = 0x0C, kBranch = 0xB6;
    VMAsm loop;
    loop.Label(1).PushVar(kObjectScope, counter).PushImm(1).Conv(I, V).Bin(kAdd, V, V);
    loop.PopVar(kObjectScope, counter, V).Branch(kBranch, 1);
    constexpr uint32_t kWatches = 12;
    std::vector<uint8_t> request;
    Put32(request, kWatches);
    for (uint32_t i = 0; i < kWatches; ++i) DbgCheck9PutWatch(request, i, loop.Bytes());
    RValue zero;
    RValue_InitReal(&zero, 0);
    ASSERT_TRUE(Variable_SetValue(counting, counter, NO_ARRAY_INDEX, &zero));

    const std::vector<uint8_t> reply = client->Ask(10, request);
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 10u);
    ASSERT_EQ(c.U32(), kWatches);
    for (uint32_t i = 0; i < kWatches; ++i) {
        EXPECT_EQ(c.U32(), i);
        EXPECT_EQ(c.U32() & 0xFFFFFFu, static_cast<uint32_t>(VALUE_STRING));
        EXPECT_EQ(c.Str(), "Unable to evaluate");
    }
    RValue count;
    RValue_InitUndefined(&count);
    ASSERT_TRUE(Variable_GetValue(counting, counter, NO_ARRAY_INDEX, &count, false, false));
    // Six instructions a round: at most four watches' budgets of rounds for
    // the whole request, at least one watch's.
    const double rounds = RValue_AsReal(&count);
    RValue_Release(&count);
    EXPECT_GT(rounds, 1000000 / 6 - 10);
    EXPECT_LE(rounds, 4 * 1000000 / 6 + 1);
    EXPECT_TRUE(Debug_IsConnected());
}

// An array of structs asked for whole (command 12): each element gets a
// handle of its own (handles are kept by hash, so that an array of hundreds
// of thousands is answered in time linear in it).
TEST_F(DbgCheck9Link, LargeArrayOfStructsIsSentWithAHandleEach)
{
    constexpr int32_t kStructs = 4000;
    RValue array;
    RefArray* items = RValue_InitArray(&array);
    ASSERT_TRUE(Array_Resize(items, kStructs));
    for (int32_t i = 0; i < kStructs; ++i) JS_NewObject(&items->items[i]);
    const int32_t list = DsList_CreateIndex();
    g_DsListPool.Get(list)->Add(&array);
    RValue_Release(&array);

    client->pump = false;
    DbgCheck9LinkThread link;
    std::vector<uint8_t> page;
    Put32(page, 1);
    Put32(page, 0);  // ds_list
    Put32(page, static_cast<uint32_t>(list));
    Put32(page, 0);
    const std::vector<uint8_t> pageReply = client->Ask(13, page);
    Cursor p{pageReply};
    p.Take(28);  // command, count, kind, index, start, size, count
    ASSERT_EQ(p.U32() & 0xFFFFFFu, static_cast<uint32_t>(VALUE_ARRAY));
    const uint64_t handle = p.U64();

    std::vector<uint8_t> request;
    Put32(request, 1);
    Put64(request, handle);
    Put32(request, 0);
    const std::vector<uint8_t> reply = client->Ask(12, request);
    link.Join();
    ASSERT_FALSE(reply.empty()) << "no reply while the client waited";
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 12u);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U64(), handle);
    ASSERT_EQ(c.U32(), static_cast<uint32_t>(kStructs));
    c.Take(8);
    std::vector<uint64_t> handles;
    for (int32_t i = 0; i < kStructs && c.Left() > 0; ++i) {
        EXPECT_EQ(c.U32() & 0xFFFFFFu, static_cast<uint32_t>(VALUE_STRUCT));
        handles.push_back(c.U64());
        c.S32();
    }
    ASSERT_EQ(handles.size(), static_cast<size_t>(kStructs));
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end()) << "a handle each";
    EXPECT_EQ(handles.front(), handle + 1);
    EXPECT_TRUE(Debug_IsConnected());
}

}  // namespace
