// The debugger link over running bytecode: stepping into, over and out of
// calls by source line, the paused frame and call stack of command 11,
// breakpoint conditions and watches run by the interpreter under a guard.
// The game's code runs on the test's main thread (which pumps the link while
// it waits at a stop); the debugger client runs on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "DebugCodeEntry.h"
#include "LinkClient.h"
#include "Pack_DebugSide.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/DebugSideFile.h"
#include "data/Header.h"
#include "debug/Debug_LinkState.h"
#include "net/Net_Socket.h"
#include "objects/Instance.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

constexpr int32_t kMainIndex = 1, kCalleeIndex = 2;
constexpr uint32_t kAdd = 0x0C;

using TestCode = CodeEntry;

CCode* g_Callee = nullptr;
CCode* ResolveCallee(int32_t index) { return index == 0 ? g_Callee : nullptr; }

std::vector<uint8_t> CodePayload(const std::vector<uint8_t>& code, const std::vector<uint8_t>& fixups = {})
{
    std::vector<uint8_t> p;
    PutString(p, "watch");
    Put32(p, static_cast<uint32_t>(code.size()));
    p.insert(p.end(), code.begin(), code.end());
    if (fixups.empty()) {
        for (int i = 0; i < 4; ++i) Put32(p, 0);  // variables, functions, strings, string pushes
    } else {
        p.insert(p.end(), fixups.begin(), fixups.end());
    }
    return p;
}

std::vector<uint8_t> NumberCode(int16_t n)
{
    VMAsm a;
    a.PushImm(n).Conv(I, V).Ret();
    return a.Bytes();
}

std::vector<uint8_t> EndlessCode()
{
    VMAsm a;
    a.Label(1).Branch(0xB6, 1);
    return a.Bytes();
}

struct Value {
    uint32_t kind = 0;
    double number = 0;
    std::string text;
};

Value ReadValue(Cursor& c)
{
    Value v;
    v.kind = c.U32() & 0xFFFFFFu;
    switch (v.kind) {
        case 0:
        case 13: v.number = c.F64(); break;
        case 1: v.text = c.Str(); break;
        case 2:
        case 3:
        case 10:
        case 15: c.U64(); break;
        case 6:
            c.U64();
            c.S32();
            break;
        case 7: v.number = c.S32(); break;
        default: break;
    }
    return v;
}

// Self or other: an instance id, or 0xFFFFFFFF and a value.
uint32_t ReadScope(Cursor& c)
{
    const uint32_t id = c.U32();
    if (id == 0xFFFFFFFFu) ReadValue(c);
    return id;
}

std::vector<std::pair<int32_t, Value>> ReadLocals(Cursor& c)
{
    std::vector<std::pair<int32_t, Value>> out;
    const uint32_t n = c.U32();
    for (uint32_t i = 0; i < n && c.Left() > 0; ++i) {
        const int32_t id = c.S32();
        out.emplace_back(id, ReadValue(c));
    }
    return out;
}

struct Frame {
    uint64_t block = 0;
    uint32_t offset = 0;
    uint32_t self = 0;
    std::vector<std::pair<int32_t, Value>> locals;
};

struct Place {
    Frame here;
    bool inCode = false;
    std::vector<Frame> callers;
};

