// The debugger link under requests a peer sends: game code of a watch that
// opens a modal dialog while the link's pass serves the request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "LinkClient.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Code_Function.h"
#include "debug/Debug_Link.h"
#include "sys/window/SysDialogs.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

// A dialog the user takes a moment to close.
bool DbgAudit9SlowDialog(const SysDialogRequest&, SysDialogAnswer* answer)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    answer->ok = true;
    return true;
}

struct DbgAudit9Link : LinkGameTest {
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
TEST_F(DbgAudit9Link, WatchThatOpensADialogWhileTheLinkServesIt)
{
    int32_t question = -1;
    ASSERT_TRUE(Function_Find("show_question", &question));
    SysDialog_SetBackend(DbgAudit9SlowDialog);
    VMAsm code;
    code.PushImm(1).Conv(I, V).Call(question, 1).Ret();
    std::vector<uint8_t> watch;
    Put32(watch, 1);
    Put32(watch, 5);  // watch id
    PutString(watch, "watch");
    const std::vector<uint8_t> bytes = code.Bytes();
    Put32(watch, static_cast<uint32_t>(bytes.size()));
    watch.insert(watch.end(), bytes.begin(), bytes.end());
    for (int i = 0; i < 4; ++i) Put32(watch, 0);  // no fixups, strings or pushes

    // The link is served by a thread of its own here, so that a pass that
    // never ends fails the test instead of holding it.
    client->pump = false;
    std::atomic<bool> stop{false};
    std::thread link([&stop] {
        while (!stop.load()) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::vector<uint8_t> reply = client->Ask(10, watch);
    const std::vector<uint8_t> poll = client->Ask(1, PollPayload(33));
    stop = true;
    if (reply.empty()) {
        // The pass is stuck for good: nothing after this test could run.
        fprintf(stderr, "the link's pass never ended (a watch opening a dialog)\n");
        std::abort();
    }
    link.join();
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

}  // namespace
