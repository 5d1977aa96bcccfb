// The last boss, its cannons and its flyers: the cannons carried and firing,
// no damage and no launch while one stands, the launch period at the top of
// the next downward sweep, and a flyer's homing, end and points.
#include <cmath>

#include "BossTest.h"

namespace {

using testval::Num;

class Boss7 : public BossScene {};

TEST_F(Boss7, CarriesTwoCannonsThatFireAimedShots)
{
    const int32_t boss = Place(obj_boss_7, 320, 40);
    const int32_t left = static_cast<int32_t>(Get(boss, "canon_left"));
    const int32_t right = static_cast<int32_t>(Get(boss, "canon_right"));
    EXPECT_EQ(Get(left, "x"), 250);
    EXPECT_EQ(Get(right, "x"), 390);
    EXPECT_EQ(Get(left, "depth"), Get(boss, "depth") - 1);
    Ship(320, 300);
    game.Step();
    const std::vector<int32_t> shots = Fresh("obj_bomb_12");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(Get(shots[0], "ystart"), 40 + 16);
    EXPECT_NEAR(Get(shots[0], "direction"),
                GameHarness_Real("point_direction", {Num(250), Num(56), Num(320), Num(300)}), 1e-9);
    EXPECT_EQ(Get(shots[0], "cur_speed"), 2.5);
    game.Step(5);
    // Placed by the boss's position at the start of each step.
    EXPECT_EQ(Get(left, "y"), Get(boss, "y") - 2);
    EXPECT_EQ(MadeOver("obj_bomb_12", 114), 0);
    EXPECT_EQ(MadeOver("obj_bomb_12", 1), 2);
    // A cannon at its limit dies in its next step, worth 1500.
    const double score = Global("score");
    Set(left, "hit_count", 250);
    game.Step();
    EXPECT_FALSE(Exists(left));
    EXPECT_EQ(Global("score") - score, 1500);
    const double y = Get(boss, "y");
    game.Step();
    EXPECT_EQ(Get(right, "y"), y);  // the other one is still carried
}

// While a cannon stands a shot passes through the boss and no launch period
// starts at the top; once both are gone the next downward sweep starts with
// one: the boss holds still for 200 steps and launches four flyers.
TEST_F(Boss7, LaunchesOnlyWithoutCannonsAtTheTopOfTheSweep)
{
    const int32_t boss = Place(obj_boss_7, 320, 100);
    Ship(320, 320);
    game.Step();
    const int32_t shot = Bullet(Get(boss, "x"), Get(boss, "y"));
    game.Step(2);
    EXPECT_TRUE(Exists(shot));
    EXPECT_EQ(Global("hit_count_boss_7"), 0);
    GameHarness_Real("instance_destroy", {Num(shot), Num(0)});
    // Near the end of an upward sweep.
    auto nearTop = [&] {
        Set(boss, "start", 280);
        Set(boss, "dest", 80);
        Set(boss, "time", 395);
        Set(boss, "movement", 1);
        game.Step(6);  // times 395 to 399, then the swap
        game.Step();   // time 0 of the downward sweep: y exactly 80
        EXPECT_EQ(Get(boss, "y"), 80);
    };
    nearTop();
    game.Step();
    EXPECT_EQ(Get(boss, "is_launching"), 0);
    EXPECT_EQ(Fresh("obj_boss_7_fly").size(), 0u);
    DestroyAll(obj_boss_7_canon);
    nearTop();
    EXPECT_EQ(Get(boss, "is_launching"), 1);
    const double x = Get(boss, "x");
    std::vector<int32_t> flyers = Fresh("obj_boss_7_fly");
    ASSERT_EQ(flyers.size(), 1u);
    for (int32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(StepsUntil("obj_boss_7_fly", flyers, 30), 25);
        ASSERT_EQ(flyers.size(), 1u);
        const double dir = Get(flyers[0], "direction");
        EXPECT_GE(dir, 45);
        EXPECT_LE(dir, 135);
        EXPECT_EQ(dir, std::floor(dir));
        EXPECT_EQ(Get(flyers[0], "depth"), Get(boss, "depth") - 1);
    }
    EXPECT_EQ(MadeOver("obj_boss_7_fly", 123), 0);
    EXPECT_EQ(Get(boss, "y"), 80);
    EXPECT_EQ(Get(boss, "x"), x);
    EXPECT_EQ(Get(boss, "is_launching"), 1);
    game.Step();
    EXPECT_EQ(Get(boss, "is_launching"), 0);
    game.Step();
    EXPECT_GT(Get(boss, "y"), 80);
}

// A flyer flies straight for 31 steps, then turns 2 degrees a step towards
// a ship below it; shot down it is worth 50, out of the view nothing.
TEST_F(Boss7, FlyerHomesFromItsThirtySecondStep)
{
    Ship(320, 340);
    const int32_t fly = Place(obj_boss_7_fly, 320, 200);
    Set(fly, "direction", 60);
    Set(fly, "speed", 0.5);
    Set(fly, "cur_speed", 0.5);
    game.Step(31);
    EXPECT_EQ(Get(fly, "direction"), 60);
    EXPECT_EQ(Get(fly, "move_timer"), 31);
    game.Step();
    EXPECT_EQ(Get(fly, "direction"), 62);
    EXPECT_NEAR(Get(fly, "cur_speed"), 0.55, 1e-9);
    game.Step();
    EXPECT_EQ(Get(fly, "direction"), 64);
    EXPECT_EQ(Get(fly, "image_angle"), 62);
    const double score = Global("score");
    Set(fly, "hit_count", 5);
    game.Step();
    EXPECT_FALSE(Exists(fly));
    EXPECT_EQ(Global("score") - score, 50);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 1u);
    const int32_t low = Place(obj_boss_7_fly, 320, 369);
    Set(low, "direction", 270);
    game.Step();
    EXPECT_FALSE(Exists(low));
    EXPECT_EQ(Global("score") - score, 50);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 0u);
}

