// The credits roll can't be skipped: every key the game knows and every pad
// button, pressed throughout, leave its length, the coin count and its
// return to the start room as they are when it is left alone.
#include <gtest/gtest.h>

#include <cstdint>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;

constexpr int32_t kCk36RollVkCoin = 53;  // "5"
// Escape, the coin and start keys, pause, confirm, the arrows, Enter, space.
constexpr int32_t kCk36RollKeys[] = {27, kCk36RollVkCoin, 49, 80, 90, 37, 39, 13, 32};
constexpr int32_t kCk36RollKeyCount = sizeof(kCk36RollKeys) / sizeof(kCk36RollKeys[0]);
constexpr int32_t kCk36RollPadButtons = 16;

struct Ck36RollRun {
    int32_t frames;  // frames run in the credits room
    double credits;
    double height;  // the roll's text height
};

// From the title with one coin, through the stage intro of level 8 into the
// roll, to the title again; `press`: a key and a pad button down in every frame.
Ck36RollRun Ck36Roll_Play(bool press)
{
    GameHarness game;
    EXPECT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    game.Step();
    game.KeyDown(kCk36RollVkCoin);
    game.Step();
    game.KeyUp(kCk36RollVkCoin);
    game.Step();
    game.SetGlobal("level", 8);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    for (int32_t i = 0; i < 5 && game.Room() != room_credits; ++i) game.Step();
    EXPECT_EQ(game.Room(), room_credits);
    Ck36RollRun run{0, 0, game.InstanceReal(game.Instances("obj_credits").at(0), "height")};
    while (run.frames < 5000 && game.Room() == room_credits) {
        const int32_t key = kCk36RollKeys[run.frames % kCk36RollKeyCount];
        const int32_t button = run.frames % kCk36RollPadButtons;
        if (press) {
            game.KeyDown(key);
            game.PadButton(0, button, true);
        }
        EXPECT_TRUE(game.Step()) << "frame " << run.frames;
        if (press) {
            game.KeyUp(key);
            game.PadButton(0, button, false);
        }
        ++run.frames;
    }
    EXPECT_EQ(game.Room(), room_start);
    for (int32_t i = 0; i < 5 && game.Room() != room_title; ++i) game.Step();
    EXPECT_EQ(game.Room(), room_title);
    run.credits = game.GlobalReal("credits");
    EXPECT_EQ(game.GlobalReal("level"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
    return run;
}

}  // namespace

TEST(Ck36ShellCreditsRoll, KeysAndButtonsNeitherSkipNorShortenIt)
{
    const Ck36RollRun idle = Ck36Roll_Play(false);
    // The scroll from 40 pixels below the room until the text's height has
    // passed its top, at half a pixel a step, then the 300-step wait.
    EXPECT_NEAR(idle.frames, (360 + 40 + idle.height) / 0.5 + 300, 2);
    EXPECT_EQ(idle.credits, 1);
    const Ck36RollRun pressed = Ck36Roll_Play(true);
    EXPECT_EQ(pressed.frames, idle.frames);
    EXPECT_EQ(pressed.credits, 1);
}
