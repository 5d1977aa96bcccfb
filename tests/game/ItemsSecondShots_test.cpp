// The piercing and the orbiting second shots in the test room: their paths
// around a ship that holds still, what they do without a ship or while
// paused, and every hit of both as one table with the guards beside it.
#include <cmath>
#include <string>

#include "ItemsTest.h"

namespace {

class ItemsSecondShots : public ItemsScene {};

// Rises 2.5 a step under the ship, turns at the view's top + 24, sinks back
// and ends at the ship.
TEST_F(ItemsSecondShots, PiercingRisesTurnsAndEndsAtTheShip)
{
    Ship(320, 60);
    const int32_t shot = Make(obj_bullet_5, 300, 31);
    EXPECT_EQ(Get(shot, "going_up"), -1);
    EXPECT_EQ(Get(shot, "vspd"), 2.5);
    game.Step(3);
    EXPECT_EQ(Get(shot, "x"), 320);  // under the ship
    EXPECT_DOUBLE_EQ(Get(shot, "y"), 23.5);
    EXPECT_EQ(Get(shot, "going_up"), -1);
    game.Step();
    EXPECT_EQ(Get(shot, "going_up"), 1);
    EXPECT_DOUBLE_EQ(Get(shot, "y"), 26);
    EXPECT_EQ(Get(shot, "vspd"), 2.5);
    // 26 + 2.5 n reaches the ship's 60 after 14 more steps.
    game.Step(13);
    EXPECT_TRUE(Exists(shot));
    game.Step();
    EXPECT_FALSE(Exists(shot));

    // A ship that moves up past the sinking shot ends it at the shot's next move.
    const int32_t sinking = Make(obj_bullet_5, 320, 40);
    Set(sinking, "going_up", 1);
    game.Step();
    EXPECT_DOUBLE_EQ(Get(sinking, "y"), 42.5);
    Set(ship, "y", 30);
    game.Step();
    EXPECT_FALSE(Exists(sinking));
    Set(ship, "y", 60);

    // Rising, it passes the ship's height without ending.
    const int32_t rising = Make(obj_bullet_5, 320, 61);
    game.Step();
    EXPECT_TRUE(Exists(rising));
    EXPECT_DOUBLE_EQ(Get(rising, "y"), 58.5);
}

TEST_F(ItemsSecondShots, PiercingHoldsWithoutAShipOrWhilePaused)
{
    const int32_t shot = Make(obj_bullet_5, 300, 200);
    game.Step(3);
    EXPECT_EQ(Get(shot, "y"), 200);
    EXPECT_EQ(Get(shot, "x"), 300);
    Ship(320, 300);
    game.Step();
    EXPECT_EQ(Get(shot, "x"), 320);
    EXPECT_DOUBLE_EQ(Get(shot, "y"), 197.5);
    game.SetGlobal("pause", 1);
    game.Step(3);
    EXPECT_DOUBLE_EQ(Get(shot, "y"), 197.5);
    EXPECT_EQ(Get(shot, "image_speed"), 0);
}

// 40 pixels right of the ship at its first step, then over it to the left:
// rot -3 after 30 steps, then a swing every 28 steps between -0.2 and -3.
TEST_F(ItemsSecondShots, OrbitSwingsAroundTheShip)
{
    Ship(320, 300);
    const int32_t shot = Make(obj_bullet_6, 320, 300);
    game.Step();
    EXPECT_NEAR(Get(shot, "x"), 360, 1e-3);
    EXPECT_NEAR(Get(shot, "y"), 300, 1e-3);
    EXPECT_EQ(Get(shot, "image_angle"), 45);
    std::vector<int32_t> turns;
    double last = 1;
    for (int32_t step = 2; step <= 120; ++step) {
        game.Step();
        const double ninety = Get(shot, "ninety");
        if (ninety != last) turns.push_back(step);
        last = ninety;
        // Always on the circle of 40 around the ship, at the angle before the step's turn.
        EXPECT_NEAR(std::hypot(Get(shot, "x") - 320, Get(shot, "y") - 300), 40, 1e-3) << step;
    }
    EXPECT_EQ(turns, (std::vector<int32_t>{30, 58, 86, 114}));
    EXPECT_LT(Get(shot, "y"), 300);
    // Paused it holds still, even with no ship; without one it goes.
    game.SetGlobal("pause", 1);
    const double x = Get(shot, "x");
    const double angle = Get(shot, "image_angle");
    Set(ship, "lives", 0);
    GameHarness_Real("instance_destroy", {testval::Num(ship), testval::Num(0)});
    game.Step(4);
    EXPECT_EQ(Get(shot, "x"), x);
    EXPECT_EQ(Get(shot, "image_angle"), angle);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(shot));
}

