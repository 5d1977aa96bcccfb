// Game ends and restarts as game code asks for them, in a game run by the
// runner: three rooms (the second persistent), a plain and a
// persistent object type whose events all run one test function, and a
// game-end code entry that runs another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

// What an event does: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_a23Act;

void Check23Run_Event(CInstance* self, CInstance*)
{
    if (g_a23Act) g_a23Act(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kA23Events[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_STEP, 0},
    {EVENT_STEP, 1},
    {EVENT_CLEANUP, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
constexpr const char* kA23Objects[] = {"obj_a23", "obj_a23_keep"};

// What the game-end code entry does (nothing when empty), and how often it ran.
std::function<void()> g_a23GameEndCode;
int g_a23GameEndRuns = 0;

void Check23Run_GameEndCode(CInstance*, CInstance*)
{
    ++g_a23GameEndRuns;
    if (g_a23GameEndCode) g_a23GameEndCode();
}

constexpr const char* kA23GameEndRow = "txs_GameEnd_a23";

// Code entry i runs row i: every event of both types, then the game-end code.
std::vector<std::string>& Check23Run_RowNames()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n = EventRows_Names(kA23Objects, kA23Events);
        n.push_back(kA23GameEndRow);
        return n;
    }();
    return names;
}

void Check23Run_FillLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty())
        for (const std::string& n : Check23Run_RowNames())
            rows.push_back({n.c_str(),
                            reinterpret_cast<TCompiledFunction>(n == kA23GameEndRow ? Check23Run_GameEndCode
                                                                                    : Check23Run_Event),
                            nullptr});
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// Room 0 "a23_first": 100001 (obj_a23) and 100002 (obj_a23_keep) on "Field";
// room 1 "a23_kept" (persistent): 100003 (obj_a23) on "Field"; room 2
// "a23_bare": no layers, no instances.
struct Check23Run_Rooms : RunnerEventGameTest {
    void SetUp() override
    {
        g_a23Act = nullptr;
        g_a23GameEndCode = nullptr;
        g_a23GameEndRuns = 0;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("a23"));
        PackGame g = EventGame_Make("Chains", 320, 240, 3, Check23Run_RowNames());
        EventGame_AddObjects(g, kA23Objects, kA23Events, kA23Objects[1]);
        PackRoom first = EventGame_Room("a23_first", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}});
        PackRoom kept = EventGame_Room("a23_kept", 320, 240, {{50, 60, 0, 100003}});
        kept.persistent = true;
        PackRoom bare = EventGame_Room("a23_bare", 320, 240, {}, false);
        g.rooms = {first, kept, bare};
        g.gameEndCode = {static_cast<uint32_t>(Check23Run_RowNames().size() - 1)};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, Check23Run_FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_a23Act = nullptr;
        g_a23GameEndCode = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
};

// game_end's game-end code fails with an error that the game's code catches
// around the call: the game was left "ending" for good. Every later room_goto
// and game_restart was refused as during a game end, and a later game_end
// did nothing at all: the game could no longer be ended by its own code.
// The error leaves nothing of the ending behind: the game goes on, and the
// next game_end ends it (the game-end code, which ran, does not run again).
TEST_F(Check23Run_Rooms, GameEndCodeFailingInsideACatchLeavesTheGameAbleToEnd)
{
    g_a23GameEndCode = [] { Error_Report("game-end code failed"); };
    bool caught = false;
    g_a23Act = [&caught](CInstance* self, int32_t type, int32_t sub) {
        if (type != EVENT_STEP || sub != 0 || self->m_id != 100001 || caught) return;
        try {
            Real("game_end", {Num(4)});
        } catch (const ZBTXSException&) {
            caught = true;
        }
        Real("room_goto", {Num(2)});
    };
    ASSERT_TRUE(Run_Step());
    ASSERT_TRUE(caught);
    EXPECT_EQ(g_a23GameEndRuns, 1);
    EXPECT_EQ(std::string(consoles.error.Text()).find("Unable to change room when exiting the game"), std::string::npos)
        << consoles.error.Text();
    EXPECT_EQ(g_RunState.roomIndex, 2);  // the room change asked for after the error was made

    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 0);  // the restart too
    EXPECT_EQ(std::string(consoles.error.Text()).find("Unable to restart the game"), std::string::npos)
        << consoles.error.Text();

    g_a23Act = nullptr;
    Real("game_end", {Num(5)});
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(g_ExitCode, 5);
    EXPECT_EQ(g_a23GameEndRuns, 1);
}

// A saved game loaded by an event of the game that restarts (its Room End,
// Game End or CleanUp) was applied to the restarted run at its first step:
// the restart went straight back to the saved room. A load the ending game
// asks for is dropped with it, wherever it is asked for.
struct Check23Run_RestartLoad : Check23Run_Rooms, testing::WithParamInterface<int32_t> {};

TEST_P(Check23Run_RestartLoad, ALoadAskedForByTheRestartingGamesEventsIsDropped)
{
    const int32_t loadIn = GetParam();
    Real("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_RunState.roomIndex, 2);
    Real("game_save", {Str("a23.sav")});
    Real("room_goto", {Num(0)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_RunState.roomIndex, 0);

    bool asked = false;
    g_a23Act = [loadIn, &asked](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001 || asked) return;
        if ((type == EVENT_OTHER && sub == loadIn) || (loadIn < 0 && type == EVENT_CLEANUP)) {
            Real("game_load", {Str("a23.sav")});
            asked = true;
        }
    };
    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());
    ASSERT_TRUE(asked);
    g_a23Act = nullptr;
    for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_NE(Instance_FindById(100001), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Events, Check23Run_RestartLoad, testing::Values(OTHER_ROOM_END, OTHER_GAME_END, -1),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == OTHER_ROOM_END   ? "RoomEnd"
                                                : info.param == OTHER_GAME_END ? "GameEnd"
                                                                               : "CleanUp");
                         });

}  // namespace
