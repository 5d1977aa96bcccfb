// A continue taken in the middle of a boss fight, in each stage from 2 to 7:
// the last ship lost while the boss fights, the continue's "yes" confirmed,
// and the stage entered again. The fight comes back with one boss, its music
// and the damage it had taken; beaten, it dies in its 251 steps, pays 1500
// once and ends the stage.
#include <gtest/gtest.h>

#include <string>

#include "StagesTest.h"

namespace Ck42Boss {

constexpr int32_t kCk42BossVkConfirm = 90;  // "Z"
constexpr double kCk42BossWorn = 100;        // below every boss's limit
constexpr double kCk42BossBeaten = 5000;

class Ck42BossContinueInFight : public StageScene {
protected:
    // Steps until the boss is there with its fight announced and a ship in
    // play (at most `limit` steps).
    bool Ck42BossFight(const char* boss, int32_t limit)
    {
        for (int32_t i = 0; i < limit; ++i) {
            if (game.Count(boss) > 0 && game.GlobalReal("boss_is_alive") > 0.5 && game.Count("obj_player") > 0)
                return true;
            Run();
        }
        return false;
    }
};

TEST_F(Ck42BossContinueInFight, TheFightComesBackWithItsDamageAndEndsTheStage)
{
    static const int32_t rooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                                    room_level_5, room_level_6, room_level_7};
    for (int32_t level = 2; level <= 7; ++level) {
        SCOPED_TRACE(level);
        const std::string boss = "obj_boss_" + std::to_string(level);
        const std::string counter = "hit_count_boss_" + std::to_string(level);
        const int32_t music = level == 7 ? snd_music_boss_7 : snd_music_boss;
        const bool fixed = level == 3 || level == 5 || level == 7;
        game.Stop();
        Enter(level, fixed ? 14100 : 960, {{"lives", 1}, {"credits", 1}});
        Play(fixed ? 1 : 320);
        ASSERT_TRUE(Ck42BossFight(boss.c_str(), 4000));
        Play(400);
        game.SetGlobal(counter.c_str(), kCk42BossWorn);
        game.SetGlobal("invincible", 0);
        SetVar(game.Instances("obj_player").at(0), "is_alive", 0);
        for (int32_t i = 0; i < 600 && game.GlobalReal("continue_game") < 0.5; ++i) Run();
        ASSERT_EQ(game.GlobalReal("continue_game"), 1);
        // The fight goes on under the prompt, with nobody to fight.
        Run(30);
        EXPECT_EQ(game.Count(boss.c_str()), 1);
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
        // The interlude routes in its draw event.
        game.DrawEvents(true);
        game.KeyDown(kCk42BossVkConfirm);
        Run();
        game.KeyUp(kCk42BossVkConfirm);
        for (int32_t i = 0; i < 600 && game.Room() != rooms[level - 1]; ++i) Run();
        ASSERT_EQ(game.Room(), rooms[level - 1]);
        game.DrawEvents(false);
        ASSERT_TRUE(Ck42BossFight(boss.c_str(), 2000));
        // The new ship's return over (the stage's tune has started by then).
        for (int32_t i = 0; i < 600 && game.GlobalReal("respawn") > 0.5; ++i) Run();
        ASSERT_EQ(game.GlobalReal("respawn"), 0);
        EXPECT_EQ(game.Count(boss.c_str()), 1);
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 0);
        EXPECT_EQ(game.GlobalReal(counter.c_str()), kCk42BossWorn);
        EXPECT_EQ(game.GlobalReal("current_song"), music);
        EXPECT_EQ(GameHarness_Real("audio_is_playing", {testval::Num(music)}), 1);

        const double score = game.GlobalReal("score");
        game.SetGlobal("invincible", 1);
        game.SetGlobal(counter.c_str(), kCk42BossBeaten);
        Play();
        ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1);
        int32_t steps = 1;
        for (; steps < 600 && game.GlobalReal("boss_is_destroyed") < 0.5; ++steps) Play();
        EXPECT_EQ(steps, 251);
        EXPECT_EQ(game.Count(boss.c_str()), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 0);
        EXPECT_EQ(game.GlobalReal("score") - score, 1500);
        game.DrawEvents(true);
        for (int32_t i = 0; i < 900 && game.Room() == rooms[level - 1]; ++i) Run();
        EXPECT_NE(game.Room(), rooms[level - 1]);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

}  // namespace Ck42Boss
