// The tanks, their turret and cannon 1 against the rules not covered
// elsewhere: the pause (standing still, the beat kept, a ring that fires
// nothing), the return period, no ship, the turret firing over a waiting
// tank, the wait bound following the scrolling view, a shot-down tank_2's
// end, and cannon 1's volley speed without player_skill.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundCheckTanks : public GroundScene {
protected:
    void SetUp() override
    {
        GroundScene::SetUp();
        // The shots fired meanwhile leave the ship alone.
        game.SetGlobal("invincible", 1);
    }
};

}  // namespace

// Paused: the tank stands, the turret's animation stops, its alarm counts on;
// the ring that falls in the pause fires nothing and re-arms for 120.
TEST_F(GroundCheckTanks, PauseHoldsTheTankAndKeepsTheTurretsBeat)
{
    StillShip(320, 300);
    const int32_t tank = Place(obj_tank, 300, 200);
    const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
    game.Step();
    ASSERT_EQ(Number(obj_bomb_2), 2);
    RemoveAll(obj_bomb_2);
    EXPECT_EQ(Get(tank, "x"), 300.5);
    game.SetGlobal("pause", 1);
    game.Step(120);  // the second ring, in the pause
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(tank, "x"), 300.5);
    EXPECT_EQ(Get(gun, "x"), 300.5);
    EXPECT_EQ(Get(gun, "image_speed"), 0);
    Set(tank, "hit_count", 10);  // no death while paused
    game.Step();
    EXPECT_TRUE(Exists(tank));
    Set(tank, "hit_count", 0);
    game.SetGlobal("pause", 0);
    game.Step(118);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(gun, "image_speed"), 1);
    game.Step();
    EXPECT_EQ(Number(obj_bomb_2), 2);
}

// Without a ship the turret fires nothing and its frames run as an animation
// (a quarter frame a step); `angle` keeps its last value.
TEST_F(GroundCheckTanks, TurretWithoutAShipAnimatesAndHoldsFire)
{
    const int32_t gun = Place(obj_tank_gun, 300, 200);
    game.Step(3);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(gun, "image_speed"), 1);
    EXPECT_NEAR(Get(gun, "image_index"), 0.75, 1e-9);
    const int32_t ship = StillShip(300, 300);  // straight below: 270 degrees, frame 12 of 16
    game.Step();
    EXPECT_EQ(Get(gun, "angle"), 270);
    EXPECT_EQ(Get(gun, "image_index"), 12);
    Remove(ship);
    game.Step(2);
    EXPECT_EQ(Get(gun, "angle"), 270);
    EXPECT_NEAR(Get(gun, "image_index"), 12.5, 1e-9);
    // The ring of step 121 finds no ship either.
    game.Step(120);
    EXPECT_EQ(Number(obj_bomb_2), 0);
}

// In the ship's return period the turret turns but fires nothing, and the tank
// neither drives nor dies; the beat goes on, so the first pair after the
// return comes at the next ring.
TEST_F(GroundCheckTanks, ReturnPeriodHoldsTheTankAndTheTurretsFire)
{
    const int32_t ship = ReturningShip(320, 300);
    game.SetGlobal("respawn", 1);
    const int32_t tank = Place(obj_tank, 300, 200);
    const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
    game.Step();  // the first attempt: respawn is true from the start
    EXPECT_EQ(Number(obj_bomb_2), 0);
    Set(tank, "hit_count", 12);
    game.Step(120);  // the second ring
    EXPECT_EQ(Global("respawn"), 1);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_TRUE(Exists(tank));
    EXPECT_EQ(Get(tank, "x"), 300);
    EXPECT_NEAR(Get(gun, "angle"), PointDirection(300, 200, 320, 300), 1e-9);
    // The return ends (the ship's step clears `respawn`): the tank dies in
    // its first step after that.
    Set(ship, "respawn_time", 300);
    const double score = Global("score");
    game.Step(2);
    EXPECT_EQ(Global("respawn"), 0);
    EXPECT_FALSE(Exists(tank));
    EXPECT_EQ(Global("score") - score, 150);
}

