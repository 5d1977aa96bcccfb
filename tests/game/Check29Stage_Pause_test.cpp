// The stage controllers' extra enemies and a pause: the wait for them stands
// still while the game is paused, so that no enemy comes onto a paused
// screen; once the pause is over the count goes on where it stopped.
#include <gtest/gtest.h>

#include <vector>

#include "StagesTest.h"

namespace {

class Check29StagePause : public StageScene {
protected:
    int32_t Check29StageExtras(const std::vector<const char*>& kinds)
    {
        int32_t n = 0;
        for (const char* kind : kinds) n += game.Count(kind);
        return n;
    }
};

struct Check29StageExtraCase {
    int32_t level;
    double progress;  // a view bottom inside the counting band, or a count past 1000
    std::vector<const char*> kinds;
};

}  // namespace

// A player of rank 10 with few enemies about, in every stage that calls in
// extra enemies: 300 paused steps (the ship's entry over) leave the wait and
// the field as they were; 201 counted steps after the pause the extra
// enemies come.
TEST_F(Check29StagePause, ExtraEnemiesWaitForThePauseToEnd)
{
    const Check29StageExtraCase cases[] = {
        {2, 3000, {"obj_enemy_2", "obj_enemy_12"}},
        {3, 2000, {"obj_enemy_2", "obj_enemy_12"}},
        {4, 3000, {"obj_enemy_17"}},
        {5, 2000, {"obj_enemy_17"}},
        {6, 3000, {"obj_enemy_22"}},
        {7, 2000, {"obj_enemy_22"}},
    };
    for (const Check29StageExtraCase& k : cases) {
        SCOPED_TRACE(k.level);
        game.Stop();
        Enter(k.level, k.progress, {{"player_rank", 10}});
        Play(3);
        const double counted = Var(Controller(), "extra_enemy_timer");
        EXPECT_GT(counted, 0);
        game.SetGlobal("pause", 1);
        for (int32_t i = 0; i < 300; ++i) {
            game.SetGlobal("respawn", 0);
            game.Step();
        }
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), counted);
        EXPECT_EQ(Check29StageExtras(k.kinds), 0);
        game.SetGlobal("pause", 0);
        Play(200 - static_cast<int32_t>(counted));
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 200);
        EXPECT_EQ(Check29StageExtras(k.kinds), 0);
        Play();
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 0);
        EXPECT_GT(Check29StageExtras(k.kinds), 0);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}
