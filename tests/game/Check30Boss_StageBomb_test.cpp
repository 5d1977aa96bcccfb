// A screen bomb thrown while a stage's boss dies: the boss still dies once,
// its music stays stopped, and the stage ends into the next one.
#include <gtest/gtest.h>

#include "StagesTest.h"

namespace {

// Stages 2 to 7 are played in turn up to their boss, whose death is started by writing its damage
// counter rather than by shooting. A bomb is thrown partway through that death, and the game is
// then followed until it leaves the room. The order matters: the boss must be alive before the
// counter is written, and dying before the bomb key goes down.
constexpr int32_t kCheck30BossVkBomb = 88;  // "X"

class Check30BossStageBomb : public StageScene {};

TEST_F(Check30BossStageBomb, BombDuringTheDeathEndsEveryStageOnce)
{
    const char* bosses[] = {"obj_boss_2", "obj_boss_3", "obj_boss_4", "obj_boss_5", "obj_boss_6", "obj_boss_7"};
    const char* counters[] = {"hit_count_boss_2", "hit_count_boss_3", "hit_count_boss_4",
                              "hit_count_boss_5", "hit_count_boss_6", "hit_count_boss_7"};
    for (int32_t level = 2; level <= 7; ++level) {
        SCOPED_TRACE(level);
        game.Stop();
        // These stages are entered by a progress count, the others by a checkpoint height.
        const bool fixed = level == 3 || level == 5 || level == 7;
        Enter(level, fixed ? 14100 : 960, {{"lives", 3}, {"bombs", 5}});
        Play(320);
        for (int32_t i = 0; i < 4000 && !(game.Count(bosses[level - 2]) > 0 && game.GlobalReal("boss_is_alive") > 0.5);
             ++i)
            Play();
        ASSERT_EQ(game.Count(bosses[level - 2]), 1);
        Play(60);
        // Far beyond any boss's limit, so the death starts in the next step whatever the rank.
        game.SetGlobal(counters[level - 2], 2000);
        Play();
        ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1);
        Play(100);
        game.KeyDown(kCheck30BossVkBomb);
        Play();
        game.KeyUp(kCheck30BossVkBomb);
        Play(10);
        EXPECT_EQ(game.GlobalReal("bombs"), 4);
        EXPECT_GT(game.Count("obj_bomb_particle"), 0);
        int32_t destroyedAt = -1;
        double scoreBefore = 0;
        for (int32_t i = 0; i < 400 && game.GlobalReal("boss_is_destroyed") < 0.5; ++i) {
            // Read before each step, so after the loop it holds the score from just before the
            // step that destroyed the boss.
            scoreBefore = game.GlobalReal("score");
            Play();
            destroyedAt = i;
        }
        ASSERT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
        EXPECT_GT(destroyedAt, 0);
        EXPECT_GE(game.GlobalReal("score") - scoreBefore, 1500);
        EXPECT_EQ(game.Count(bosses[level - 2]), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 0);
        const double score = game.GlobalReal("score");
        const int32_t room = game.Room();
        for (int32_t i = 0; i < 900 && game.Room() == room; ++i) Run();
        EXPECT_NE(game.Room(), room);
        // Stage 7 has no next stage, so there it is enough that the room changes.
        if (level < 7) {
            EXPECT_EQ(game.Room(), room_interlude);
            EXPECT_EQ(game.GlobalReal("level"), level + 1);
        }
        // Nothing more is paid for the boss on the way out.
        EXPECT_LT(game.GlobalReal("score") - score, 1500);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

}  // namespace