struct LinkStepTest : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    TestCode main, callee;
    CInstance* self = nullptr;
    int32_t local = 0;
    uint64_t mainBlock = 0, calleeBlock = 0;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        self = Create(0);
        ASSERT_NE(self, nullptr);
        local = Code_Variable_Lookup("dbg_local");

        // main: line 1 sets a local, line 2 calls the callee, lines 3 and 4.
        VMAsm m;
        m.PushD(42).PopVar(-7, local, D);                                  // 0, 12
        m.Call(FUNCTION_ID_SCRIPT_BASE, 0).PopZ(V);                        // 20, 28
        m.PushImm(3).PopZ(I);                                              // 32, 36
        m.PushImm(7).Conv(I, V).Ret();                                     // 40, 44, 48
        VMAsm s;
        s.PushImm(5).PopZ(I);                                              // 0, 4
        s.PushImm(6).Conv(I, V).Ret();                                     // 8, 12, 16
        MakeCodeEntry(main, m, kMainIndex, "main");
        MakeCodeEntry(callee, s, kCalleeIndex, "callee");
        g_Callee = callee.code.get();
        VM_SetScriptResolver(ResolveCallee);

        PackDebugSide side;
        side.entryInfo.resize(3);
        side.entryInfo[kMainIndex] = LinesInfoBlock(
            {{0, 0}, {12, 0}, {20, 3}, {28, 3}, {32, 6}, {36, 6}, {40, 9}, {44, 9}, {48, 9}}, "l1\nl2\nl3\nl4");
        side.entryInfo[kCalleeIndex] = LinesInfoBlock({{0, 0}, {4, 0}, {8, 3}, {12, 3}, {16, 3}}, "s1\ns2");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDebugSide(side, file, &error)) << error;
        ASSERT_TRUE(DebugSideFile_Parse(file));

        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        // Handed out on this connection, as the description would.
        mainBlock = Debug_CodeBlockHandle(kMainIndex);
        calleeBlock = Debug_CodeBlockHandle(kCalleeIndex);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        VM_SetScriptResolver(nullptr);
        g_Callee = nullptr;
        DebugSideFile_Free();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    void Breakpoint(uint64_t position, const std::vector<uint8_t>& condition = {})
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put64(p, position);
        Put32(p, 1);
        Put32(p, static_cast<uint32_t>(condition.size()));
        p.insert(p.end(), condition.begin(), condition.end());
        client->Send(Request(9, p));
        client->Ask(1, PollPayload(0));  // answered after the breakpoint was taken
    }
    // Runs main here while debugger() drives the client on its own thread;
    // the link is pumped here until that thread is done. Main's result.
    double RunUnderDebugger(const std::function<void(Client&, const std::atomic<bool>&)>& debugger,
                            CCode* run = nullptr)
    {
        client->pump = false;
        std::atomic<bool> finished{false}, done{false};
        std::thread t([&] {
            debugger(*client, finished);
            done = true;
        });
        RValue result;
        RValue_InitUndefined(&result);
        try {
            EXPECT_TRUE(VM_ExecuteCode(run ? run : main.code.get(), self, self, &result, 0, nullptr));
        } catch (const ZBTXSException& e) {
            ADD_FAILURE() << "script exception " << (KindOf(&e.m_value) == VALUE_STRING && e.m_value.pRefString ? e.m_value.pRefString->text : "?");
        } catch (...) {
            ADD_FAILURE() << "other exception";
        }
        finished = true;
        while (!done) {
            Debug_NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        t.join();
        client->pump = true;
        const double r = KindOf(&result) == VALUE_NUMBER ? result.val : -1;
        RValue_Release(&result);
        return r;
    }
};

// Polls until the game is paused at a stop; false once main has finished
// or after about 10 s.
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

// Command 11 with the locals and call-stack flags: the paused place.
Place ReadPlace(Client& c)
{
    std::vector<uint8_t> flags;
    Put32(flags, 16 | 64);
    const std::vector<uint8_t> reply = c.Ask(11, flags);
    Cursor cur{reply};
    Place p;
    EXPECT_EQ(cur.U32(), 11u);
    EXPECT_EQ(cur.U32(), 1u) << "paused";
    cur.U32();
    cur.U64();
    p.here.block = cur.U64();
    if (p.here.block == ~0ull) return p;
    p.inCode = true;
    p.here.offset = cur.U32();
    p.here.self = ReadScope(cur);
    ReadScope(cur);
    p.here.locals = ReadLocals(cur);
    EXPECT_EQ(cur.U32(), 0u) << "no instance asked for";
    const uint32_t argc = cur.U32();
    for (uint32_t i = 0; i < argc; ++i) ReadValue(cur);
    const uint32_t frames = cur.U32();
    for (uint32_t i = 0; i < frames && cur.Left() > 0; ++i) {
        Frame f;
        f.block = cur.U64();
        f.offset = cur.U32();
        f.self = ReadScope(cur);
        ReadScope(cur);
        const uint32_t n = cur.U32();
        for (uint32_t k = 0; k < n; ++k) ReadValue(cur);
        f.locals = ReadLocals(cur);
        p.callers.push_back(f);
    }
    return p;
}

void Step(Client& c, uint32_t mode)
{
    std::vector<uint8_t> p;
    Put32(p, mode);
    c.Send(Request(6, p));
}

}  // namespace

