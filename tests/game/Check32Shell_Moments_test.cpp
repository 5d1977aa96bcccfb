// The shell's screens at odd moments, played through the harness: a pad coin
// while the coin key is held, the continue's confirm and the pause in one
// frame, the pause key over the stage intro and the fader, and each digit of
// the continue countdown drawn in its own second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck32ShellVkCoin = 53;     // "5"
constexpr int32_t kCheck32ShellVkStart = 49;    // "1"
constexpr int32_t kCheck32ShellVkPause = 80;    // "P"
constexpr int32_t kCheck32ShellVkConfirm = 90;  // "Z"
constexpr int32_t kCheck32ShellPadBack = 5;     // the harness pad's Back button
constexpr int32_t kCheck32ShellPadStart = 4;    // the harness pad's Start button

bool Check32Shell_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check32Shell_StartAtTitle(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

bool Check32Shell_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

}  // namespace

// The coin key held down counts once; a pad Back pressed while it is held is
// a second coin (the button is read when the key was not pressed this step).
TEST(Check32Shell_Title, HeldCoinKeyCountsOnceAndThePadCoinsBeside)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    game.KeyDown(kCheck32ShellVkCoin);
    game.Step(60);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    game.PadButton(0, kCheck32ShellPadBack, true);
    game.Step(30);
    EXPECT_EQ(game.GlobalReal("credits"), 2);
    EXPECT_EQ(game.GlobalReal("continue_times"), 2);
    game.PadButton(0, kCheck32ShellPadBack, false);
    game.KeyUp(kCheck32ShellVkCoin);
    game.Step();
    EXPECT_TRUE(Check32Shell_Drew(game, "CREDIT: 2"));
    // The start key held from here starts once: one credit, one delay.
    game.KeyDown(kCheck32ShellVkStart);
    game.Step(10);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_TRUE(Check32Shell_StepUntilRoom(game, room_interlude, 13));
    game.KeyUp(kCheck32ShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
}

// Each second of the countdown shows its own digit, 9 first, on the virtual
// clock's 60 frames a second.
TEST(Check32Shell_Continue, EveryDigitOfTheCountdownHasItsSecond)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    ContinueScreen_Open(game);
    std::vector<std::string> digits;
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < 700 && game.GlobalReal("game_over") != 1; ++i) {
        game.Step();
        for (int32_t d = 0; d <= 9; ++d) {
            if (!Check32Shell_Drew(game, std::to_string(d))) continue;
            if (digits.empty() || digits.back() != std::to_string(d)) {
                digits.push_back(std::to_string(d));
                frames.push_back(0);
            }
            ++frames.back();
        }
    }
    EXPECT_EQ(digits, (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
    for (size_t i = 1; i + 1 < frames.size(); ++i) EXPECT_NEAR(frames[i], 60, 1) << digits[i];
    EXPECT_EQ(frames.back(), 1);
}

// "Z" and "P" in one frame on the continue screen: paused first, the confirm
// waits for the pause to end; taken first, the stage restarts unpaused.
TEST(Check32Shell_Continue, ConfirmAndPauseInOneFrame)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    ContinueScreen_Open(game);
    game.Step(3);
    game.KeyDown(kCheck32ShellVkConfirm);
    game.KeyDown(kCheck32ShellVkPause);
    game.Step();
    game.KeyUp(kCheck32ShellVkConfirm);
    game.KeyUp(kCheck32ShellVkPause);
    if (game.GlobalReal("pause") == 1) {
        // Paused first: the screen is hidden and the confirm not taken; after
        // the pause the confirm takes the continue.
        EXPECT_EQ(game.GlobalReal("continue_game"), 1);
        EXPECT_EQ(game.GlobalReal("lives"), 0);
        EXPECT_FALSE(Check32Shell_Drew(game, "SIM"));
        game.KeyDown(kCheck32ShellVkPause);
        game.Step();
        game.KeyUp(kCheck32ShellVkPause);
        EXPECT_EQ(game.GlobalReal("pause"), 0);
        EXPECT_TRUE(Check32Shell_Drew(game, "SIM"));
        game.KeyDown(kCheck32ShellVkConfirm);
        game.Step();
        game.KeyUp(kCheck32ShellVkConfirm);
    }
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_interlude, 3));
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_level_1, 260));
    game.Step(5);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The pause key and the pad's Start over the stage intro do nothing there,
