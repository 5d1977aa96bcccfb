// The "###game_end###" line names the code the process ends with. game_end
// called by the game-end code (which it runs) sets the exit code without
// ending anything itself; the line printed once that code returned named the
// first call's code, not the one the process exits with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"

namespace check27game_endline {

// What the game-end code passes to game_end (none: no argument).
std::vector<double> g_a27EndCodeArgs;
// Becomes the exit code unless the game-end code passes a number of its own.
double g_a27StepArg = 0;

void A27Event(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }
void A27Step(CInstance* self, CInstance*) { CallBuiltinNumbers("game_end", {g_a27StepArg}, self); }
// With an empty list game_end gets no argument, and the code set by the step event is expected to
// stand.
void A27GameEndCode(CInstance* self, CInstance*) { CallBuiltinNumbers("game_end", g_a27EndCodeArgs, self); }

struct Check27GameEndLine : roomtest::TwoRoomGameTest {
    // g_CompiledFunctions points into this vector once Load has run, so it must not be resized
    // before TearDown puts the saved table back.
    std::vector<CompiledFunctionEntry> rows;
    CompiledFunctionEntry* savedRows = nullptr;
    int32_t savedRowCount = 0;

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        // The exit code is a global that outlives a test, so a value left by an earlier case could
        // otherwise satisfy the check.
        g_ExitCode = 0;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        roomtest::TwoRoomGameTest::TearDown();
        // Still null when Load stopped before swapping the table; the globals are then left as
        // they are.
        if (savedRows) {
            g_CompiledFunctions = savedRows;
            g_CompiledFunctionCount = savedRowCount;
        }
        Function_Free();
        g_ExitCode = 0;
    }
    void Load()
    {
        objtest::ObjectDef ctl("obj_ctl", -1, {{EVENT_CREATE, 0, A27Event}, {EVENT_STEP, 0, A27Step}});
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, A27Event}});
        // Two events of obj_ctl and one of obj_plain take entries 0 to 2, so the game-end code is
        // entry 3. An event added above must raise this number, which the assertion on the table
        // size enforces.
        const uint32_t gameEndEntry = static_cast<uint32_t>(3);
        ASSERT_NO_FATAL_FAILURE(LoadRooms({ctl, plain}, false, {gameEndEntry}));
        ASSERT_EQ(objtest::Table().size(), gameEndEntry);
        // The first three rows are placeholders with no function, there so that index 3 lands on
        // the game-end code.
        rows.assign(gameEndEntry + 1, CompiledFunctionEntry{"txs_Object_event", nullptr, nullptr});
        rows[gameEndEntry] = {"txs_GameEnd_0", reinterpret_cast<TCompiledFunction>(A27GameEndCode), nullptr};
        savedRows = g_CompiledFunctions;
        savedRowCount = g_CompiledFunctionCount;
        g_CompiledFunctions = rows.data();
        g_CompiledFunctionCount = static_cast<int32_t>(rows.size());
    }
};

struct Check27GameEndLineCase {
    const char* name;
    double stepArg;
    std::vector<double> endCodeArgs;
    int32_t exitCode;
};

struct Check27GameEndLineCodes : Check27GameEndLine, ::testing::WithParamInterface<Check27GameEndLineCase> {};

TEST_P(Check27GameEndLineCodes, TheLineNamesTheCodeTheGameEndsWith)
{
    const Check27GameEndLineCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load());
    g_a27StepArg = c.stepArg;
    g_a27EndCodeArgs = c.endCodeArgs;
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    // The limit of five frames makes a game that fails to end show up as a failed check instead of
    // a hang.
    for (int frame = 0; frame < 5 && g_RunState.running == 1; ++frame) Run_Frame();
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_ExitCode, c.exitCode);
    const std::string release = consoles.release.Text();
    EXPECT_NE(release.find("###game_end###" + std::to_string(c.exitCode) + "\n"), std::string::npos) << release;
    // First and last match coincide only if the line was printed once; the check before it rules
    // out both being npos.
    EXPECT_EQ(release.find("###game_end###"), release.rfind("###game_end###")) << release;
}

// In the second case the step event passes 3, then the game-end code passes 7, so both the exit
// code and the line must say 7.
INSTANTIATE_TEST_SUITE_P(Codes, Check27GameEndLineCodes,
                         ::testing::Values(Check27GameEndLineCase{"NoCodeFromTheGameEndCode", 3, {}, 3},
                                           Check27GameEndLineCase{"TheGameEndCodesOwnCode", 3, {7}, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace check27game_endline