TEST_F(LinkStepTest, StepsFollowSourceLinesIntoOverAndOutOfCalls)
{
    struct Stop {
        uint32_t stepMode;  // the step that leads here
        bool inCallee;
        uint32_t offset;
    };
    struct Case {
        const char* name;
        uint32_t breakAt;
        std::vector<Stop> stops;
    };
    const std::vector<Case> cases = {
        {"into the call, out, then over lines",
         0,
         {{0, false, 20}, {0, true, 0}, {2, false, 28}, {1, false, 32}, {1, false, 40}}},
        {"over the call", 20, {{1, false, 32}}},
        {"into a line of the callee", 20, {{0, true, 0}, {0, true, 8}, {0, false, 28}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Breakpoint(mainBlock + k.breakAt);
        std::vector<Place> seen;
        const double r = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
            if (!WaitForStop(c, finished)) return;
            seen.push_back(ReadPlace(c));
            for (const Stop& s : k.stops) {
                Step(c, s.stepMode);
                if (!WaitForStop(c, finished)) return;
                seen.push_back(ReadPlace(c));
            }
            c.Send(Request(4));
        });
        EXPECT_EQ(r, 7.0) << "main ran to its end";
        ASSERT_EQ(seen.size(), k.stops.size() + 1);
        EXPECT_EQ(seen[0].here.block, mainBlock);
        EXPECT_EQ(seen[0].here.offset, k.breakAt);
        for (size_t i = 0; i < k.stops.size(); ++i) {
            const Place& p = seen[i + 1];
            SCOPED_TRACE(i);
            ASSERT_TRUE(p.inCode);
            EXPECT_EQ(p.here.block, k.stops[i].inCallee ? calleeBlock : mainBlock);
            EXPECT_EQ(p.here.offset, k.stops[i].offset);
            EXPECT_EQ(p.here.self, static_cast<uint32_t>(self->m_id));
            if (k.stops[i].inCallee) {
                // The caller: main at the place its call returns to, with its local.
                ASSERT_EQ(p.callers.size(), 1u);
                EXPECT_EQ(p.callers[0].block, mainBlock);
                EXPECT_EQ(p.callers[0].offset, 28u);
                EXPECT_EQ(p.callers[0].self, static_cast<uint32_t>(self->m_id));
                ASSERT_EQ(p.callers[0].locals.size(), 1u);
                EXPECT_EQ(p.callers[0].locals[0].first, local);
                EXPECT_EQ(p.callers[0].locals[0].second.number, 42.0);
            } else {
                EXPECT_TRUE(p.callers.empty());
            }
        }
        // Clear the breakpoint for the next case.
        std::vector<uint8_t> off;
        Put32(off, 1);
        Put64(off, mainBlock + k.breakAt);
        Put32(off, 0);
        Put32(off, 0);
        client->Send(Request(9, off));
        client->Ask(1, PollPayload(0));
    }
}

