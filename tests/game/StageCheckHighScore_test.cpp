// The high score across games: raised from the score in a stage, shown by the
// title after the game over sends the game back through the start room, and
// still the stage HUD's "HI" in the next game, which starts at score 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kHighVkCoin = 53;   // "5"
constexpr int32_t kHighVkStart = 49;  // "1"

void High_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool High_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool High_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

// The game over of a stage with `score`, its countdown cut short, back to
// the title.
void High_GameOverToTitle(GameHarness& game, double score)
{
    game.SetGlobal("score", score);
    game.Step();
    game.SetGlobal("lives", 0);
    GameHarness_Real("instance_destroy", {Num(obj_player), Num(0)});
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("game_over"), 1);
    const int32_t controller = game.Instances("obj_level_1").at(0);
    GameHarness_Real("variable_instance_set", {Num(controller), Str("game_over_delay"), Num(2)});
    ASSERT_TRUE(High_StepUntilRoom(game, room_start, 10));
    ASSERT_TRUE(High_StepUntilRoom(game, room_title, 10));
    game.Step();
}

}  // namespace

TEST(StageCheckHighScore, TitleShowsTheBestScoreOfTheRun)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(High_StepUntilRoom(game, room_title, 10));
    // Keys pressed while the first frame's full-screen switch lands can be lost.
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    High_GameOverToTitle(game, 4321);
    EXPECT_EQ(game.GlobalReal("highscore"), 4321);
    EXPECT_TRUE(High_Drew(game, "00004321"));  // "HI" and "SCORE" both
    EXPECT_EQ(std::count(game.TextsDrawn().begin(), game.TextsDrawn().end(), "00004321"), 2);

    // The next game: the score starts at 0, the stage's "HI" is the old best.
    High_Tap(game, kHighVkCoin);
    High_Tap(game, kHighVkStart);
    ASSERT_TRUE(High_StepUntilRoom(game, room_interlude, 30));
    ASSERT_TRUE(High_StepUntilRoom(game, room_level_1, 210));
    game.Step();
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(game.GlobalReal("highscore"), 4321);
    EXPECT_TRUE(High_Drew(game, "00004321"));
    EXPECT_TRUE(High_Drew(game, "00000000"));

    // A lower score leaves it; the title then shows both.
    High_GameOverToTitle(game, 1200);
    EXPECT_EQ(game.GlobalReal("highscore"), 4321);
    EXPECT_TRUE(High_Drew(game, "00004321"));
    EXPECT_TRUE(High_Drew(game, "00001200"));
    EXPECT_EQ(game.ErrorLines(), "");
}
