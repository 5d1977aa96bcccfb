// Boss edge cases across the fight's states: a counter already at its limit,
// the pause and the launch period of the last boss, the respawn hold of the
// stage-3 pairs, the stage-3/7 mid-boss, and the flyer's turn, speed cap and
// single pay-out.
#include <cmath>

#include "BossTest.h"

namespace {

class BossParts : public BossScene {};

// No boss resets its counter: one already at the limit starts the death
// sequence in the first unpaused step, with its first explosion, before the
// boss has fought (stage 1 outside the playfield, stage 6 before the fight
// is announced, stage 7 with both cannons); 251 steps later it is gone. The
// stage-1 and stage-6 bosses stay where they were placed; the entering step
// of the stage-3 and stage-7 bosses has no dying test, so they still come down.
TEST_F(BossParts, CounterAtTheLimitBeforeTheFight)
{
    const struct {
        int32_t object;
        const char* counter;
        double limit;
        double x;
        double fall;
    } cases[] = {
        {obj_boss_1, "hit_count_boss_1", 350, 60, 0},
        {obj_boss_3, "hit_count_boss_3", 350, 320, 2},
        {obj_boss_6, "hit_count_boss_6", 450, 320, 0},
        {obj_boss_7, "hit_count_boss_7", 500, 320, 2},
    };
    for (const auto& k : cases) {
        game.SetGlobal(k.counter, k.limit);
        game.SetGlobal("boss_is_destroyed", 0);
        const int32_t boss = Place(k.object, k.x, 40);
        Fresh("obj_explosion_big");
        game.Step();
        EXPECT_EQ(Global("boss_is_dying"), 1) << k.counter;
        EXPECT_EQ(Get(boss, "y"), 40 + k.fall) << k.counter;
        EXPECT_EQ(Get(boss, "image_blend"), 8421504) << k.counter;
        EXPECT_EQ(Fresh("obj_explosion_big").size(), 1u) << k.counter;
        game.Step(249);
        EXPECT_TRUE(Exists(boss)) << k.counter;
        game.Step();
        EXPECT_FALSE(Exists(boss)) << k.counter;
        EXPECT_EQ(Global("boss_is_dying"), 0) << k.counter;
        EXPECT_EQ(Global("boss_is_destroyed"), 1) << k.counter;
        game.SetGlobal(k.counter, 0);
        for (int32_t object : {obj_boss_7_canon, obj_boss_1_destroyed, obj_smoke}) DestroyAll(object);
    }
}

// A pause freezes the last boss and leaves its cannons where they are; the
// first unpaused step carries them again, and a cannon whose damage passed
// its limit during the pause dies in that step.
TEST_F(BossParts, PauseFreezesTheLastBossAndItsCannons)
{
    const int32_t boss = Place(obj_boss_7, 320, 40);
    const int32_t left = static_cast<int32_t>(Get(boss, "canon_left"));
    const int32_t right = static_cast<int32_t>(Get(boss, "canon_right"));
    game.Step(3);
    game.SetGlobal("pause", 1);
    const double y = Get(boss, "y");
    Set(left, "y", 10);
    Set(right, "hit_count", 260);
    game.Step(3);
    EXPECT_EQ(Get(boss, "y"), y);
    EXPECT_EQ(Get(left, "y"), 10);
    EXPECT_TRUE(Exists(right));
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(left, "x"), Get(boss, "x") - 70);
    EXPECT_EQ(Get(left, "y"), y);  // placed by the boss's position at the start of the step
    EXPECT_FALSE(Exists(right));
}

