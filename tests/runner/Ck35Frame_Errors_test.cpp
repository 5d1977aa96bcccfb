// Errors raised by a running game's code where no frame is around it: a
// room's creation code names the room in its report, and an error of the
// ended game's last events after the frame loop is the game's unhandled
// exception, not an exception out of the runner.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk35FrameErrEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
};
constexpr const char* kCk35FrameErrObjects[] = {"obj_c35e"};
// The code rows after the events': each room's creation code.
constexpr const char* kCk35FrameErrRoomCode[] = {"txs_RoomCreation_c35e_first", "txs_RoomCreation_c35e_second"};

// What an event does: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_ck35FrameErrAct;
// The long messages of the errors the rooms' creation code and Room Start
// events caught, in order.
std::vector<std::string> g_ck35FrameErrCaught;

void Ck35FrameErr_Call(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args), nullptr);
    RValue_Release(&r);
}

// Raises an error through show_error and keeps its long message.
void Ck35FrameErr_RaiseAndCatch(const char* text)
{
    try {
        Ck35FrameErr_Call("show_error", {Str(text), Num(0)});
        g_ck35FrameErrCaught.push_back("(not thrown)");
    } catch (const ZBTXSException& e) {
        const RValue* m = e.m_value.pObj ? e.m_value.pObj->FindValue("longMessage") : nullptr;
        const char* t = m ? RValue_GetText(m) : nullptr;
        g_ck35FrameErrCaught.push_back(t ? t : "(no long message)");
    }
}

void Ck35FrameErr_Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventType == EVENT_OTHER && g_CurrentEventNumber == OTHER_ROOM_START)
        Ck35FrameErr_RaiseAndCatch("room start failed");
    if (g_ck35FrameErrAct) g_ck35FrameErrAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

void Ck35FrameErr_RoomCode(CInstance*, CInstance*) { Ck35FrameErr_RaiseAndCatch("creation failed"); }

std::vector<std::string>& Ck35FrameErr_EventRowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk35FrameErrObjects, kCk35FrameErrEvents);
    return names;
}

void Ck35FrameErr_Link(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty()) {
        for (const std::string& n : Ck35FrameErr_EventRowNames())
            rows.push_back({n.c_str(), reinterpret_cast<TCompiledFunction>(Ck35FrameErr_Event), nullptr});
        for (const char* n : kCk35FrameErrRoomCode)
            rows.push_back({n, reinterpret_cast<TCompiledFunction>(Ck35FrameErr_RoomCode), nullptr});
    }
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// Two rooms with one instance each, every room with creation code.
struct Ck35FrameErrors : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck35FrameErrAct = nullptr;
        g_ck35FrameErrCaught.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("c35e"));
        std::vector<std::string> rows = Ck35FrameErr_EventRowNames();
        for (const char* n : kCk35FrameErrRoomCode) rows.push_back(n);
        PackGame g = EventGame_Make("Errors", 320, 240, 2, rows);
        EventGame_AddObjects(g, kCk35FrameErrObjects, kCk35FrameErrEvents);
        const int32_t firstCode = static_cast<int32_t>(Ck35FrameErr_EventRowNames().size());
        PackRoom first = EventGame_Room("c35e_first", 320, 240, {{10, 20, 0, 100001}});
        first.creationCode = firstCode;
        PackRoom second = EventGame_Room("c35e_second", 320, 240, {{50, 60, 0, 100002}});
        second.creationCode = firstCode + 1;
        g.rooms = {first, second};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, Ck35FrameErr_Link));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_ck35FrameErrAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

// The creation code's error names the room it starts, at the game's start
// and on a room change; the Room Start event after it is an object's event
// again.
TEST_F(Ck35FrameErrors, RoomCreationCodeErrorsNameTheirRoom)
{
    Ck35FrameErr_Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_ck35FrameErrCaught.size(), 4u);
    EXPECT_EQ(g_ck35FrameErrCaught[0],
              "FATAL ERROR in Room Creation Code for room c35e_first\n\n\ncreation failed\n\n");
    EXPECT_EQ(g_ck35FrameErrCaught[2],
              "FATAL ERROR in Room Creation Code for room c35e_second\n\n\ncreation failed\n\n");
    for (size_t i : {size_t(1), size_t(3)}) {
        EXPECT_EQ(g_ck35FrameErrCaught[i].rfind("ERROR in\naction number ", 0), 0u) << g_ck35FrameErrCaught[i];
        EXPECT_NE(g_ck35FrameErrCaught[i].find("for object obj_c35e:\n\n\nroom start failed"), std::string::npos)
            << g_ck35FrameErrCaught[i];
    }
}

// In a child process, whose exit the test reads: the game ends, and the
// Game End event that the end of the pass performs raises an error.
[[noreturn]] void Ck35FrameErr_EndWithAnError(const ConsoleCapture& consoles)
{
    // The report goes to the process's own consoles and standard output,
    // which the death test reads on the error stream.
    dup2(2, 1);
    g_pErrorConsole = consoles.savedError;
    g_pReleaseConsole = consoles.savedRelease;
    g_ck35FrameErrAct = [](CInstance*, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_GAME_END) Ck35FrameErr_Call("show_error", {Str("ended badly"), Num(1)});
    };
    Ck35FrameErr_Call("game_end", {Num(0)});
    if (Run_Step()) _exit(90);
    Run_End();
    _exit(91);  // the report ends the process itself
}

TEST_F(Ck35FrameErrors, AnErrorOfTheLastGameEndIsReportedAsUnhandled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exited (whatever the code: the sanitizer's leak check may change it),
    // not through an exception or a signal, with the error's report.
    EXPECT_EXIT(
        Ck35FrameErr_EndWithAnError(consoles),
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 90 && WEXITSTATUS(status) != 91; },
        "ERROR!!! :: #+\nERROR in\naction number 1\nof .*\nfor object obj_c35e:\n\n\nended badly");
}

}  // namespace
