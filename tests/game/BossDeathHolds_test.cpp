// What holds a boss's death sequence and what does not: the ship lost in the
// step its ram brought the counter to the limit, a pause in the middle of the
// sequence, and the last boss's flyer through a pause and a force field.
#include "BossTest.h"

namespace {

class GameCheck21Boss_DeathHolds : public BossScene {};

// A ram that brings the stage-3 counter to its limit loses the ship and
// starts the death sequence in the next step; the sequence runs on while the
// ship explodes (an explosion every 20 steps), and a room left before its end
// gives neither the boss's points nor the stage end.
TEST_F(GameCheck21Boss_DeathHolds, RamToTheLimitThenTheShipsLoss)
{
    game.SetGlobal("hit_count_boss_3", 330);
    const int32_t boss = Place(obj_boss_3, 320, 80);
    Set(boss, "movement", 1);
    const int32_t ship = Ship(320, 80);
    game.SetGlobal("invincible", 0);
    const double score = Global("score");
    game.Step();
    EXPECT_EQ(Global("hit_count_boss_3"), 350);
    EXPECT_EQ(Get(ship, "is_alive"), 0);
    EXPECT_EQ(Global("boss_is_dying"), 0);
    Fresh("obj_explosion_big");
    int32_t steps = 0;
    size_t explosions = 0;
    while (game.RoomName() == "room_test_stage" && steps < 260) {
        game.Step();
        ++steps;
        if (game.RoomName() != "room_test_stage") break;
        explosions += Fresh("obj_explosion_big").size();
        ASSERT_TRUE(Exists(boss)) << steps;
        EXPECT_EQ(Global("boss_is_dying"), 1) << steps;
        EXPECT_EQ(Get(boss, "death_timer"), 250 - steps) << steps;
        EXPECT_EQ(Global("hit_count_boss_3"), 350) << steps;  // the exploding ship rams no more
    }
    ASSERT_LT(steps, 251) << "the ship's loss left the room before the death ended";
    EXPECT_GE(explosions, static_cast<size_t>((steps - 1) / 20));  // the ship's own explosion too
    EXPECT_EQ(Global("boss_is_destroyed"), 0);
    EXPECT_EQ(Global("score"), score);
}

// A pause in the middle of the death sequence holds it where it is: no
// explosion, the timer kept, the boss still there and still dying; the
// sequence ends after its 251 unpaused steps all the same.
TEST_F(GameCheck21Boss_DeathHolds, PauseInTheMiddleOfTheDeath)
{
    const struct {
        int32_t object;
        const char* counter;
        double limit;
    } cases[] = {
        {obj_boss_3, "hit_count_boss_3", 350},
        {obj_boss_5, "hit_count_boss_5", 400},
        {obj_boss_7, "hit_count_boss_7", 500},
    };
    for (const auto& k : cases) {
        game.SetGlobal(k.counter, k.limit);
        game.SetGlobal("boss_is_destroyed", 0);
        const int32_t boss = Place(k.object, 320, 80);
        Set(boss, "movement", 1);
        game.Step(30);
        const double timer = Get(boss, "death_timer");
        game.SetGlobal("pause", 1);
        Fresh("obj_explosion_big");
        game.Step(100);
        EXPECT_TRUE(Fresh("obj_explosion_big").empty()) << k.counter;
        EXPECT_EQ(Get(boss, "death_timer"), timer) << k.counter;
        EXPECT_EQ(Global("boss_is_dying"), 1) << k.counter;
        game.SetGlobal("pause", 0);
        game.Step(220);
        EXPECT_TRUE(Exists(boss)) << k.counter;
        const double score = Global("score");
        game.Step();
        EXPECT_FALSE(Exists(boss)) << k.counter;
        EXPECT_EQ(Global("score") - score, 1500) << k.counter;
        EXPECT_EQ(Global("boss_is_destroyed"), 1) << k.counter;
        game.SetGlobal(k.counter, 0);
        for (int32_t object : {obj_boss_7_canon, obj_explosion_big}) DestroyAll(object);
    }
}

// A flyer stands still through a pause without counting its climb, flies on
// at its own speed after it, and a force field it meets under developer
// invincibility still ends both, with the flyer's 50 points.
TEST_F(GameCheck21Boss_DeathHolds, FlyerThroughAPauseIntoAForceField)
{
    const int32_t fly = Place(obj_boss_7_fly, 320, 200);
    Set(fly, "direction", 90);
    game.Step(5);
    const double speed = Get(fly, "cur_speed");
    game.SetGlobal("pause", 1);
    const double y = Get(fly, "y");
    game.Step(10);
    EXPECT_EQ(Get(fly, "y"), y);
    EXPECT_EQ(Get(fly, "move_timer"), 5);
    EXPECT_EQ(Get(fly, "speed"), 0);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(fly, "speed"), speed);
    EXPECT_NEAR(Get(fly, "y"), y - speed, 1e-4);  // positions are kept in single precision
    const double score = Global("score");
    game.SetGlobal("invincible", 1);
    const int32_t field = CreateOn("enemiesover", obj_player_shield, Get(fly, "x"), Get(fly, "y"));
    Fresh("obj_explosion_big");
    game.Step();
    EXPECT_FALSE(Exists(fly));
    EXPECT_EQ(Global("score") - score, 50);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 1u);
    if (Exists(field)) {
        EXPECT_EQ(Get(field, "is_alive"), 0);
    }
}

}  // namespace