// Without cannons the boss halts at y 80 for the 200 steps of a launch
// period; a burst that falls due waits and fires its first pair in the step
// after the period. A period running when the death sequence starts counts
// on to its end without launching.
TEST_F(BossParts, LaunchPeriodHoldsTheBossAndItsBurst)
{
    Ship(320, 320);
    for (const bool dying : {false, true}) {
        const int32_t boss = Place(obj_boss_7, 320, 80);
        DestroyAll(obj_boss_7_canon);
        Set(boss, "movement", 1);
        Fresh("obj_boss_7_fly");
        game.Step();
        ASSERT_EQ(Get(boss, "is_launching"), 1) << dying;
        EXPECT_EQ(Fresh("obj_boss_7_fly").size(), 1u) << dying;
        const double x = Get(boss, "x");
        Set(boss, "shooting_timer", 200);
        if (dying) game.SetGlobal("hit_count_boss_7", 500);
        Fresh("obj_bomb_7");
        int32_t steps = 0;
        int32_t pairs = 0;
        int32_t flyers = 0;
        while (Get(boss, "is_launching") > 0.5 && steps < 300) {
            game.Step();
            ++steps;
            EXPECT_EQ(Get(boss, "y"), 80) << dying << " " << steps;
            EXPECT_EQ(Get(boss, "x"), x) << dying << " " << steps;
            pairs += static_cast<int32_t>(Fresh("obj_bomb_7").size());
            flyers += static_cast<int32_t>(Fresh("obj_boss_7_fly").size());
        }
        EXPECT_EQ(steps, 199) << dying;
        EXPECT_EQ(pairs, 0) << dying;
        EXPECT_EQ(flyers, dying ? 0 : 3) << dying;
        if (!dying) {
            game.Step();
            EXPECT_EQ(Fresh("obj_bomb_7").size(), 2u);
        }
        DestroyAll(obj_boss_7);
        DestroyAll(obj_enemy_shot_parent);
        DestroyAll(obj_boss_7_fly);
        game.SetGlobal("boss_is_dying", 0);
        game.SetGlobal("hit_count_boss_7", 0);
    }
}

// While the ship respawns a running burst of the stage-3 boss holds with its
// resting sprite, but shooting_new keeps falling: the next pair fires in the
// first step after the respawn.
TEST_F(BossParts, RespawnHoldsTheStageThreePairs)
{
    const int32_t boss = Place(obj_boss_3, 320, 80);
    game.Step();
    Set(boss, "shooting_timer", 200);
    game.SetGlobal("respawn", 1);
    Fresh("obj_bomb_4");
    game.Step(4);
    EXPECT_EQ(Get(boss, "is_shooting"), 1);
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_3);
    EXPECT_EQ(Fresh("obj_bomb_4").size(), 0u);
    EXPECT_LT(Get(boss, "shooting_new"), 0);
    game.SetGlobal("respawn", 0);
    game.Step();
    EXPECT_EQ(Fresh("obj_bomb_4").size(), 2u);
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_3_burst);
}

// Once down, the second mid-boss holds its place in the view by taking the
// scroll off its y, except in stages 3 and 7, where it keeps its room y.
TEST_F(BossParts, SecondMidBossKeepsItsRoomYInStagesThreeAndSeven)
{
    game.SetGlobal("view_speed", 1);
    for (const auto& [level, drop] : {std::pair{2.0, 1.0}, std::pair{3.0, 0.0}, std::pair{7.0, 0.0}}) {
        game.SetGlobal("level", level);
        const int32_t mini = game.Create("obj_mini_boss_2", 250, 78.5, -10);
        game.Step();
        ASSERT_EQ(Get(mini, "movement"), 1) << level;
        const double y = Get(mini, "y");
        game.Step(5);
        EXPECT_EQ(Get(mini, "y"), y - 5 * drop) << level;
        DestroyAll(obj_mini_boss_2);
    }
}

// At rank 20 a flyer starts between 2 and 3 and, once homing, is held to at
// most 2.5; a direction to the ship smaller than its own is taken at once.
// Touching the ship and the shield in one step ends it once, for 50.
TEST_F(BossParts, FlyerTurnSpeedCapAndSinglePayout)
{
    game.SetGlobal("player_rank", 20);
    Ship(320, 300);
    const int32_t fly = Place(obj_boss_7_fly, 320, 100);
    const double start = Get(fly, "cur_speed");
    EXPECT_GE(start, 2);
    EXPECT_LE(start, 3);
    Set(fly, "direction", 300);
    Set(fly, "move_timer", 31);
    Set(fly, "cur_speed", 2.9);
    game.Step();
    EXPECT_NEAR(Get(fly, "direction"), 270, 1e-9);
    EXPECT_LE(Get(fly, "cur_speed"), 2.5 + 1e-9);
    DestroyAll(obj_boss_7_fly);

    game.SetGlobal("invincible", 0);
    const int32_t ship = CreateOn("enemiesover", obj_player, 320, 180);
    Set(ship, "is_alive", 1);
    Set(ship, "is_dying", 0);
    const int32_t shield = CreateOn("enemiesover", obj_player_shield, 320, 180);
    game.SetGlobal("pause", 1);  // everything holds still; collisions still run
    const int32_t touching = Place(obj_boss_7_fly, 320, 180);
    Fresh("obj_explosion_big");
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(touching));
    EXPECT_EQ(Global("score") - score, 50);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 1u);
    EXPECT_EQ(Get(ship, "is_alive") + Get(shield, "is_alive"), 1);  // only the first contact ran
}

}  // namespace
