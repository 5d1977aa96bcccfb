// The game-end code list of a game run by the runner, as game_end runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace Ck46RunnerFlow {

using testval::Num;

void OnEvent(CInstance*, CInstance*) {}

int g_gameEndRuns = 0;
void OnGameEnd(CInstance*, CInstance*) { ++g_gameEndRuns; }

constexpr EventRowKind kEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}};
constexpr const char* kObjects[] = {"obj_ck46"};
constexpr const char* kGameEndRow = "txs_GameEnd_ck46";

// Code entry i runs row i: the object's events, then the game-end code.
std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n = EventRows_Names(kObjects, kEvents);
        n.push_back(kGameEndRow);
        return n;
    }();
    return names;
}

void FillLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty())
        for (const std::string& n : RowNames())
            rows.push_back({n.c_str(),
                            reinterpret_cast<TCompiledFunction>(n == kGameEndRow ? OnGameEnd : OnEvent), nullptr});
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// The game-end list of a damaged file names a code entry the game does not
// have, then the game's own game-end code: game_end ran nothing for the
// first without a word, where the same entry in the global-initialiser list
// is named on the error console. It is named here too; the rest of the list
// runs and the game ends with the exit code asked for.
struct Ck46RunnerFlowMissingEndCode : RunnerEventGameTest {
    void SetUp() override
    {
        g_gameEndRuns = 0;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck46flow"));
        PackGame g = EventGame_Make("Ck46Flow", 320, 240, 1, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents);
        g.rooms = {EventGame_Room("ck46_room", 320, 240, {{10, 20, 0, 100001}})};
        g.gameEndCode = {9999, static_cast<uint32_t>(RowNames().size() - 1)};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, FillLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
};

TEST_F(Ck46RunnerFlowMissingEndCode, GameEndNamesAGameEndEntryThatHasNoCode)
{
    Real("game_end", {Num(3)});
    EXPECT_NE(std::string(consoles.error.Text()).find("Game end entry: code index 9999 is past the"),
              std::string::npos)
        << consoles.error.Text();
    EXPECT_EQ(g_gameEndRuns, 1);
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(g_ExitCode, 3);
}

}  // namespace Ck46RunnerFlow
