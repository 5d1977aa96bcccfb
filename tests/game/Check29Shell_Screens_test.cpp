// The shell's screens played through the harness: a held stick on the continue
// menu, the pause blink across pauses, two faders at once, and the way back
// from the credits roll to a new game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck29ShellAxisLH = 0;    // left stick, horizontal (the harness pad's axis 0)
constexpr int32_t kCheck29ShellVkPause = 80;  // "P"
constexpr int32_t kCheck29ShellVkCoin = 53;   // "5"
constexpr int32_t kCheck29ShellVkStart = 49;  // "1"

void Check29Shell_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Check29Shell_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check29Shell_StartAtTitle(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

double Check29Shell_Var(GameHarness& game, const char* object, const char* variable)
{
    const std::vector<int32_t> ids = game.Instances(object);
    if (ids.size() != 1) return -999;
    return game.InstanceReal(ids[0], variable);
}

void Check29Shell_SetVar(int32_t id, const char* variable, double value)
{
    GameHarness_Real("variable_instance_set", {Num(id), Str(variable), Num(value)});
}

}  // namespace

// A stick held right moves the selection once; swung straight to the left
// without passing the centre it does not move it again; after one step at the
// centre the left moves it back.
TEST(Check29Shell_Continue, StickMustPassTheCentreBeforeItMovesAgain)
{
    GameHarness game;
    Check29Shell_StartAtTitle(game);
    ContinueScreen_Open(game);
    game.Step();  // the first active step clamps the selection to "SIM"
    ASSERT_EQ(Check29Shell_Var(game, "obj_continue", "cur_menu_item"), 0);

    game.PadAxis(0, kCheck29ShellAxisLH, 1.0f);
    game.Step(10);
    EXPECT_EQ(Check29Shell_Var(game, "obj_continue", "cur_menu_item"), 1);
    game.PadAxis(0, kCheck29ShellAxisLH, -1.0f);
    game.Step(10);
    EXPECT_EQ(Check29Shell_Var(game, "obj_continue", "cur_menu_item"), 1) << "no step at the centre between";
    game.PadAxis(0, kCheck29ShellAxisLH, 0.0f);
    game.Step();
    game.PadAxis(0, kCheck29ShellAxisLH, -1.0f);
    game.Step(3);
    EXPECT_EQ(Check29Shell_Var(game, "obj_continue", "cur_menu_item"), 0);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The blink of "PAUSED" is not reset by a new pause: it carries on from where
// the last one left it, and it stands still while the game runs.
TEST(Check29Shell_Pause, BlinkCarriesOnFromTheLastPause)
{
    GameHarness game;
    Check29Shell_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(Check29Shell_Var(game, "obj_pause", "blink_time"), 0);

    Check29Shell_Tap(game, kCheck29ShellVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    game.Step(10);
    const double paused = Check29Shell_Var(game, "obj_pause", "blink_time");
    EXPECT_GE(paused, 10);
    EXPECT_LE(paused, 13);
    Check29Shell_Tap(game, kCheck29ShellVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    const double resumed = Check29Shell_Var(game, "obj_pause", "blink_time");
    game.Step(40);
    EXPECT_EQ(Check29Shell_Var(game, "obj_pause", "blink_time"), resumed);
    Check29Shell_Tap(game, kCheck29ShellVkPause);
    EXPECT_GT(Check29Shell_Var(game, "obj_pause", "blink_time"), resumed);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Two faders with a room each: each advances the level when it reaches black
// (the second in the step after the switch, the event batch ending at the
// room change), as the stage controllers avoid by making only one.
TEST(Check29Shell_Fader, TwoFadersAtBlackAdvanceTheLevelTwice)
{
    GameHarness game;
    Check29Shell_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    game.SetGlobal("boss_is_destroyed", 1);
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t id = game.Create("obj_fader", 0, 0, -30);
        Check29Shell_SetVar(id, "fade_in_speed", 0.25);
        Check29Shell_SetVar(id, "fade_out_speed", 0.25);
        Check29Shell_SetVar(id, "next_room", room_interlude);
    }
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_interlude, 10));
    EXPECT_EQ(game.GlobalReal("level"), 2);
    game.Step();
    EXPECT_EQ(game.GlobalReal("level"), 3);
    game.Step(10);
    EXPECT_EQ(game.GlobalReal("level"), 3);
    EXPECT_EQ(game.Count("obj_fader"), 0);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 0);
    EXPECT_EQ(game.GlobalReal("game_starting"), 1);
    EXPECT_EQ(game.GlobalReal("current_song"), GameHarness_Real("asset_get_index", {Str("snd_music_level_3")}));
}

// After the credits roll the start room resets the play but keeps the coins:
// the title asks for the start, and the next game begins at level 1 with a
// fresh set of ships.
TEST(Check29Shell_Flow, CreditsRollLeadsToANewGameAtLevelOne)
{
    GameHarness game;
    Check29Shell_StartAtTitle(game);
    Check29Shell_Tap(game, kCheck29ShellVkCoin);
    Check29Shell_Tap(game, kCheck29ShellVkCoin);
    ASSERT_EQ(game.GlobalReal("credits"), 2);
    game.SetGlobal("level", 8);
    game.SetGlobal("lives", 1);
    game.SetGlobal("player_rank", 3);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_credits, 5));
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_title, 8000));
    EXPECT_EQ(game.GlobalReal("credits"), 2);
    EXPECT_EQ(game.GlobalReal("level"), 1);
    EXPECT_EQ(game.GlobalReal("lives"), 3);
    EXPECT_EQ(game.GlobalReal("player_rank"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 0);
    game.Step(2);
    const std::vector<std::string>& texts = game.TextsDrawn();
    bool prompt = false;
    for (const std::string& t : texts) prompt = prompt || t == "PRESS PLAYER 1";
    EXPECT_TRUE(prompt);

    Check29Shell_Tap(game, kCheck29ShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("continue_times"), 1);
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_interlude, 30));
    ASSERT_TRUE(Check29Shell_StepUntilRoom(game, room_level_1, 250));
    EXPECT_EQ(game.ErrorLines(), "");
}
