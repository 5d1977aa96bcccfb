// Game ends, restarts and room changes asked for from the events of a game
// run by the runner.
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

namespace Ck46RunnerFlow {

using testval::Num;
using testval::Str;

std::function<void(CInstance*, int32_t, int32_t)> g_act;
std::vector<std::string> g_log;

void OnEvent(CInstance* self, CInstance*)
{
    g_log.push_back(std::to_string(self->m_id) + ":" + EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber));
    if (g_act) g_act(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_STEP, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
constexpr const char* kObjects[] = {"obj_ck46", "obj_ck46_keep"};

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

void FillLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty())
        for (const std::string& n : RowNames())
            rows.push_back({n.c_str(), reinterpret_cast<TCompiledFunction>(OnEvent), nullptr});
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

std::vector<uint32_t> g_gameEndCode;

struct Ck46RunnerFlowGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_act = nullptr;
        g_log.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck46flow"));
        PackGame g = EventGame_Make("Ck46Flow", 320, 240, 2, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, kObjects[1]);
        PackRoom first = EventGame_Room("ck46_first", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}});
        PackRoom second = EventGame_Room("ck46_second", 320, 240, {{50, 60, 0, 100003}});
        g.rooms = {first, second};
        g.gameEndCode = g_gameEndCode;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_act = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static size_t Count(const std::string& entry)
    {
        size_t n = 0;
        for (const std::string& e : g_log) n += e == entry;
        return n;
    }
};

// The game-end list of a damaged file names a code entry the game does not
// have: game_end ran nothing for it without a word, where the same entry in
// the global-initialiser list is named on the error console. It is named
// here too, and the game still ends with the exit code asked for.
struct Ck46RunnerFlowMissingEndCode : Ck46RunnerFlowGame {
    void SetUp() override
    {
        g_gameEndCode = {9999};
        Ck46RunnerFlowGame::SetUp();
        g_gameEndCode.clear();
    }
};

TEST_F(Ck46RunnerFlowMissingEndCode, GameEndNamesAGameEndEntryThatHasNoCode)
{
    Real("game_end", {Num(3)});
    EXPECT_NE(std::string(consoles.error.Text()).find("Game end entry: code index 9999 is past the"),
              std::string::npos)
        << consoles.error.Text();
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(g_ExitCode, 3);
}

}  // namespace Ck46RunnerFlow
