// The global built-in variables of the game (lives, room_speed, captions,
// delta_time) and the game and room built-ins with their registration order.
#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Room.h"

using namespace objtest;

namespace {

// Fixture for the global and game built-ins. SetUp loads a game with one object, watcher, whose
// two event handlers write to the shared log, then resets the global variables and fills the
// function table with the game area alone. Tests reach variables through Set, Real and Text, and
// functions through Call.
struct GameGlobals : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"watcher", -1, {{EVENT_OTHER, 6, LogEvent}, {EVENT_OTHER, 9, LogEvent}}}}));
        Variable_GlobalReset();
        // The table is emptied first, so the indexes the tests look up come from this registration
        // and not from an earlier one.
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    // Undoes SetUp before the base fixture goes. Error suppression is cleared here because tests
    // switch it on and leave it on.
    void TearDown() override
    {
        Function_Free();
        Variable_GlobalFree();
        g_ErrorSuppress = false;
        BuiltinVarTest::TearDown();
    }
    // Calls a built-in by name with no self or other. A result that is not a number comes back as
    // NaN, which equals nothing, so an EXPECT_EQ on it fails.
    static double Call(const char* name, std::vector<double> numbers = {})
    {
        // Sized up front and never grown, so the addresses collected in pointers stay valid until
        // the call.
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> pointers;
        for (size_t k = 0; k < numbers.size(); ++k) {
            RValue_InitReal(&values[k], numbers[k]);
            pointers.push_back(&values[k]);
        }
        RValue result;
        RValue_InitUndefined(&result);
        int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(numbers.size()), index, pointers.data());
        double d = (result.kind & KIND_MASK) == VALUE_NUMBER ? result.val : std::nan("");
        RValue_Release(&result);
        return d;
    }
    static std::string Text(const char* name)
    {
        RValue r = Value(name, nullptr);
        // The text is copied out before the value is released. The marker keeps a wrong kind apart
        // from an empty string.
        std::string s = (r.kind & KIND_MASK) == VALUE_STRING && r.pRefString ? r.pRefString->text : "<not a string>";
        RValue_Release(&r);
        return s;
    }
};

TEST_F(GameGlobals, LivesAndHealthReachingZeroPerformTheirEventOnce)
{
    // The events need an instance to receive them; without one the log would stay empty in every
    // case.
    Instance_CreateAtDepth(room, 0, 0, 0, 0);
    // The event belongs to the step from above zero to zero or below: 50 to -3 logs one entry, 0
    // to -1 logs none because the value was already at zero. The value is not clamped, so -3 reads
    // back as -3.
    struct Case {
        const char* name;
        double from, to;
        size_t events;
    } cases[] = {{"lives", 3, 0, 1}, {"lives", 0, -1, 0}, {"lives", 2, 1, 0},
                 {"health", 50, -3, 1}, {"health", 0, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Set(c.name, nullptr, c.from));
        // Cleared after the starting value is set, so only the second assignment is counted.
        Log().clear();
        EXPECT_TRUE(Set(c.name, nullptr, c.to));
        EXPECT_EQ(Log().size(), c.events) << c.name << " " << c.from << " -> " << c.to;
        EXPECT_EQ(Real(c.name, nullptr), c.to);
    }
}

TEST_F(GameGlobals, RoomSpeedNotPositiveIsRefused)
{
    // With suppression on, the error report returns, and the refusal can be seen as a false
    // result.
    g_ErrorSuppress = true;
    room->m_speed = 30;
    // 0.4 is positive but rounds to 0, so it is refused like 0 itself.
    for (double bad : {0.0, -2.0, 0.4}) {
        EXPECT_FALSE(Set("room_speed", nullptr, bad)) << bad;
        EXPECT_EQ(room->m_speed, 30);
    }
    // 0.7 rounds to 1 and passes; without the version flag the room keeps it truncated.
    g_GameHeader.version2 = false;
    EXPECT_TRUE(Set("room_speed", nullptr, 0.7));
    EXPECT_EQ(room->m_speed, 0);
}

TEST_F(GameGlobals, CaptionsReadEmptyUntilSetAndTakeOnlyStrings)
{
    EXPECT_EQ(Text("caption_score"), "");
    EXPECT_EQ(Text("caption_lives"), "");
    // Unlike the other two, this caption has a text before anything sets it.
    EXPECT_EQ(Text("caption_health"), "Health: ");
    ConsoleCapture capture;
    EXPECT_FALSE(Set("caption_score", nullptr, 5));
    EXPECT_EQ(Text("caption_score"), "");
    RValue s;
    RValue_InitString(&s, "Points: ");
    EXPECT_TRUE(SetValue("caption_score", nullptr, &s));
    // Released before the read below, so the variable must hold the text by itself.
    RValue_Release(&s);
    EXPECT_EQ(Text("caption_score"), "Points: ");
}

TEST_F(GameGlobals, DeltaTimeAndTransitionKind)
{
    FrameClock_SetDelta(16667);
    EXPECT_EQ(Real("delta_time", nullptr), 16667);
    FrameClock_SetDelta(0);
    ConsoleCapture capture;
    // The assignment counts as handled, yet the value is dropped: 0 reads back and a message goes
    // to the error output.
    EXPECT_TRUE(Set("transition_kind", nullptr, 4));
    EXPECT_EQ(Real("transition_kind", nullptr), 0);
    EXPECT_NE(std::string(capture.error.Text()).find("BUG: Room transitions"), std::string::npos);
}

TEST_F(GameGlobals, GameEndTwiceKeepsTheExitCodeAndEndsTheGame)
{
    ConsoleCapture capture;
    g_ExitCode = 0;
    Call("game_end", {3});
    Call("game_end", {3});
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
    EXPECT_NE(std::string(capture.release.Text()).find("###game_end###3\n"), std::string::npos);
    // A room change while the game ends is refused and leaves the code alone.
    Call("room_goto", {0});
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
    EXPECT_NE(std::string(capture.error.Text()).find("Unable to change room when exiting the game\n"), std::string::npos);
    g_ExitCode = 0;
}

TEST_F(GameGlobals, RoomOrderEdgesAndStubs)
{
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("room_next", {-5}), -1);
    EXPECT_EQ(Call("room_previous", {-5}), -1);
    EXPECT_EQ(Call("transition_exists", {0}), -1);
    EXPECT_EQ(Call("transition_define", {0, 0}), -1);
    // An unknown room is reported first; only a returning report ends the game.
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    // The switch code was set to none just before, so the abort code can only come from this call.
    Call("room_goto", {12345});
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
}

TEST_F(GameGlobals, RegistrationFollowsTheAreaOrder)
{
    const char* order[] = {"instance_find",  "instance_exists", "instance_number", "instance_create_depth",
                           "instance_destroy", "room_goto",     "room_next",       "game_end",
                           "game_change",    "sleep",           "scheduler_resolution_get"};
    // Starting at -1 makes the first name need an index of at least 0. Each later one must be
    // strictly higher, though other built-ins may lie between.
    int32_t last = -1;
    for (const char* name : order) {
        int32_t index = Function_FindBuiltin(name);
        EXPECT_GT(index, last) << name;
        last = index;
    }
}

}  // namespace