class ItemsShotHits : public ItemsHitScene {};

// What both shots do, and where they differ (a row a shot lacks is Nothing).
struct ItemsShotRow {
    int32_t target;
    ItemsHitWant piercing;
    ItemsHitWant orbiting;
    const char* counter;
};

constexpr ItemsHitWant kShotKill = ItemsHitWant::Kill;
constexpr ItemsHitWant kShotHit = ItemsHitWant::Hit;
constexpr ItemsHitWant kShotFlash = ItemsHitWant::FlashHit;

const ItemsShotRow kItemsShotRows[] = {
    {obj_enemy_1, kShotKill, kShotKill, nullptr},
    {obj_enemy_2, kShotKill, kShotKill, nullptr},
    {obj_enemy_3, kShotKill, kShotKill, nullptr},
    {obj_enemy_4, kShotKill, kShotKill, nullptr},
    {obj_enemy_5, kShotKill, kShotKill, nullptr},
    {obj_enemy_6, kShotKill, kShotKill, nullptr},
    {obj_enemy_7, kShotHit, kShotHit, nullptr},
    {obj_enemy_8, kShotKill, kShotKill, nullptr},
    {obj_enemy_9, kShotKill, kShotKill, nullptr},
    {obj_enemy_10, kShotKill, kShotKill, nullptr},
    {obj_enemy_10b, kShotKill, kShotKill, nullptr},
    {obj_enemy_11, kShotKill, kShotKill, nullptr},
    {obj_enemy_12, kShotKill, kShotKill, nullptr},
    {obj_enemy_13, kShotKill, kShotKill, nullptr},
    {obj_enemy_14, kShotKill, kShotKill, nullptr},
    {obj_enemy_15, kShotKill, kShotKill, nullptr},
    {obj_enemy_16, kShotKill, kShotKill, nullptr},
    {obj_enemy_17, kShotKill, kShotKill, nullptr},
    {obj_enemy_18, kShotHit, kShotHit, nullptr},
    {obj_enemy_19, kShotHit, kShotHit, nullptr},
    {obj_enemy_20, kShotKill, kShotKill, nullptr},
    {obj_enemy_21, kShotKill, kShotKill, nullptr},
    {obj_enemy_22, kShotKill, kShotKill, nullptr},
    {obj_enemy_23, kShotHit, kShotHit, nullptr},
    {obj_enemy_24, kShotHit, kShotHit, nullptr},
    {obj_enemy_25, kShotKill, kShotKill, nullptr},
    {obj_tank, kShotKill, kShotKill, nullptr},
    {obj_tank_2, kShotKill, kShotKill, nullptr},
    {obj_water_cannon, kShotKill, kShotKill, nullptr},
    {obj_cannon_1, kShotKill, kShotHit, nullptr},
    {obj_cannon_2, kShotHit, kShotHit, nullptr},
    {obj_side_cannon, kShotHit, kShotHit, nullptr},
    {obj_front_cannon, kShotHit, kShotHit, nullptr},
    {obj_organism, kShotHit, kShotHit, nullptr},
    {obj_organism_2, kShotHit, kShotHit, nullptr},
    {obj_asteroid, kShotFlash, kShotFlash, nullptr},
    {obj_power_up, kShotKill, kShotKill, nullptr},
    {obj_power_up_bomb, kShotHit, kShotHit, nullptr},
    {obj_mini_boss_1, kShotHit, kShotHit, nullptr},
    {obj_mini_boss_2, kShotHit, kShotHit, nullptr},
    {obj_boss_1, kShotFlash, kShotFlash, "hit_count_boss_1"},
    {obj_boss_2, kShotFlash, kShotFlash, "hit_count_boss_2"},
    {obj_boss_3, kShotFlash, kShotFlash, "hit_count_boss_3"},
    {obj_boss_4, kShotFlash, kShotFlash, "hit_count_boss_4"},
    {obj_boss_5, kShotFlash, kShotFlash, "hit_count_boss_5"},
    {obj_boss_6, kShotFlash, kShotFlash, "hit_count_boss_6"},
    {obj_boss_7, kShotFlash, kShotFlash, "hit_count_boss_7"},
    {obj_boss_7_canon, kShotFlash, kShotFlash, nullptr},
    {obj_boss_7_fly, kShotHit, kShotHit, nullptr},
    {obj_bomb_1, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_2, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_3, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_4, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_5, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_6, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_7, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_8, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_9, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_10, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_11, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_bomb_12, ItemsHitWant::Nothing, ItemsHitWant::Cancel, nullptr},
    {obj_wall, ItemsHitWant::Nothing, ItemsHitWant::Nothing, nullptr},
};