// A turret inside the screen fires over a tank that still waits (0 to 64
// pixels below the view's top); the wait bound follows the view as it scrolls.
TEST_F(GroundCheckTanks, TurretFiresOverAWaitingTankAndTheWaitFollowsTheView)
{
    game.SetGlobal("y_camera_begin", 100);
    StillShip(320, 300);
    const int32_t tank = Place(obj_tank, 300, 164);
    game.Step();
    EXPECT_EQ(Get(tank, "x"), 300);
    EXPECT_EQ(Number(obj_bomb_2), 2);
    RemoveAll(obj_bomb_2);
    // The view scrolls on: the tank now lies more than 64 below its top.
    game.SetGlobal("y_camera_begin", 99.5);
    game.Step();
    EXPECT_EQ(Get(tank, "x"), 300.5);
}

// A tank_2 driving left that is shot down (a shot sets is_alive) leaves its
// wreck unmirrored where it was, three puffs in the 33-pixel square up and
// left of it, each puff started one frame forwards or backwards.
TEST_F(GroundCheckTanks, ShotDownTankLeavesAnUnmirroredWreckAndThreePuffs)
{
    const int32_t tank = Place(obj_tank_2, 400, 200);
    const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
    game.Step();
    EXPECT_EQ(Get(tank, "image_xscale"), -1);
    Set(tank, "is_alive", 0);
    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(tank));
    EXPECT_FALSE(Exists(gun));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(Global("score") - score, 150);
    ASSERT_EQ(Number(obj_tank_destroyed), 1);
    const int32_t wreck = All(obj_tank_destroyed)[0];
    EXPECT_EQ(Get(wreck, "x"), 399);
    EXPECT_EQ(Get(wreck, "y"), 200);
    EXPECT_EQ(Get(wreck, "image_xscale"), 1);
    EXPECT_EQ(Get(wreck, "depth"), 200);  // on "enemies"
    ASSERT_EQ(Number(obj_explosion_big), 1);
    EXPECT_EQ(Get(All(obj_explosion_big)[0], "depth"), -10);
    const std::vector<int32_t> puffs = All(obj_smoke);
    ASSERT_EQ(puffs.size(), 3u);
    // The tank's sprite is 32 wide as drawn (mirrored: -32), 32 high.
    const double width = -32;
    for (int32_t id : puffs) {
        const double dx = Get(id, "x") - (399 - width / 2);
        const double dy = Get(id, "y") - (200 - 16);
        EXPECT_GE(dx, 0);
        EXPECT_LE(dx, 32);
        EXPECT_EQ(dx, std::floor(dx));
        EXPECT_GE(dy, 0);
        EXPECT_LE(dy, 32);
        EXPECT_EQ(dy, std::floor(dy));
        EXPECT_EQ(Get(id, "depth"), -10);
        EXPECT_EQ(std::fabs(Get(id, "image_speed")), 1);
    }
}

// Cannon 1's pair flies at 1, or 2 above rank 10, whatever player_skill is;
// in the return period or outside the screen it aims but fires nothing.
TEST_F(GroundCheckTanks, FirstCannonVolleySpeedAndWhenItHoldsFire)
{
    game.SetGlobal("player_skill", 2);
    StillShip(320, 300);
    struct SpeedCase {
        double rank;
        double speed;
    };
    for (const SpeedCase& k : {SpeedCase{10, 1}, SpeedCase{10.5, 2}}) {
        SCOPED_TRACE(::testing::Message() << "rank " << k.rank);
        game.SetGlobal("player_rank", k.rank);
        const int32_t cannon = Place(obj_cannon_1, 260, 150);
        game.Step();
        const std::vector<int32_t> shots = All(obj_bomb_2);
        ASSERT_EQ(shots.size(), 2u);
        for (int32_t id : shots) {
            EXPECT_EQ(Get(id, "speed"), k.speed);
            EXPECT_EQ(Get(id, "cur_speed"), k.speed);
            EXPECT_EQ(Get(id, "_tmp_speed"), k.speed);
        }
        Remove(cannon);
        RemoveAll(obj_bomb_2);
    }
    // Below the view: aiming on, nothing fired at its rings.
    const int32_t low = Place(obj_cannon_1, 260, 361);
    game.Step(121);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_NEAR(Get(low, "angle"), PointDirection(260, 361, 320, 300), 1e-9);
    // Back inside (the bound itself counts): the next ring fires.
    Set(low, "y", 360);
    game.Step(120);
    EXPECT_EQ(Number(obj_bomb_2), 2);
}