// also while the persistent fader clears over it.
TEST(Check32Shell_Pause, NoPauseOverTheIntroAndTheFader)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(3);
    ASSERT_EQ(game.Room(), room_level_1);
    const int32_t fader = game.Create("obj_fader", 0, 0, -30);
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_in_speed"), Num(0.0075)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_out_speed"), Num(0.0075)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("next_room"), Num(room_interlude)});
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_interlude, 140));
    EXPECT_EQ(game.GlobalReal("level"), 2);
    for (int32_t i = 0; i < 40; ++i) {
        if (i % 2 == 0) game.KeyDown(kCheck32ShellVkPause);
        else game.KeyUp(kCheck32ShellVkPause);
        game.PadButton(0, kCheck32ShellPadStart, i % 4 == 0);
        game.Step();
    }
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.Count("obj_fader"), 1);
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_level_2, 200));
    EXPECT_EQ(game.Count("obj_fader"), 0);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Random shell keys over many games: coins, starts, pauses, menu moves and
// confirms, with ships lost and stages ended at random moments. No credit
// count goes below 0, the stage intro never outstays its 201 frames, a stage
// with no ship left always reaches its continue screen or game over, and no
// error line is written.
TEST(Check32Shell_Soak, RandomKeysThroughManyGames)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    const int32_t keys[] = {
        kCheck32ShellVkCoin, kCheck32ShellVkStart, kCheck32ShellVkPause, kCheck32ShellVkConfirm, 37, 39};
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int32_t inIntro = 0, lastIntro = -1, stuck = 0, games = 0, lastRoom = game.Room();
    std::string failures;
    for (int32_t frame = 0; frame < 30000; ++frame) {
        for (int32_t k : keys) {
            if (next() % 40 == 0) game.KeyDown(k);
            else if (next() % 4 == 0) game.KeyUp(k);
        }
        const bool inStage = game.RoomName().rfind("room_level_", 0) == 0;
        if (next() % 500 == 0) game.Advance(1500000);  // one long frame now and then
        if (inStage && game.GlobalReal("pause") == 0) {
            if (next() % 900 == 0) game.SetGlobal("lives", 0);
            if (next() % 3000 == 0 && game.GlobalReal("boss_is_destroyed") == 0) game.SetGlobal("boss_is_destroyed", 1);
        }
        if (!game.Step()) break;
        const double credits = game.GlobalReal("credits");
        const double times = game.GlobalReal("continue_times");
        if (credits < 0 || times < 0)
            failures += "frame " + std::to_string(frame) + ": credits " + std::to_string(credits) + " continues " +
                        std::to_string(times) + "\n";
        // Counted from each entry: a fader still darkening as a continue
        // leaves the stage switches from the intro to the next one.
        const std::vector<int32_t> intro = game.Instances("obj_initialize");
        const int32_t delay =
            intro.empty() ? -1 : static_cast<int32_t>(game.InstanceReal(intro[0], "change_level_delay"));
        inIntro = delay != -1 && delay >= lastIntro ? inIntro + 1 : 0;
        lastIntro = delay;
        if (inIntro == 206)
            failures += "frame " + std::to_string(frame) + ": intro outstays, lives " +
                        std::to_string(game.GlobalReal("lives")) + " continues " + std::to_string(times) +
                        " game_over " + std::to_string(game.GlobalReal("game_over")) + " continue_game " +
                        std::to_string(game.GlobalReal("continue_game")) + " level " +
                        std::to_string(game.GlobalReal("level")) + " pause " +
                        std::to_string(game.GlobalReal("pause")) + "\n";
        const std::string at = "frame " + std::to_string(frame) + ": ";
        const std::string creditText = "CREDIT: " + std::to_string(static_cast<int64_t>(credits));
        if (game.Room() == room_title && lastRoom == room_title && !Check32Shell_Drew(game, creditText))
            failures += at + "no " + creditText + "\n";
        if (game.Room() == room_title && lastRoom == room_title &&
            Check32Shell_Drew(game, "INSERT COIN") != (credits <= 0))
            failures += at + "INSERT COIN with " + creditText + "\n";
        if (Check32Shell_Drew(game, "PAUSED") && game.GlobalReal("pause") != 1) failures += at + "PAUSED unpaused\n";
        for (const std::string& t : game.TextsDrawn()) {
            if (t.rfind("CONTINUE [", 0) == 0 &&
                t != "CONTINUE [" + std::to_string(static_cast<int64_t>(times)) + "] ?")
                failures += at + t + " with " + std::to_string(times) + " continues\n";
        }
        const bool lost = game.RoomName().rfind("room_level_", 0) == 0 && game.GlobalReal("lives") <= 0 &&
                          game.GlobalReal("continue_game") == 0 && game.GlobalReal("game_over") == 0;
        stuck = lost ? stuck + 1 : 0;
        if (stuck == 10) failures += "frame " + std::to_string(frame) + ": no ship, no continue, no game over\n";
        if (game.Room() == room_title && lastRoom != room_title) ++games;
        lastRoom = game.Room();
        if (failures.size() > 2000) break;
    }
    EXPECT_EQ(failures, "");
    EXPECT_GE(games, 3);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Left alone the title never times out, and its logo animation stays within
