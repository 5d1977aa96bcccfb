// The debugger link's source lines across side files (the lines of a code
// entry come from the side file read last, also when it was given the block
// and has the size of the one before), and a debugger that leaves while a
// breakpoint's condition holds the game in a dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "DebugCodeEntry.h"
#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "data/DebugSideFile.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkLines.h"
#include "debug/Debug_LinkState.h"
#include "sys/window/SysDialogs.h"

namespace Ck48DebugLink {

constexpr int32_t kCk48LinesIndex = 1;

// A side file whose code entry 1 has two lines: offset 0 on the first, 8 on
// the second.
std::vector<uint8_t> Ck48LinesSideFile(const std::string& text)
{
    PackDebugSide side;
    side.entryInfo.resize(kCk48LinesIndex + 1);
    side.entryInfo[kCk48LinesIndex] = link_test::LinesInfoBlock({{0, 0}, {8, 6}}, text);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
    return file;
}

struct Ck48DebugLinkLines : ::testing::Test {
    void TearDown() override { DebugSideFile_Free(); }
};

// The next game of the process reads its own side file, which the allocator
// may place in the block the last game's had: with the same size, its code
// entries' lines (a step's stops, a run-time error's line) are its own, not
// those the last game's file gave the same code index.
TEST_F(Ck48DebugLinkLines, ASideFileReadIntoTheBlockOfTheOneBeforeGivesItsOwnLines)
{
    CCode code(0x3FFFFFF0, 0);
    code.m_index = kCk48LinesIndex;
    const std::vector<uint8_t> first = Ck48LinesSideFile("alpha\nomega");
    const std::vector<uint8_t> second = Ck48LinesSideFile("gamma\ndelta");
    ASSERT_EQ(first.size(), second.size());

    ASSERT_TRUE(DebugSideFile_Parse(first));
    int32_t line = 0;
    std::string text;
    ASSERT_TRUE(Debug_SourceLineAt(&code, 8, &line, &text));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(text, "omega");

    // The first game's file goes; the second's bytes land in its block.
    std::vector<uint8_t> block = std::move(g_DebugSideFile.bytes);
    const uint8_t* const place = block.data();
    DebugSideFile_Free();
    block.assign(second.begin(), second.end());
    ASSERT_EQ(block.data(), place);
    ASSERT_TRUE(DebugSideFile_Parse(std::move(block)));
    ASSERT_EQ(g_DebugSideFile.bytes.data(), place);

    ASSERT_TRUE(Debug_SourceLineAt(&code, 8, &line, &text));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(text, "delta");
    ASSERT_TRUE(Debug_SourceLineAt(&code, 0, &line, &text));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(text, "gamma");
}

// ---- a debugger leaving during a condition's dialog ----

constexpr int32_t kCk48StepMainIndex = 1, kCk48StepCalleeIndex = 2;

using Ck48StepCode = link_test::CodeEntry;

CCode* g_ck48StepCallee = nullptr;
CCode* Ck48StepResolveCallee(int32_t index) { return index == 0 ? g_ck48StepCallee : nullptr; }

std::atomic<bool> g_ck48DialogOpen{false};
std::atomic<bool> g_ck48StoppedAlone{false};

// A question the user answers only once the debugger has gone (the link's
// keep-alive thread has served the disconnect meanwhile): No.
bool Ck48StepLeavingDialog(const SysDialogRequest&, SysDialogAnswer* answer)
{
    g_ck48DialogOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Debug_IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer->ok = false;
    return true;
}

// A question the user answers once the debugger has asked for a step
// (served meanwhile on the link's keep-alive thread): No.
bool Ck48StepAskedDuringDialog(const SysDialogRequest&, SysDialogAnswer* answer)
{
    g_ck48DialogOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Debug_StepMode() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer->ok = false;
    return true;
}

struct Ck48DebugLinkStep : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<link_test::Client> client;
    Ck48StepCode main, callee;
    CInstance* self = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_ck48step"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);
        using namespace VMAsmTypes;
        // main: line 1, line 2 calls the callee, lines 3 and 4.
        VMAsm m;
        m.PushImm(1).PopZ(I);                        // 0, 4
        m.Call(FUNCTION_ID_SCRIPT_BASE, 0).PopZ(V);  // 8, 16
        m.PushImm(3).PopZ(I);                        // 20, 24
        m.PushImm(7).Conv(I, V).Ret();               // 28, 32, 36
        VMAsm c;
        c.PushImm(5).PopZ(I);           // 0, 4
        c.PushImm(6).Conv(I, V).Ret();  // 8, 12, 16
        link_test::MakeCodeEntry(main, m, kCk48StepMainIndex, "ck48step_main");
        link_test::MakeCodeEntry(callee, c, kCk48StepCalleeIndex, "ck48step_callee");
        g_ck48StepCallee = callee.code.get();
        VM_SetScriptResolver(Ck48StepResolveCallee);