TEST_F(LinkStepTest, ConditionsStopOnlyWhenTrueOrWhenTheyCannotRun)
{
    std::vector<uint8_t> refused = NumberCode(1);
    refused[0] = 0x01;  // not an instruction the interpreter knows
    refused[3] = 0x01;
    struct Case {
        const char* name;
        std::vector<uint8_t> condition;
        bool stops;
    };
    const std::vector<Case> cases = {
        {"true", CodePayload(NumberCode(1)), true},
        {"false", CodePayload(NumberCode(0)), false},
        {"refused by validation", CodePayload(refused), true},
        {"never ends", CodePayload(EndlessCode()), true},
        {"cut short", {1, 0, 0, 0}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Breakpoint(mainBlock + 32, k.condition);
        bool stopped = false;
        const double r = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
            stopped = WaitForStop(c, finished);
            if (stopped) c.Send(Request(4));
        });
        EXPECT_EQ(stopped, k.stops);
        EXPECT_EQ(r, 7.0);
        // The table is emptied between cases (a reset keeps no condition).
        Debug_ResetBreakpoints();
    }
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(LinkStepTest, WatchesSeeThePausedFrameAndFailSafely)
{
    // A local of the paused code, by name (the fixup patches the word after
    // offset 0).
    VMAsm readLocal;
    readLocal.PushVar(-7, 0).Ret();
    std::vector<uint8_t> localFixup;
    Put32(localFixup, 1);
    PutString(localFixup, "dbg_local");
    Put32(localFixup, 1);
    Put32(localFixup, 2);  // kind
    Put32(localFixup, 0);  // offset
    for (int i = 0; i < 3; ++i) Put32(localFixup, 0);
    // A text from the watch's own string table: the word before the
    // operand becomes a push of it.
    VMAsm text;
    text.Raw(0).Raw(0).Conv(S, V).Ret();
    std::vector<uint8_t> textFixup;
    Put32(textFixup, 0);
    Put32(textFixup, 0);
    Put32(textFixup, 1);
    PutString(textFixup, "hello");
    Put32(textFixup, 1);
    Put32(textFixup, 4);
    // A variable fixup past the code's end.
    std::vector<uint8_t> outside;
    Put32(outside, 1);
    PutString(outside, "dbg_local");
    Put32(outside, 1);
    Put32(outside, 2);
    Put32(outside, 4096);
    for (int i = 0; i < 3; ++i) Put32(outside, 0);
    VMAsm sum;
    sum.PushImm(2).PushImm(3).Bin(kAdd, I, I).Conv(I, V).Ret();

    struct Watch {
        uint32_t id;
        std::vector<uint8_t> payload;
        double number;
        std::string text;
    };
    const std::vector<Watch> watches = {
        {7, CodePayload(sum.Bytes()), 5, ""},
        {8, CodePayload(readLocal.Bytes(), localFixup), 42, ""},
        {9, CodePayload(text.Bytes(), textFixup), 0, "hello"},
        {10, CodePayload(EndlessCode()), 0, "Unable to evaluate"},
        {11, CodePayload(readLocal.Bytes(), outside), 0, "Unable to evaluate"},
    };
    std::vector<uint8_t> request;
    Put32(request, static_cast<uint32_t>(watches.size()));
    for (const Watch& w : watches) {
        Put32(request, w.id);
        request.insert(request.end(), w.payload.begin(), w.payload.end());
    }
    Breakpoint(mainBlock + 32);
    std::vector<uint8_t> reply;
    const double r = RunUnderDebugger([&](Client& c, const std::atomic<bool>& finished) {
        if (!WaitForStop(c, finished)) return;
        reply = c.Ask(10, request);
        c.Send(Request(4));
    });
    EXPECT_EQ(r, 7.0);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 10u);
    ASSERT_EQ(cur.U32(), watches.size());
    for (const Watch& w : watches) {
        SCOPED_TRACE(w.id);
        EXPECT_EQ(cur.U32(), w.id);
        const Value v = ReadValue(cur);
        if (w.text.empty()) {
            EXPECT_TRUE(v.kind == 0 || v.kind == 7) << v.kind;
            EXPECT_EQ(v.number, w.number);
        } else {
            EXPECT_EQ(v.kind, 1u);
            EXPECT_EQ(v.text, w.text);
        }
    }
    EXPECT_EQ(cur.Left(), 0u);

    // Paused outside any code, a watch runs for a scratch instance.
    client->Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    std::vector<uint8_t> one;
    Put32(one, 1);
    Put32(one, 3);
    const std::vector<uint8_t> sumPayload = CodePayload(sum.Bytes());
    one.insert(one.end(), sumPayload.begin(), sumPayload.end());
    const std::vector<uint8_t> outer = client->Ask(10, one);
    Cursor o{outer};
    EXPECT_EQ(o.U32(), 10u);
    EXPECT_EQ(o.U32(), 1u);
    EXPECT_EQ(o.U32(), 3u);
    EXPECT_EQ(ReadValue(o).number, 5.0);

    // Code longer than the packet closes the connection.
    std::vector<uint8_t> cut;
    Put32(cut, 1);
    Put32(cut, 1);
    PutString(cut, "watch");
    Put32(cut, 4096);
    client->Send(Request(10, cut));
    EXPECT_TRUE(client->Closed());
    EXPECT_EQ(Debug_LinkDrops(DEBUG_DROP_TRUNCATED), 1u);
}