// Ten steps of contact: ten hits and ten sparks; a kill or a cancel on the first.
TEST_F(ItemsShotHits, EveryRowOfBothShots)
{
    for (const ItemsShotRow& row : kItemsShotRows) {
        for (const int32_t weapon : {obj_bullet_5, obj_bullet_6}) {
            const int32_t steps = row.target == obj_enemy_7 ? 10 : 2;
            const ItemsHitWant want = weapon == obj_bullet_5 ? row.piercing : row.orbiting;
            // A killed enemy made outside a wave dies without its wave's reward.
            const ItemsHitResult hit = HitFor(weapon, row.target, row.counter, steps, [&](int32_t t) {
                if (want == ItemsHitWant::Kill) Set(t, "is_out", 1);
            });
            Expect(hit, want, 1, steps, std::to_string(weapon) + " on " + std::to_string(row.target));
        }
    }
}

// The conditions under which a row does nothing at all, for both shots.
TEST_F(ItemsShotHits, Guards)
{
    struct GuardCase {
        int32_t target;
        const char* counter;
        const char* global;  // set to the value for the case, else null
        double value;
        const char* own;  // the target's variable set for the case, else null
        double ownValue;
        bool canon;
        ItemsHitWant want;
    };
    const GuardCase cases[] = {
        {obj_enemy_5, nullptr, nullptr, 0, "image_alpha", 0.5, false, ItemsHitWant::Nothing},
        {obj_enemy_19, nullptr, nullptr, 0, "image_xscale", 0.8, false, ItemsHitWant::Nothing},
        {obj_mini_boss_1, nullptr, nullptr, 0, "image_xscale", 1.5, false, ItemsHitWant::Nothing},
        {obj_boss_7_fly, nullptr, nullptr, 0, "image_xscale", 0.99, false, ItemsHitWant::Nothing},
        {obj_boss_1, "hit_count_boss_1", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_2, "hit_count_boss_2", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_4, "hit_count_boss_4", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_6, "hit_count_boss_6", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_asteroid, nullptr, "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_3, "hit_count_boss_3", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::FlashHit},
        {obj_boss_5, "hit_count_boss_5", "view_speed", 0.4, nullptr, 0, false, ItemsHitWant::FlashHit},
        {obj_boss_3, "hit_count_boss_3", "boss_is_dying", 1, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_7, "hit_count_boss_7", "boss_is_dying", 1, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_boss_7_canon, nullptr, "boss_is_dying", 1, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_asteroid, nullptr, "boss_is_dying", 1, nullptr, 0, false, ItemsHitWant::Nothing},
        {obj_enemy_24, nullptr, "boss_is_dying", 1, nullptr, 0, false, ItemsHitWant::Hit},
        {obj_boss_7, "hit_count_boss_7", nullptr, 0, nullptr, 0, true, ItemsHitWant::Nothing},
    };
    for (const GuardCase& g : cases) {
        for (const int32_t weapon : {obj_bullet_5, obj_bullet_6}) {
            if (g.global) game.SetGlobal(g.global, g.value);
            const ItemsHitResult hit = HitFor(weapon, g.target, g.counter, 2, [&](int32_t t) {
                if (g.own) Set(t, g.own, g.ownValue);
                if (g.canon) Canon();
            });
            Expect(hit, g.want, 1, 2,
                   std::to_string(weapon) + " on " + std::to_string(g.target) + " " + (g.global ? g.global : "") +
                       (g.own ? g.own : ""));
            if (g.global) game.SetGlobal(g.global, 0);
        }
    }
}

}  // namespace