        PackDebugSide side;
        side.entryInfo.resize(3);
        side.entryInfo[kCk48StepMainIndex] = link_test::LinesInfoBlock(
            {{0, 0}, {4, 0}, {8, 3}, {16, 3}, {20, 6}, {24, 6}, {28, 9}, {32, 9}, {36, 9}}, "l1\nl2\nl3\nl4");
        side.entryInfo[kCk48StepCalleeIndex] = link_test::LinesInfoBlock({{0, 0}, {4, 0}, {8, 3}, {12, 3}, {16, 3}}, "s1\ns2");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
        ASSERT_TRUE(DebugSideFile_Parse(file));

        client = link_test::StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        g_ck48DialogOpen = false;
        g_ck48StoppedAlone = false;
        // A stop with no debugger to resume it would hold the game for good:
        // it is noted, and the game runs on as after a closed window.
        g_DebugLinkHooks.quitPending = [] {
            if (Debug_IsConnected()) return false;
            g_ck48StoppedAlone = true;
            return true;
        };
        SysDialog_SetBackend(Ck48StepLeavingDialog);
    }
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        client.reset();
        Debug_LinkReset();
        VM_SetScriptResolver(nullptr);
        g_ck48StepCallee = nullptr;
        DebugSideFile_Free();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    // The condition of the callee's breakpoint: it asks a question (a modal
    // dialog) and gives the answer.
    static std::vector<uint8_t> QuestionCondition()
    {
        using namespace VMAsmTypes;
        int32_t question = -1;
        EXPECT_TRUE(Function_Find("show_question", &question));
        VMAsm asks;
        asks.PushImm(1).Conv(I, V).Call(question, 1).Ret();
        const std::vector<uint8_t> code = asks.Bytes();
        std::vector<uint8_t> condition;
        link_test::PutString(condition, "condition");
        link_test::Put32(condition, static_cast<uint32_t>(code.size()));
        condition.insert(condition.end(), code.begin(), code.end());
        for (int i = 0; i < 4; ++i) link_test::Put32(condition, 0);  // variables, functions, strings, pushes
        return condition;
    }
    // Runs main here while debugger() drives the client on its own thread;
    // the link is pumped here until that thread is done. Main's result.
    double RunMain(const std::function<void(const std::atomic<bool>& finished)>& debugger)
    {
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        try {
            EXPECT_TRUE(VM_ExecuteCode(main.code.get(), self, self, &result, 0, nullptr));
        } catch (const ZBTXSException&) {
            ADD_FAILURE() << "script exception";
        }
        finished = true;
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        const double r = KindOf(&result) == VALUE_NUMBER ? result.val : -1;
        RValue_Release(&result);
        return r;
    }
    // Polls until the game stands paused; false once main has finished.
    bool WaitForStop(const std::atomic<bool>& finished)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (uint32_t i = 0; !finished && std::chrono::steady_clock::now() < deadline; ++i) {
            const std::vector<uint8_t> reply = client->Ask(1, link_test::PollPayload(i));
            if (reply.size() >= 8 && reply[4] == 1) return true;
        }
        return false;
    }
    void Breakpoint(uint64_t position, const std::vector<uint8_t>& condition)
    {
        std::vector<uint8_t> p;
        link_test::Put32(p, 1);
        link_test::Put64(p, position);
        link_test::Put32(p, 1);
        link_test::Put32(p, static_cast<uint32_t>(condition.size()));
        p.insert(p.end(), condition.begin(), condition.end());
        client->Send(link_test::Request(9, p));
        client->Ask(1, link_test::PollPayload(0));  // answered after the breakpoint was taken
    }
};

