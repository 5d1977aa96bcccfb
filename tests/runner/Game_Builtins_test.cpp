// The game and room built-ins called through the built-in table in a running
// two-room game: game_end with the game-end code, the room order queries,
// room changes while the game ends, and room_restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "platform/MemoryManager.h"
#include "scene/Graphics_Camera.h"

namespace {

using objtest::Log;

// Calls a built-in by its script name through the table; the result as a
// number (NaN when it is none).
double Call(const char* name, std::vector<double> numbers = {}, CInstance* self = nullptr)
{
    std::vector<RValue> values(numbers.size());
    std::vector<RValue*> pointers;
    for (size_t k = 0; k < numbers.size(); ++k) {
        RValue_InitReal(&values[k], numbers[k]);
        pointers.push_back(&values[k]);
    }
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return std::nan("");
    Builtin_Call(self, self, result, static_cast<int32_t>(numbers.size()), index, pointers.data());
    const double d = (result.kind & KIND_MASK) == VALUE_NUMBER ? result.val : std::nan("");
    RValue_Release(&result);
    return d;
}

std::string g_builtinsPlan;
int g_steps = 0;
int g_switchAfterSecondEnd = 0;
CInstance* g_gameEndSelf = nullptr;

void BuiltinsEv(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

void Step(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    ++g_steps;
    if (g_builtinsPlan == "end twice") {
        Call("game_end", {3}, self);
        Call("game_end", {3}, self);
        g_switchAfterSecondEnd = g_RoomSwitchCode;
    } else if (g_builtinsPlan == "restart" && g_steps == 1) {
        Call("room_restart", {}, self);
    } else if (g_builtinsPlan == "churn") {
        // What a stage does frame after frame: a shot made and destroyed, a
        // global table replaced by a new one.
        Log().clear();
        using testval::Num;
        RValue shot = CallBuiltin("instance_create_depth", {Num(g_steps % 300), Num(0), Num(0), Num(1)}, self);
        RValue none = CallBuiltin("instance_destroy", {shot}, self);
        RValue table = CallBuiltin("array_create", {Num(4)}, self);
        RValue_Release(&none);
        none = CallBuiltin("variable_global_set", {testval::Str("wave"), table}, self);
        RValue_Release(&none);
    }
}

// The game-end code entry: logs, asks for a room change and ends the game
// again; neither may take effect.
void GameEndCode(CInstance* self, CInstance*)
{
    Log().push_back("game end code");
    g_gameEndSelf = self;
    Call("room_goto", {1}, self);
    Call("game_end", {}, self);
}

struct GameBuiltinsTest : roomtest::TwoRoomGameTest {
    // Code entries 0..6 are the object events (run through the test table);
    // entry 5 is the game-end code, run through its compiled row.
    std::vector<CompiledFunctionEntry> rows;
    CompiledFunctionEntry* savedRows = nullptr;
    int32_t savedRowCount = 0;

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        g_builtinsPlan.clear();
        g_steps = 0;
        g_switchAfterSecondEnd = 0;
        g_gameEndSelf = nullptr;
        g_ExitCode = 0;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        roomtest::TwoRoomGameTest::TearDown();
        g_CompiledFunctions = savedRows;
        g_CompiledFunctionCount = savedRowCount;
        Function_Free();
        g_ExitCode = 0;
    }
    void Load()
    {
        objtest::ObjectDef ctl("obj_ctl", -1,
                               {{EVENT_CREATE, 0, BuiltinsEv}, {EVENT_OTHER, OTHER_ROOM_START, BuiltinsEv},
                                {EVENT_OTHER, OTHER_ROOM_END, BuiltinsEv}, {EVENT_STEP, 0, Step}});
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, BuiltinsEv}, {EVENT_OTHER, OTHER_ROOM_START, BuiltinsEv},
                                                   {EVENT_OTHER, OTHER_ROOM_END, BuiltinsEv}});
        const uint32_t gameEndEntry = 7;
        ASSERT_NO_FATAL_FAILURE(LoadRooms({ctl, plain}, false, {gameEndEntry}));
        ASSERT_EQ(objtest::Table().size(), gameEndEntry);
        rows.assign(gameEndEntry + 1, CompiledFunctionEntry{"txs_Object_event", nullptr, nullptr});
        rows[gameEndEntry] = {"txs_GameEnd_0", reinterpret_cast<TCompiledFunction>(GameEndCode), nullptr};
        savedRows = g_CompiledFunctions;
        savedRowCount = g_CompiledFunctionCount;
        g_CompiledFunctions = rows.data();
        g_CompiledFunctionCount = static_cast<int32_t>(rows.size());
    }
    // Frames until the loop stops (at most `limit`); the number run.
    int RunFrames(int limit)
    {
        int frames = 0;
        while (g_RunState.running == 1 && frames < limit) {
            Run_Frame();
            ++frames;
        }
        return frames;
    }
    static int Count(const std::string& line) { return static_cast<int>(std::count(Log().begin(), Log().end(), line)); }
};

