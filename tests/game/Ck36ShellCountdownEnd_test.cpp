// The continue screen's last moment as the player meets it: each menu key,
// and the pause, pressed in the very frame in which the countdown runs out,
// and a confirm in the frame after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCk36EndVkPause = 80;    // "P"
constexpr int32_t kCk36EndVkConfirm = 90;  // "Z"
constexpr int32_t kCk36EndVkLeft = 37;
constexpr int32_t kCk36EndVkRight = 39;
// Left on the counter as the frame starts: less than one frame's time on the
// virtual clock, so this frame's Draw GUI carries it below 0.
constexpr double kCk36EndLastMoment = 0.005;

bool Ck36End_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void Ck36End_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
}

// The continue screen of stage 1 with two continues, its selection on
// "NAO" when `no`, else on "SIM" (where its first step clamps it), and the
// counter at its last moment.
int32_t Ck36End_OpenAtLastMoment(GameHarness& game, bool no)
{
    EXPECT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    game.Step();
    ContinueScreen_Open(game);
    game.Step();
    if (no) {
        Ck36End_Press(game, kCk36EndVkRight);
        game.Step();
    }
    const int32_t screen = game.Instances("obj_continue").at(0);
    GameHarness_Real("variable_instance_set", {Num(screen), Str("continue_counter"), Num(kCk36EndLastMoment)});
    return screen;
}

}  // namespace

// The step reads the keys before the Draw GUI counts down: a confirm in the
// last frame is taken, whichever item it confirms; a move in that frame
// still ends in the time-out.
TEST(Ck36ShellCountdownEnd, KeysInTheFrameTheCountdownRunsOut)
{
    struct Case {
        const char* what;
        bool no;
        int32_t key;
        double lives, credits, gameOver;
        bool zeroShown;  // the time-out's 0 drawn
        int32_t room;    // the room two frames later
    };
    const Case cases[] = {
        {"confirm on SIM", false, kCk36EndVkConfirm, 5, 1, 0, false, room_interlude},
        {"confirm on NAO", true, kCk36EndVkConfirm, 0, 2, 1, false, room_level_1},
        {"right onto NAO", false, kCk36EndVkRight, 0, 2, 1, true, room_level_1},
        {"left onto SIM", true, kCk36EndVkLeft, 0, 2, 1, true, room_level_1},
    };
    for (const Case& k : cases) {
        GameHarness game;
        Ck36End_OpenAtLastMoment(game, k.no);
        Ck36End_Press(game, k.key);
        EXPECT_EQ(game.GlobalReal("continue_game"), 0) << k.what;
        EXPECT_EQ(game.GlobalReal("game_over"), k.gameOver) << k.what;
        EXPECT_EQ(game.GlobalReal("lives"), k.lives) << k.what;
        EXPECT_EQ(game.GlobalReal("credits"), k.credits) << k.what;
        // Only the time-out shows its 0: a choice taken first hides the screen.
        EXPECT_EQ(Ck36End_Drew(game, "0"), k.zeroShown) << k.what;
        game.Step(2);
        EXPECT_EQ(game.Room(), k.room) << k.what;
        EXPECT_EQ(game.ErrorLines(), "") << k.what;
    }
}

// "P" in the last frame pauses before the screen counts: the count is kept
// through the pause and runs out in the first frame after it.
TEST(Ck36ShellCountdownEnd, PauseInTheLastFrameKeepsItUntilTheResume)
{
    GameHarness game;
    const int32_t screen = Ck36End_OpenAtLastMoment(game, false);
    Ck36End_Press(game, kCk36EndVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    game.Step(120);
    EXPECT_EQ(game.InstanceReal(screen, "continue_counter"), kCk36EndLastMoment);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.GlobalReal("game_over"), 0);
    EXPECT_FALSE(Ck36End_Drew(game, "CONTINUE [2] ?"));
    Ck36End_Press(game, kCk36EndVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_TRUE(Ck36End_Drew(game, "0"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// After the time-out the menu is gone: a confirm in the next frame, on the
// selected "SIM", takes no continue and no credit.
TEST(Ck36ShellCountdownEnd, ConfirmAfterTheTimeOutTakesNothing)
{
    GameHarness game;
    Ck36End_OpenAtLastMoment(game, false);
    game.Step();
    ASSERT_EQ(game.GlobalReal("game_over"), 1);
    Ck36End_Press(game, kCk36EndVkConfirm);
    game.Step(3);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.GlobalReal("lives"), 0);
    EXPECT_EQ(game.GlobalReal("credits"), 2);
    EXPECT_EQ(game.Room(), room_level_1);
    EXPECT_FALSE(Ck36End_Drew(game, "SIM"));
    EXPECT_EQ(game.ErrorLines(), "");
}