// A step over the call runs into the callee's breakpoint, whose condition
// asks a question; the debugger leaves while the question is up, and the
// condition's answer is No. The link let the step and its watch over the
// interpreter go with the debugger, but the condition's end put back the
// state from before it ran: the step went on, and at the next line the game
// stopped to wait for a debugger that was gone (for good, had the window
// not been closed). The game runs on to its end.
TEST_F(Ck48DebugLinkStep, ADebuggerGoneDuringAConditionsDialogLeavesNoStepToStopAt)
{
    const uint64_t mainBlock = Debug_CodeBlockHandle(kCk48StepMainIndex);
    const uint64_t calleeBlock = Debug_CodeBlockHandle(kCk48StepCalleeIndex);
    ASSERT_NE(mainBlock, 0u);
    ASSERT_NE(calleeBlock, 0u);
    Breakpoint(mainBlock | 8, {});
    Breakpoint(calleeBlock | 0, QuestionCondition());

    bool stopped = false;
    const double result = RunMain([&](const std::atomic<bool>& finished) {
        // The stop at the call (line 2), then a step over it; the debugger
        // goes once the condition's question is up.
        stopped = WaitForStop(finished);
        if (stopped) {
            std::vector<uint8_t> mode;
            link_test::Put32(mode, 1);
            client->Send(link_test::Request(6, mode));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!g_ck48DialogOpen && !finished && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client->Close();
    });

    EXPECT_TRUE(stopped) << "the breakpoint at the call stopped the game";
    EXPECT_TRUE(g_ck48DialogOpen) << "the condition asked its question";
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(g_ck48StoppedAlone) << "the game stopped for a debugger that had gone";
    EXPECT_FALSE(g_VMCheckingLoop) << "the interpreter still watched for a debugger";
    EXPECT_EQ(result, 7);
}

// The game runs into the callee's breakpoint, whose condition asks a
// question; while it is up the debugger asks for a step into (the link's
// keep-alive thread serves it), and the answer is No. The condition's end
// put back the step mode from before it ran, and the step asked for was
// lost: the game ran on to its end. It stops at the callee's first line.
TEST_F(Ck48DebugLinkStep, AStepAskedForDuringAConditionsDialogStops)
{
    SysDialog_SetBackend(Ck48StepAskedDuringDialog);
    const uint64_t calleeBlock = Debug_CodeBlockHandle(kCk48StepCalleeIndex);
    ASSERT_NE(calleeBlock, 0u);
    Breakpoint(calleeBlock | 0, QuestionCondition());

    bool stopped = false;
    uint32_t offset = 0;
    const double result = RunMain([&](const std::atomic<bool>& finished) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!g_ck48DialogOpen && !finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<uint8_t> mode;
        link_test::Put32(mode, 0);
        client->Send(link_test::Request(6, mode));
        stopped = WaitForStop(finished);
        if (stopped) {
            std::vector<uint8_t> flags;
            link_test::Put32(flags, 0);
            const std::vector<uint8_t> state = client->Ask(11, flags);
            link_test::Cursor c{state};
            c.U32();  // command
            c.U32();  // paused
            c.U32();  // heap
            c.U64();  // pools
            if (c.U64() == calleeBlock) offset = c.U32() + 1;
            client->Send(link_test::Request(4));
        }
    });

    EXPECT_TRUE(g_ck48DialogOpen) << "the condition asked its question";
    EXPECT_TRUE(stopped) << "the step asked for during the question stopped the game";
    EXPECT_EQ(offset, 1u) << "stopped at the callee's first instruction";
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(result, 7);
}

}  // namespace Ck48DebugLink