// the logo's 41 frames: it never wraps from the last frame to the first.
TEST(Check32Shell_Title, IdleTitleStaysAndItsLogoNeverWraps)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    const int32_t title = game.Instances("obj_title_screen").at(0);
    double last = game.InstanceReal(title, "image_index"), highest = 0, lowest = 100;
    int32_t jumps = 0;
    for (int32_t i = 0; i < 6000; ++i) {
        game.Step();
        const double index = game.InstanceReal(title, "image_index");
        if (std::fabs(index - last) > 0.5) ++jumps;
        highest = std::max(highest, index);
        lowest = std::min(lowest, index);
        last = index;
    }
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(jumps, 0);
    EXPECT_LT(highest, 41);
    EXPECT_GE(lowest, 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Every stage end from the first to the last: the fader reaches black 134
// steps after it is made and advances the level once; the next intro shows
// "LEVEL n" for 200 drawn frames under the fader clearing over it, then the
// stage of n; after the seventh the credits come at once.
TEST(Check32Shell_Fader, EveryStageChangeThroughTheIntro)
{
    GameHarness game;
    Check32Shell_StartAtTitle(game);
    game.DrawEvents(true);
    game.KeyDown(kCheck32ShellVkCoin);
    game.Step();
    game.KeyUp(kCheck32ShellVkCoin);
    game.KeyDown(kCheck32ShellVkStart);
    game.Step();
    game.KeyUp(kCheck32ShellVkStart);
    ASSERT_TRUE(Check32Shell_StepUntilRoom(game, room_interlude, 30));
    for (int32_t level = 1; level <= 7; ++level) {
        SCOPED_TRACE(level);
        int32_t shown = 0;
        while (game.Room() == room_interlude && shown < 300) {
            game.Step();
            if (Check32Shell_Drew(game, "LEVEL " + std::to_string(level))) ++shown;
        }
        EXPECT_EQ(shown, 200);
        const std::string stage = "room_level_" + std::to_string(level);
        ASSERT_EQ(game.RoomName(), stage);
        game.Step(60);
        game.SetGlobal("invincible", 1);
        game.SetGlobal("boss_is_destroyed", 1);
        int32_t wait = 0;
        while (game.Count("obj_fader") == 0 && wait < 3000) {
            game.Step();
            ++wait;
        }
        ASSERT_EQ(game.Count("obj_fader"), 1) << "no fader after " << wait;
        int32_t dark = 0;
        while (game.GlobalReal("level") == level && dark < 400) {
            game.Step();
            ++dark;
        }
        EXPECT_EQ(dark, 134);
        EXPECT_EQ(game.GlobalReal("level"), level + 1);
        ASSERT_TRUE(Check32Shell_StepUntilRoom(game, level < 7 ? room_interlude : room_credits, 3));
    }
    EXPECT_EQ(game.GlobalReal("current_song"), -1);
    EXPECT_EQ(game.ErrorLines(), "");
}
