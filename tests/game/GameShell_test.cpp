// The shell of the packed game played through the harness: start-up defaults
// and the pad scan, the title's coins and start, the stage intro, pause,
// continue, the fader, the credits roll and the window keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kShellVkCoin = 53;   // "5"
constexpr int32_t kShellVkStart = 49;  // "1"
constexpr int32_t kShellVkPause = 80;  // "P"
constexpr int32_t kShellVkF5 = 116;
constexpr int32_t kShellVkF6 = 117;
constexpr int32_t kShellVkRight = 39;
constexpr int32_t kShellVkConfirm = 90;  // "Z"

// One frame with the key down; the key is up for the next.
void ShellTest_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
}

// One frame with the key down, then one with it up.
void ShellTest_Tap(GameHarness& game, int32_t key)
{
    ShellTest_Press(game, key);
    game.Step();
}

void ShellTest_SetGlobals(GameHarness& game, std::initializer_list<std::pair<const char*, double>> values)
{
    for (const auto& [name, value] : values) game.SetGlobal(name, value);
}

// Steps until the game leaves the room it is in; the steps taken.
int32_t ShellTest_StepsInRoom(GameHarness& game, int32_t limit)
{
    const int32_t room = game.Room();
    int32_t steps = 0;
    while (game.Room() == room && steps < limit) {
        game.Step();
        ++steps;
    }
    return steps;
}

// Steps until the room is entered; false after the limit.
bool ShellTest_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

// Sends the game back to the start room and steps on to the title.
bool ShellTest_ReturnToTitle(GameHarness& game)
{
    GameHarness_Real("room_goto", {Num(room_start)});
    game.Step();
    return ShellTest_StepUntilRoom(game, room_title, 10);
}

// The title room reached from room 0; headless (draw events run, nothing is
// rendered) unless the test looks at the window.
void ShellTest_StartAtTitle(GameHarness& game, bool window = false)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, window ? "" : "-headless"));
    ASSERT_TRUE(ShellTest_StepUntilRoom(game, room_title, 10));
    // The first frame asks for full screen, which lands after the
    // display-reset countdown; keys pressed while the window changes mode
    // can be lost.
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

// A stage room entered from the title, its continue screen up with two
// continues left after the last ship.
void ShellTest_StartContinue(GameHarness& game)
{
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.Count("obj_continue"), 1);
    ShellTest_SetGlobals(game, {{"credits", 2}, {"continue_times", 2}, {"score", 4321}, {"lives", 0},
                                {"continue_game", 1}});
}

}  // namespace

TEST(GameShell, StartUpSetsEveryDefault)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    game.Step(2);
    const std::pair<const char*, double> defaults[] = {
        {"lives", 3},           {"credits", 0},        {"fullscreen", 1},       {"screen_width", 1280},
        {"screen_height", 720}, {"highscore", 0},      {"continue_times", 0},   {"free_service", 0},
        {"continue_game", 0},   {"game_over", 0},      {"level", 1},            {"checkpoint_y", 4880},
        {"view_speed", 0.4},    {"primary_wave", 0},   {"secondary_wave", 0},   {"pause", 0},
        {"boss_is_alive", 0},   {"boss_is_destroyed", 0}, {"current_song", -4}, {"boss_is_dying", 0},
        {"initialized", 0},     {"game_lives", 3},     {"bombs", 3},            {"player_rank", 0},
        {"bullet_coins", 0},    {"player_skill", 1},   {"invincible", 0},       {"max_speed", 1.7},
        {"fire_hold", 20},      {"spawn_timer_level", 0}, {"next_score", 30000}, {"is_power_up", 0},
        {"hit_count_boss_1", 0}, {"hit_count_boss_8", 0}, {"pos_credit", 1},      {"game_pad", 0},
    };
    for (const auto& [name, value] : defaults) EXPECT_DOUBLE_EQ(game.GlobalReal(name), value) << name;
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, SecondEntryOfRoomZeroKeepsCreditsFullScreenAndPad)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    ShellTest_SetGlobals(game, {{"credits", 4}, {"fullscreen", 0}, {"game_pad", 2}, {"lives", 1}, {"level", 5}});
    ASSERT_TRUE(ShellTest_ReturnToTitle(game));
    EXPECT_EQ(game.GlobalReal("credits"), 4);
    EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
    EXPECT_EQ(game.GlobalReal("game_pad"), 2);
    EXPECT_EQ(game.GlobalReal("pos_credit"), 1);
    EXPECT_EQ(game.GlobalReal("lives"), 3);
    EXPECT_EQ(game.GlobalReal("level"), 1);
    // Persistent shell objects exist once however often room 0 is entered.
    EXPECT_EQ(game.Count("obj_bitmap_font"), 1);
    EXPECT_EQ(game.Count("obj_screen_resolution"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, CoinThenStartEntersTheIntroExactly22StepsLater)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.SetGlobal("score", 1234);
    ShellTest_Tap(game, kShellVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("continue_times"), 1);

    ShellTest_Press(game, kShellVkStart);  // the start step
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    const int32_t steps = ShellTest_StepsInRoom(game, 60);
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A second start during the delay takes another credit and starts the delay again.
TEST(GameShell, SecondStartInTheDelayTakesAnotherCredit)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    ShellTest_Tap(game, kShellVkCoin);
    ShellTest_Tap(game, kShellVkCoin);
    ASSERT_EQ(game.GlobalReal("credits"), 2);
    ShellTest_Tap(game, kShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    game.Step(8);
    ASSERT_EQ(game.Room(), room_title);
    ShellTest_Press(game, kShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 0);
    const int32_t steps = ShellTest_StepsInRoom(game, 60);
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(steps, 22);
}

TEST(GameShell, StartWithoutCreditDoesNothingAndFreePlayHoldsFive)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    ShellTest_Tap(game, kShellVkStart);
    game.Step(30);
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.GlobalReal("credits"), 0);

    game.SetGlobal("free_service", 1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("credits"), 5);
    ShellTest_Tap(game, kShellVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 5);
    ShellTest_Tap(game, kShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 5);
}