TEST_F(Boss7, LimitOfTheLastBoss)
{
    const int32_t boss = Place(obj_boss_7, 320, 100);
    game.SetGlobal("hit_count_boss_7", 499);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 0);
    game.SetGlobal("hit_count_boss_7", 500);
    game.Step(251);
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
    EXPECT_EQ(game.Count("obj_boss_7_canon"), 2);  // the cannons stay
}

}  // namespace

namespace {

// A cannon's shot and limit by rank; a respawn, the game's end or a boss's
// death holds its fire but not its 120-step rhythm.
TEST_F(Boss7, CannonByRankAndItsHeldFire)
{
    Ship(320, 300);
    for (const auto& [rank, speed, limit] : {std::tuple{10.0, 2.5, 250.0}, std::tuple{11.0, 3.5, 300.0}}) {
        game.SetGlobal("player_rank", rank);
        const int32_t canon = Place(obj_boss_7_canon, 250, 100);
        game.Step();
        const std::vector<int32_t> shot = Fresh("obj_bomb_12");
        ASSERT_EQ(shot.size(), 1u);
        EXPECT_EQ(Get(shot[0], "cur_speed"), speed);
        Set(canon, "hit_count", limit - 1);
        game.Step();
        EXPECT_TRUE(Exists(canon)) << rank;
        Set(canon, "hit_count", limit);
        game.Step();
        EXPECT_FALSE(Exists(canon)) << rank;
    }
    game.SetGlobal("player_rank", 0);
    Place(obj_boss_7_canon, 250, 100);
    for (const char* hold : {"respawn", "game_over", "boss_is_dying"}) {
        game.SetGlobal(hold, 1);
        EXPECT_EQ(MadeOver("obj_bomb_12", 120), 0) << hold;
        game.SetGlobal(hold, 0);
    }
    EXPECT_EQ(MadeOver("obj_bomb_12", 1), 1);  // the rhythm held: the alarm of step 361
}

}  // namespace
