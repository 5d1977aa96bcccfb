// A game lost for good as a stage ends: the last ship, hit as the boss goes,
// still flies out, the fader takes the game on and the next stage carries on
// the "GAME OVER" its stage had begun. The game-over tune is heard once over
// both, not again when it ends under the second stage's "GAME OVER", and the
// title that follows is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace Ck41Stg {

using testval::Num;
using testval::Str;

// The tune lasts a little under the sequence's 400 frames.
constexpr int32_t kTuneFramesAtMost = 420;

bool Ck41Stg_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool TunePlaying() { return GameHarness_Real("audio_is_playing", {Num(snd_game_over)}) > 0.5; }

bool DrewGameOver(const GameHarness& game)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), "GAME OVER") != t.end();
}

}  // namespace Ck41Stg

using namespace Ck41Stg;

TEST(Ck41StgGameOverTune, LostAsTheStageEndsTheTuneIsHeardOnce)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Ck41Stg_StepUntilRoom(game, room_title, 10));
    game.Step();
    game.SetGlobal("checkpoint_y", 360);
    game.SetGlobal("lives", 1);
    game.SetGlobal("credits", 0);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Ck41Stg_StepUntilRoom(game, room_level_1, 300));
    game.Step(400);
    ASSERT_EQ(game.Count("obj_player"), 1);
    // The boss goes and the last ship is hit in the same step.
    GameHarness_Real("instance_destroy", {Num(obj_boss_1)});
    game.SetGlobal("boss_is_destroyed", 1);
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});

    int32_t f = 0;
    for (; f < 600 && !TunePlaying(); ++f) game.Step();
    ASSERT_TRUE(TunePlaying());
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.GlobalReal("game_over"), 1);

    // Heard from here for its length, once.
    int32_t heard = 0;
    while (TunePlaying() && heard <= 2 * kTuneFramesAtMost) {
        ++heard;
        game.Step();
    }
    EXPECT_LE(heard, kTuneFramesAtMost) << "the tune began again as it ended";

    // Not again for the rest of the game over, which the next stage shows,
    // nor on the title.
    bool again = false, nextStageOver = false;
    for (int32_t i = 0; i < 900 && game.Room() != room_title; ++i) {
        const bool inNextStage = game.Room() == room_level_2;
        game.Step();
        nextStageOver = nextStageOver || (inNextStage && game.Room() == room_level_2 && DrewGameOver(game));
        again = again || TunePlaying();
    }
    ASSERT_EQ(game.Room(), room_title);
    EXPECT_TRUE(nextStageOver);
    for (int32_t i = 0; i < 60; ++i) {
        game.Step();
        again = again || TunePlaying();
    }
    EXPECT_FALSE(again);
    EXPECT_EQ(game.GlobalReal("level"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}