TEST(GameShell, IntroShowsFor200FramesThenTheStage)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    game.Step();
    ASSERT_EQ(game.Room(), room_interlude);
    int32_t frames = 1;
    while (game.Room() == room_interlude && frames < 400) {
        game.Step();
        ++frames;
    }
    EXPECT_EQ(game.Room(), room_level_1);
    EXPECT_NEAR(frames, 200, 2);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, LevelEightGoesStraightToTheCredits)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.SetGlobal("level", 8);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    game.Step(3);
    EXPECT_EQ(game.Room(), room_credits);
}

TEST(GameShell, PauseKeyTogglesPauseAndTheAudio)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.Count("obj_pause"), 1);
    // A looped effect: its voice is paused on the spot (music streams on its own thread).
    const double effect = GameHarness_Real("asset_get_index", {Str("snd_explosion")});
    const double voice = GameHarness_Real("audio_play_sound", {Num(effect), Num(0), Num(1)});
    ASSERT_GE(voice, 0);
    game.Step();
    ASSERT_EQ(GameHarness_Real("audio_is_playing", {Num(voice)}), 1);
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    EXPECT_EQ(GameHarness_Real("audio_is_paused", {Num(voice)}), 1);
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(GameHarness_Real("audio_is_paused", {Num(voice)}), 0);
    // Refused once the boss is destroyed or the game is over; unpausing is not.
    for (const char* blocker : {"boss_is_destroyed", "game_over"}) {
        game.SetGlobal(blocker, 1);
        ShellTest_Tap(game, kShellVkPause);
        EXPECT_EQ(game.GlobalReal("pause"), 0) << blocker;
        EXPECT_EQ(GameHarness_Real("audio_is_paused", {Num(voice)}), 0) << blocker;
        game.SetGlobal(blocker, 0);
    }
    ShellTest_Tap(game, kShellVkPause);
    game.SetGlobal("boss_is_destroyed", 1);
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, PadScanTakesTheStandardPadFoundOnReturn)
{
    GameHarness game;
    const int32_t first = game.AttachPad("Harness Pad", true);
    ASSERT_GE(game.AttachPad("Harness Pad", true), 0);
    ASSERT_GE(first, 0);
    ShellTest_StartAtTitle(game);
    ASSERT_EQ(GameHarness_Real("gamepad_is_connected", {Num(0)}), 1);
    ASSERT_EQ(GameHarness_Real("gamepad_is_connected", {Num(1)}), 1);
    EXPECT_EQ(game.GlobalReal("game_pad"), 0);

    // The slot is chosen again at each entry of the start room.
    game.SetGlobal("game_pad", 3);
    ASSERT_TRUE(ShellTest_ReturnToTitle(game));
    EXPECT_EQ(game.GlobalReal("game_pad"), 0);
    // With slot 0 gone the pad in slot 1 is the first that matches.
    game.DetachPad(first);
    game.Step();
    ASSERT_EQ(GameHarness_Real("gamepad_is_connected", {Num(0)}), 0);
    game.SetGlobal("game_pad", 3);
    ASSERT_TRUE(ShellTest_ReturnToTitle(game));
    EXPECT_EQ(game.GlobalReal("game_pad"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Joysticks SDL does not map as controllers take the slots after the
// standard pads, described by their own names.
TEST(GameShell, PadScanOverOtherJoysticksWantsXinputOrXbox)
{
    struct Case {
        std::vector<const char*> names;
        double gamePad;
    };
    const Case cases[] = {
        {{nullptr}, 0},                                           // a lone unnamed pad is never chosen
        {{"Generic USB Pad", "Arcade Stick (xbox mode)"}, 5},    // "xbox" behind a slot that does not match
    };
    for (const Case& k : cases) {
        GameHarness game;
        for (const char* name : k.names) ASSERT_GE(game.AttachPad(name, false), 0);
        ShellTest_StartAtTitle(game);
        if (GameHarness_Real("gamepad_is_connected", {Num(4)}) != 1)
            GTEST_SKIP() << "the gamepad back-end fills no slot after the standard pads";
        EXPECT_EQ(game.GlobalReal("game_pad"), k.gamePad) << k.names.size();
    }
}

TEST(GameShell, PadButtonsCoinAndStartOnTheChosenSlot)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.PadButton(0, 5, true);  // Back: a coin
    game.Step(2);
    game.PadButton(0, 5, false);
    game.Step();
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    game.PadButton(0, 4, true);  // Start
    game.Step();
    game.PadButton(0, 4, false);
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_TRUE(ShellTest_StepUntilRoom(game, room_interlude, 30));
}

TEST(GameShell, ContinueCountsNineSecondsOnTheVirtualClock)
{
    GameHarness game;
    ShellTest_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    int32_t frames = 0;
    double shown = 10;
    bool countsDown = true;
    while (game.GlobalReal("game_over") != 1 && frames < 800) {
        game.Step();
        ++frames;
        const double now = std::ceil(game.InstanceReal(screen, "continue_counter"));
        countsDown = countsDown && now <= shown && now >= shown - 1;
        shown = now;
    }
    EXPECT_TRUE(countsDown);
    EXPECT_EQ(shown, 0);
    // 60 frames a second.
    EXPECT_NEAR(frames, 9 * 60, 3);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// One frame longer than the second left carries the counter below 0: the
// screen still ends there.
TEST(GameShell, ContinueEndsAcrossOneLongFrame)
{
    GameHarness game;
    ShellTest_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    GameHarness_Real("variable_instance_set", {Num(screen), Str("continue_counter"), Num(1.2)});
    for (int32_t i = 0; i < 60 && game.InstanceReal(screen, "continue_counter") > 0.5; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("game_over"), 0);
    game.Advance(1500000);
    game.Step();
    EXPECT_LT(game.InstanceReal(screen, "continue_counter"), -0.5);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
}

TEST(GameShell, ContinueYesRestartsTheStageAndNoEndsTheGame)
{
    {
        GameHarness game;
        ShellTest_StartContinue(game);
        game.Step();  // the first step of the screen clamps the selection to "SIM"
        ShellTest_Tap(game, kShellVkConfirm);
        EXPECT_EQ(game.GlobalReal("lives"), 5);
        EXPECT_EQ(game.GlobalReal("score"), 0);
        EXPECT_EQ(game.GlobalReal("credits"), 1);
        EXPECT_EQ(game.GlobalReal("continue_times"), 1);
        EXPECT_EQ(game.GlobalReal("game_over"), 0);
        EXPECT_EQ(game.Room(), room_interlude);
    }
    {
        GameHarness game;
        ShellTest_StartContinue(game);
        game.Step();
        ShellTest_Tap(game, kShellVkRight);  // "NAO"
        ShellTest_Tap(game, kShellVkRight);  // stays on "NAO"
        ShellTest_Tap(game, kShellVkConfirm);
        EXPECT_EQ(game.GlobalReal("game_over"), 1);
        EXPECT_EQ(game.GlobalReal("continue_game"), 0);
        EXPECT_EQ(game.GlobalReal("credits"), 2);
    }
}

TEST(GameShell, FaderAdvancesTheLevelAtBlack)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    const double song = GameHarness_Real("asset_get_index", {Str("snd_music_level_2")});
    ASSERT_GE(song, 0);
    struct Case {
        double level, nextLevel, song;
        int32_t room;  // where the stage intro sends the game
    };
    const Case cases[] = {{1, 2, song, room_level_2}, {7, 8, -1, room_credits}};
    for (const Case& k : cases) {
        game.SetGlobal("level", k.level);
        game.SetGlobal("checkpoint_y", 100);
        game.SetGlobal("boss_is_destroyed", 1);
        const int32_t fader = game.Create("obj_fader", 0, 0, -30);
        GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_in_speed"), Num(0.0075)});
        GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_out_speed"), Num(0.0075)});
        GameHarness_Real("variable_instance_set", {Num(fader), Str("next_room"), Num(room_interlude)});
        const int32_t steps = ShellTest_StepsInRoom(game, 200);
        EXPECT_NEAR(steps, 134, 1) << k.level;
        EXPECT_EQ(game.Room(), room_interlude);
        EXPECT_EQ(game.GlobalReal("level"), k.nextLevel);
        EXPECT_EQ(game.GlobalReal("checkpoint_y"), k.nextLevel == 2 ? 4880 : 100);
        EXPECT_EQ(game.GlobalReal("current_song"), k.song);
        EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 0);
        EXPECT_EQ(game.GlobalReal("game_starting"), 1);
        if (k.room == room_credits) {
            EXPECT_TRUE(ShellTest_StepUntilRoom(game, room_credits, 10));
        } else {
            EXPECT_TRUE(ShellTest_StepUntilRoom(game, k.room, 400));
            GameHarness_Real("room_goto", {Num(room_title)});
            game.Step();
        }
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// The roll's end, with the text already past the top: the start room again,
// every global back to its default but the four kept.
TEST(GameShell, CreditsRollReturnsToTheStartRoom)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    ShellTest_SetGlobals(game, {{"level", 8}, {"lives", 1}, {"credits", 2}, {"fullscreen", 0}, {"game_pad", 2},
                                {"highscore", 5000}, {"player_rank", 3}});
    GameHarness_Real("room_goto", {Num(room_credits)});
    game.Step();
    ASSERT_EQ(game.Room(), room_credits);
    const int32_t roll = game.Instances("obj_credits").at(0);
    const double height = game.InstanceReal(roll, "height");
    ASSERT_GT(height, 0);
    GameHarness_Real("variable_instance_set", {Num(roll), Str("y"), Num(-height + 0.5)});
    const int32_t steps = ShellTest_StepsInRoom(game, 400);
    EXPECT_NEAR(steps, 301, 2);
    EXPECT_TRUE(ShellTest_StepUntilRoom(game, room_title, 10));
    const std::pair<const char*, double> after[] = {
        {"credits", 2}, {"fullscreen", 0}, {"game_pad", 2}, {"level", 1},
        {"lives", 3},   {"highscore", 5000},  {"player_rank", 0}, {"game_lives", 3},
    };
    for (const auto& [name, value] : after) EXPECT_EQ(game.GlobalReal(name), value) << name;
    EXPECT_EQ(game.ErrorLines(), "");
}

// The roll draws the text of assets/game/credits.txt, the file the packer
// checks, as one text below the sprite, trailing line feeds dropped.
// A text file of assets/game/ as the packer reads it: the trailing line feeds dropped.
static std::string ShellTest_GameText(const char* name)
{
    std::ifstream file(std::string(OSTREL_ASSETS) + "/game/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(GameShell, CreditsRollDrawsTheCreditsFile)
{
    const std::string credits = ShellTest_GameText("credits.txt");
    ASSERT_FALSE(credits.empty());
    GameHarness game;
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_credits)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_credits);
    EXPECT_EQ(game.TextsDrawn(), std::vector<std::string>{credits});
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, TitleDrawsTheCopyrightFile)
{
    const std::string copyright = ShellTest_GameText("copyright.txt");
    ASSERT_FALSE(copyright.empty());
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.Step(2);
    const std::vector<std::string> drawn = game.TextsDrawn();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), copyright), drawn.end());
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, F5CyclesTheWindowSizes)
{
    GameHarness game;
    ShellTest_StartAtTitle(game, true);
    const std::pair<int32_t, int32_t> sizes[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};
    for (const auto& [w, h] : sizes) {
        ShellTest_Tap(game, kShellVkF5);
        // The first press also leaves full screen, which lands after the display reset.
        ASSERT_TRUE(game.SettleWindow());
        EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
        EXPECT_EQ(game.GlobalReal("screen_width"), w);
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0);
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), w);
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), h);
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// F6 flips full screen and back; the window returns at the size it had.
TEST(GameShell, F6AloneNeverResizesTheWindow)
{
    GameHarness game;
    ShellTest_StartAtTitle(game, true);
    ShellTest_Tap(game, kShellVkF5);
    ASSERT_TRUE(game.SettleWindow());
    ASSERT_EQ(GameHarness_Real("window_get_width", {}), 640);
    ShellTest_Tap(game, kShellVkF6);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.GlobalReal("fullscreen"), 1);
    EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 1);
    ShellTest_Tap(game, kShellVkF6);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
    EXPECT_EQ(game.GlobalReal("screen_width"), 640);
    EXPECT_EQ(game.GlobalReal("screen_height"), 360);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 640);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 360);
}
