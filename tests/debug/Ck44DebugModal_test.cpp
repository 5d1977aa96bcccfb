// The debugger link's keep-alive thread around a modal dialog whose end is
// never told (its built-in raised a script error after the dialog's start):
// the main thread serving the link ends it, at the frame's tick or at a stop.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"

using namespace link_test;

namespace Ck44Debug {

// The threads of this process named name (as the system lists them).
int Ck44DebugThreadsNamed(const std::string& name)
{
    int found = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) ++found;
    }
    closedir(tasks);
    return found;
}

struct Ck44DebugModalError : LinkGameTest {};

// show_message given a value it cannot show raises its error after the
// dialog's start told the link to keep the debugger served: the error goes
// on to the game's report (the error wait, with a debugger connected) and the
// dialog never says it ended. From then on the main thread serves the link
// itself, so the keep-alive thread ends then instead of pumping the debug
// server beside it.
TEST_F(Ck44DebugModalError, ErrorInsideTheDialogBuiltinEndsTheKeepAliveAtTheNextTick)
{
    EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    Debug_LinkWireHooks();
    client->Send(Request(4));  // running
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    ASSERT_EQ(Ck44DebugThreadsNamed("Debugger Thread"), 0);
    ConsoleCapture quiet;
    RValue nothing;
    nothing.kind = VALUE_NULL;
    nothing.flags = 0;
    nothing.ptr = nullptr;
    bool raised = false;
    try {
        RValue r = CallBuiltin("show_message", {nothing});
        RValue_Release(&r);
    } catch (const ZBTXSException&) {
        raised = true;
    }
    ASSERT_TRUE(raised) << "show_message(null) raises";
    Debug_NetworkTick();  // the frame's tick after the event the error ended
    EXPECT_EQ(Ck44DebugThreadsNamed("Debugger Thread"), 0) << "no second pump beside the main thread";
    // Served by the tick alone.
    const std::vector<uint8_t> reply = client->Ask(1, PollPayload(31));
    Cursor cur{reply};
    cur.Take(8);
    EXPECT_EQ(cur.U32(), 31u);
}

}  // namespace Ck44Debug

namespace Ck44Debug {

// A code entry of three statements run under a connected debugger.
struct Ck44DebugModalStop : objtest::GameTest {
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
        // Statements at 0-4, 8-12 and 16-24; the result is 7.
        VMAsm a;
        a.PushImm(3).PopZ(VMAsmTypes::I).PushImm(4).PopZ(VMAsmTypes::I).PushImm(7).Conv(VMAsmTypes::I, VMAsmTypes::V).Ret();
        bytes = a.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_index = 1;
        code->m_name = "ck44_stops";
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
};

// A dialog whose end never came left its keep-alive thread; the code then
// stops at a breakpoint. The wait ends that thread, and once the debugger
// resumes, the instruction the breakpoint stood on runs as it is.
TEST_F(Ck44DebugModalStop, StopAfterADialogThatNeverEndedRunsItsInstruction)
{
    std::vector<uint8_t> bp;
    Put32(bp, 1);
    Put64(bp, block + 8);
    Put32(bp, 1);
    Put32(bp, 0);
    client->Send(Request(9, bp));
    client->Ask(1, PollPayload(0));
    const auto* words = reinterpret_cast<const uint32_t*>(bytes.data());
    ASSERT_EQ(words[2], 0xFFFF0000u) << "armed";
    Debug_BeginModal();  // a dialog's start, its end never told
    client->pump = false;
    std::atomic<bool> finished{false}, done{false};
    bool stopped = false;
    std::thread debugger([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (uint32_t i = 0; std::chrono::steady_clock::now() < deadline && !finished; ++i) {
            const std::vector<uint8_t> reply = client->Ask(1, PollPayload(i));
            if (reply.size() >= 8 && reply[4] == 1) {
                stopped = true;
                break;
            }
        }
        client->Send(Request(4));
        done = true;
    });
    RValue result;
    RValue_InitUndefined(&result);
    double value = -1;
    ConsoleCapture quiet;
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
    debugger.join();
    client->pump = true;
    RValue_Release(&result);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(value, 7.0);
    EXPECT_EQ(Ck44DebugThreadsNamed("Debugger Thread"), 0);
    EXPECT_EQ(std::string(quiet.error.Text()).find("break instruction"), std::string::npos) << quiet.error.Text();
    EXPECT_EQ(words[2], 0xFFFF0000u) << "armed again after the stop";
}

}  // namespace Ck44Debug
