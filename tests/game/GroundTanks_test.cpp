// The tanks and their turret in the test room: the hit limit and the return
// period, the silent drive out, obj_tank_2's side, the turret's frame by
// angle (and cannon 1's), and the pair of shots from muzzles 10 pixels apart.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundTanks : public GroundScene {};

}  // namespace

TEST_F(GroundTanks, TenHitsKillOutsideTheReturnPeriod)
{
    const int32_t tank = Place(obj_tank, 300, 200);
    const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
    ASSERT_TRUE(Exists(gun));
    Set(tank, "hit_count", 9);
    game.Step();
    EXPECT_TRUE(Exists(tank));
    // The turret rides on it.
    EXPECT_EQ(Get(tank, "x"), 300.5);
    EXPECT_EQ(Get(gun, "x"), 300.5);
    EXPECT_EQ(Get(gun, "y"), 200);
    // While the ship returns the tank neither drives nor dies.
    game.SetGlobal("respawn", 1);
    Set(tank, "hit_count", 10);
    game.Step(2);
    EXPECT_TRUE(Exists(tank));
    EXPECT_EQ(Get(tank, "x"), 300.5);
    game.SetGlobal("respawn", 0);
    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(tank));
    EXPECT_FALSE(Exists(gun));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(Global("score") - score, 150);
    EXPECT_EQ(Number(obj_explosion_big), 1);
    EXPECT_EQ(Number(obj_smoke), 3);
    ASSERT_EQ(Number(obj_tank_destroyed), 1);
    const int32_t wreck = All(obj_tank_destroyed)[0];
    EXPECT_EQ(Get(wreck, "x"), 301);
    EXPECT_EQ(Get(wreck, "y"), 200);
}

TEST_F(GroundTanks, StandsUntilTheViewIsPastThenDrivesOutSilently)
{
    // 64 pixels below the view's top it still waits.
    const int32_t waiting = Place(obj_tank, 300, 64);
    // 128 pixels past the playfield's right edge (455) it goes.
    const int32_t leaving = Place(obj_tank, 455 + 128 - 0.5, 200);
    const int32_t gun = static_cast<int32_t>(Get(leaving, "gun"));
    const double score = Global("score");
    game.Step();
    EXPECT_EQ(Get(waiting, "x"), 300);
    EXPECT_EQ(Get(leaving, "x"), 455 + 128);
    Set(leaving, "hit_count", 10);  // driving out with a full count still gives nothing
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(leaving));
    EXPECT_FALSE(Exists(gun));
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(Number(obj_explosion_big), 0);
    EXPECT_EQ(Number(obj_tank_destroyed), 0);
    EXPECT_EQ(Number(obj_smoke), 0);
}

TEST_F(GroundTanks, SecondTankDrivesByItsStartingHalf)
{
    const int32_t left = Place(obj_tank_2, 319.5, 200);
    const int32_t right = Place(obj_tank_2, 320, 200);
    const int32_t out = Place(obj_tank_2, 400, 200);
    Set(out, "x", 185 - 128 + 0.5);
    const int32_t gun = static_cast<int32_t>(Get(right, "gun"));
    game.Step();
    EXPECT_EQ(Get(left, "x"), 320);
    EXPECT_EQ(Get(left, "image_xscale"), 1);
    EXPECT_EQ(Get(right, "x"), 319.5);
    EXPECT_EQ(Get(right, "image_xscale"), -1);
    EXPECT_EQ(Get(gun, "x"), 319.5);
    EXPECT_TRUE(Exists(out));
    game.Step();
    // Past the left edge too.
    EXPECT_FALSE(Exists(out));
}

// Frame k shows the angles from k * 360 / n up to the next frame's.
TEST_F(GroundTanks, TurretsShowTheFrameOfTheirAngle)
{
    const double shipX = 320;
    const double shipY = 200;
    // The shots fired meanwhile leave the ship alone.
    game.SetGlobal("invincible", 1);
    StillShip(shipX, shipY);
    struct AimCase {
        double dx, dy;  // the turret's place from the ship
    };
    const AimCase cases[] = {
        {-100, 0},
        {-100, 40},
        {-60, 100},
        {0, 100},
        {50, 100},
        {100, 1},
        {100, -30},
        {30, -100},
        {-100, -50},
        // 359.9 degrees: the last frame.
        {-100, -100 * std::tan(0.1 * M_PI / 180)},
    };
    for (int32_t object : {obj_tank_gun, obj_cannon_1}) {
        for (const AimCase& k : cases) {
            SCOPED_TRACE(::testing::Message() << "object " << object << " at " << k.dx << "," << k.dy);
            const int32_t id = Place(object, shipX + k.dx, shipY + k.dy);
            game.Step();
            const double angle = PointDirection(shipX + k.dx, shipY + k.dy, shipX, shipY);
            const double n = Get(id, "image_number");
            EXPECT_NEAR(Get(id, "angle"), angle, 1e-9);
            EXPECT_EQ(Get(id, "image_index"), std::floor(angle * n / 360));
            if (k.dy < 0 && k.dy > -1) {
                EXPECT_EQ(Get(id, "image_index"), n - 1);
            }
            Remove(id);
            RemoveAll(obj_bomb_2);
        }
    }
}

// The pair: from the muzzles 16 ahead and 5 to either side of the aim, 10
// pixels apart across it, both flying along it at 1 + player_skill (they
// have flown one step when read).
TEST_F(GroundTanks, TurretFiresAParallelPairOnItsBeat)
{
    game.SetGlobal("player_skill", 1);
    game.SetGlobal("player_rank", 10);
    StillShip(320, 300);
    const int32_t gun = Place(obj_tank_gun, 260, 150);
    game.Step();  // the first attempt, one step after creation
    std::vector<int32_t> shots = All(obj_bomb_2);
    ASSERT_EQ(shots.size(), 2u);
    const double aim = PointDirection(260, 150, 320, 300);
    const double rad = aim * M_PI / 180;
    double along[2], across[2];
    for (int32_t i = 0; i < 2; ++i) {
        const double dx = Get(shots[i], "x") - 260;
        const double dy = Get(shots[i], "y") - 150;
        along[i] = dx * std::cos(rad) - dy * std::sin(rad);
        across[i] = dx * std::sin(rad) + dy * std::cos(rad);
        EXPECT_NEAR(Get(shots[i], "direction"), aim, 1e-9);
        EXPECT_EQ(Get(shots[i], "speed"), 2);
        EXPECT_EQ(Get(shots[i], "cur_speed"), 2);
        EXPECT_EQ(Get(shots[i], "_tmp_speed"), 1);
        EXPECT_EQ(Get(shots[i], "depth"), -10);
    }
    EXPECT_NEAR(along[0], 16 + 2, 1e-3);
    EXPECT_NEAR(along[1], 16 + 2, 1e-3);
    EXPECT_NEAR(std::fabs(across[0] - across[1]), 10, 1e-3);
    // The upper muzzle's shot first.
    EXPECT_LT(across[0], across[1]);
    RemoveAll(obj_bomb_2);
    // Every 120 steps, the harder speed above rank 10.
    game.Step(119);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    game.Step();
    EXPECT_EQ(Number(obj_bomb_2), 2);
    RemoveAll(obj_bomb_2);
    game.SetGlobal("player_rank", 11);
    game.Step(120);
    shots = All(obj_bomb_2);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(Get(shots[0], "speed"), 3);
    RemoveAll(obj_bomb_2);
    // Off screen: nothing.
    Set(gun, "y", 400);
    game.Step(120);
    EXPECT_EQ(Number(obj_bomb_2), 0);
}