// Both calls set the exit code; the game-end code runs once, its own room
// change is refused, and the loop stops at the end of that frame.
TEST_F(GameBuiltinsTest, GameEndTwiceInOneStepRunsTheGameEndCodeOnce)
{
    Load();
    g_builtinsPlan = "end twice";
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    EXPECT_EQ(RunFrames(10), 1);
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_steps, 1);
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(Count("game end code"), 1);
    EXPECT_EQ(g_switchAfterSecondEnd, ROOM_SWITCH_GAME_END);
    ASSERT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_gameEndSelf, reinterpret_cast<CInstance*>(g_pGlobalObject));
    EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###3\n"), std::string::npos);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game\n"),
              std::string::npos);
    // No room change happened: room 1's instance was never made.
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 0);
}

TEST_F(GameBuiltinsTest, RoomNextAndPreviousStopAtTheEndsOfTheRoomOrder)
{
    Load();
    struct Case {
        const char* name;
        double room;
        double expected;
    } cases[] = {
        {"room_next", 0, 1},      {"room_next", 1, -1},     {"room_next", -5, -1}, {"room_next", 2, -1},
        {"room_previous", 1, 0},  {"room_previous", 0, -1}, {"room_previous", -5, -1},
        {"room_previous", 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {c.room}), c.expected) << c.name << "(" << c.room << ")";
}

// The current room ends (Room End) and starts again: its instances are made
// anew (the room is not persistent) and get Room Start; no Game Start.
TEST_F(GameBuiltinsTest, RoomRestartEndsAndStartsTheCurrentRoom)
{
    Load();
    g_builtinsPlan = "restart";
    ConsoleCapture consoles;
    Run_Start();
    Log().clear();
    Run_Frame();
    EXPECT_EQ(g_RunState.running, 1);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    const std::vector<std::string> expected = {
        "obj_ctl:3:0:100001",   // the step that asks for the restart
        "obj_ctl:7:5:100001",   "obj_plain:7:5:100002", "obj_ctl:0:0:100001",
        "obj_plain:0:0:100002", "obj_ctl:7:4:100001",   "obj_plain:7:4:100002",
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_NONE);
    EXPECT_EQ(std::string(consoles.error.Text()), std::string());
}

}  // namespace

// Instances made and destroyed through the built-ins and a global table
// replaced, frame after frame, with nothing but the collector's own steps: what
// each frame lets go is freed, so after a thousand frames the collector's
// objects and the engine's heap blocks are where they were.
TEST_F(GameBuiltinsTest, WhatEachFrameLetsGoIsFreedByTheCollectorsOwnSteps)
{
    Function_AddArea(BUILTIN_AREA_MATH);
    Function_AddArea(BUILTIN_AREA_MISC);
    Load();
    g_builtinsPlan = "churn";
    GC_SetAutomatic(true);
    // A step's work is cut at the collector's time budget; on a loaded machine
    // (or in a sanitizer build) 100 us falls behind the churn, so each step is
    // let finish: what is checked is what gets freed, not how fast.
    const int64_t budget = GC_GetTargetFrameTime();
    GC_SetTargetFrameTime(1000 * 1000);
    struct BudgetBack {
        int64_t us;
        ~BudgetBack() { GC_SetTargetFrameTime(us); }
    } budgetBack{budget};
    Run_Start();
    ASSERT_EQ(RunFrames(100), 100);
    const int32_t objects = g_GCObjectTable.count;
    const int64_t bytes = MemoryManager::LargeBlockBytes();
    ASSERT_EQ(RunFrames(1000), 1000);
    // The collector's steps may trail the frames on a loaded machine: a few
    // more frames let them catch up, where a leak would only grow.
    for (int32_t extra = 0; extra < 200 && g_GCObjectTable.count - objects >= 50; ++extra) ASSERT_EQ(RunFrames(1), 1);
    EXPECT_LT(g_GCObjectTable.count - objects, 50);
    EXPECT_LT(MemoryManager::LargeBlockBytes() - bytes, 64 * 1024);
}

// With the draw switch off the room is not drawn, while the steps go on.
TEST_F(GameBuiltinsTest, DrawSwitchSkipsTheRoomDrawNotTheSteps)
{
    Function_AddArea(BUILTIN_AREA_GRAPHIC);
    Load();
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    // The cursor's frame counts the steps, drawn or not.
    const int32_t steps = g_DrawStepCounter;
    Call("draw_enable_drawevent", {0});
    EXPECT_EQ(RunFrames(2), 2);
    EXPECT_EQ(g_steps, 2);
    EXPECT_EQ(g_DrawStepCounter, steps + 2);
    Call("draw_enable_drawevent", {1});
    RunFrames(1);
    EXPECT_EQ(g_steps, 3);
    EXPECT_EQ(g_DrawStepCounter, steps + 3);
}