// Watch code the verifier refuses, or that fails, reads "Unable to
// evaluate" and leaves nothing behind (the sanitizer build's leak check):
// the bare break word and the stack faults of the interpreter's fuzzing, a
// string of the watch's own table left under an unknown break, and code
// leaving a string under its result, which still reads as that result.
TEST_F(LinkStepTest, WatchesTheVerifierRefusesOrThatFailReadUnableToEvaluate)
{
    auto words = [](std::initializer_list<uint32_t> ws) {
        std::vector<uint8_t> b;
        for (uint32_t w : ws) Put32(b, w);
        return b;
    };
    std::vector<uint8_t> tableText;  // one text, pushed by the word before offset 4
    Put32(tableText, 0);
    Put32(tableText, 0);
    Put32(tableText, 1);
    PutString(tableText, "kept");
    Put32(tableText, 1);
    Put32(tableText, 4);
    VMAsm stringThenBreak;
    stringThenBreak.Raw(0).Raw(0).Break(-99).Ret();
    VMAsm stringUnder;
    stringUnder.Raw(0).Raw(0).PushImm(4).Conv(I, V).Ret();
    VMAsm popzFirst;
    popzFirst.PopZ(V).PushD(1).Conv(D, V).Ret();
    // Each watch: its payload and what its value reads as.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> watches = {
        {CodePayload(words({0xFFFF0000u})), "Unable to evaluate"},
        {CodePayload(words({0x12060000u})), "Unable to evaluate"},
        {CodePayload(words({0x05FF0030u})), "Unable to evaluate"},
        {CodePayload(popzFirst.Bytes()), "Unable to evaluate"},
        {CodePayload(stringThenBreak.Bytes(), tableText), "Unable to evaluate"},
        {CodePayload(stringUnder.Bytes(), tableText), "4"},
    };
    std::vector<uint8_t> request;
    Put32(request, static_cast<uint32_t>(watches.size()));
    std::vector<std::string> expected, got;
    for (size_t i = 0; i < watches.size(); ++i) {
        Put32(request, static_cast<uint32_t>(i));
        request.insert(request.end(), watches[i].first.begin(), watches[i].first.end());
        expected.push_back(std::to_string(i) + " " + watches[i].second);
    }
    client->Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    const std::vector<uint8_t> reply = client->Ask(10, request);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 10u);
    ASSERT_EQ(cur.U32(), watches.size());
    while (got.size() < watches.size() && cur.Left() > 0) {
        const uint32_t id = cur.U32();
        const Value v = ReadValue(cur);
        got.push_back(std::to_string(id) + " " + (v.kind == 1 ? v.text : std::to_string(static_cast<int>(v.number))));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(cur.Left(), 0u);
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(LinkStepTest, PauseDuringALongRunStopsInsideTheCode)
{
    // Loops until self's flag is set; the debugger pauses it, then sets the
    // flag with a watch's code (run for the paused frame's self) and resumes.
    const int32_t flag = Code_Variable_Lookup("dbg_flag");
    VMAsm loop;
    loop.PushD(0).PopVar(-1, flag, D);
    loop.Label(1).PushVar(-1, flag).PushD(0).Set(3, V, D).Branch(0xB7, 1);
    loop.PushImm(7).Conv(I, V).Ret();
    TestCode looping;
    MakeCodeEntry(looping, loop, 3, "looping");
    VMAsm setFlag;
    setFlag.PushImm(1).Conv(I, V).PopVar(-1, flag, V).PushImm(0).Conv(I, V).Ret();
    std::vector<uint8_t> watch;
    Put32(watch, 1);
    Put32(watch, 1);
    const std::vector<uint8_t> payload = CodePayload(setFlag.Bytes());
    watch.insert(watch.end(), payload.begin(), payload.end());

    Place place;
    bool stopped = false;
    const double r = RunUnderDebugger(
        [&](Client& c, const std::atomic<bool>& finished) {
            c.Send(Request(3));
            stopped = WaitForStop(c, finished);
            if (!stopped) {
                // Ends the loop so that the failure is reported, not a hang.
                RValue one;
                RValue_InitReal(&one, 1);
                Variable_SetValue(self, flag, NO_ARRAY_INDEX, &one);
                return;
            }
            place = ReadPlace(c);
            c.Ask(10, watch);
            c.Send(Request(4));
        },
        looping.code.get());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(r, 7.0) << "the loop ended once the flag was set";
    ASSERT_TRUE(place.inCode) << "stopped inside the running code";
    EXPECT_EQ(place.here.block, Debug_CodeBlockHandle(3));
    EXPECT_GE(place.here.offset, 20u) << "within the loop";
    EXPECT_FALSE(Debug_IsPaused());
}
