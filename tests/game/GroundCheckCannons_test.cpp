// Cannon 2, the water cannon, the front cannon and the wrecks against the
// rules not covered elsewhere: the harder shot speeds, the screen and the
// return period holding fire, the water cannon's rhythm by rank from its
// first animation end on, a burst halted and resumed, and the wrecks in a
// pause and in stage 6.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundCheckCannons : public GroundScene {
protected:
    void SetUp() override
    {
        GroundScene::SetUp();
        game.SetGlobal("invincible", 1);
        game.SetGlobal("player_skill", 1);
    }
    // A step in which the animation holds at `frame` for the Step to read.
    void StepAtFrame(int32_t id, double frame)
    {
        Set(id, "image_speed", 0);
        Set(id, "image_index", frame);
        game.Step();
    }
};

}  // namespace

// Above rank 10 the ring flies at 2.5; below the view, or while the ship
// returns, frames 3 to 7 give no leave to shoot.
TEST_F(GroundCheckCannons, SecondCannonRingSpeedAndWhatHoldsItsFire)
{
    game.SetGlobal("player_rank", 11);
    const int32_t cannon = Place(obj_cannon_2, 320, 150);
    StepAtFrame(cannon, 5);
    ASSERT_GT(Get(cannon, "can_shoot"), 0.5);
    game.Step(30);
    const std::vector<int32_t> ring = All(obj_bomb_5);
    ASSERT_EQ(ring.size(), 8u);
    for (int32_t id : ring) {
        EXPECT_EQ(Get(id, "_tmp_speed"), 2.5);
        EXPECT_EQ(Get(id, "cur_speed"), 2.5);
        EXPECT_EQ(Get(id, "depth"), -10);
    }
    RemoveAll(obj_bomb_5);
    game.SetGlobal("respawn", 1);
    StepAtFrame(cannon, 5);
    EXPECT_LT(Get(cannon, "can_shoot"), 0.5);
    game.SetGlobal("respawn", 0);
    Set(cannon, "y", 360.5);
    StepAtFrame(cannon, 5);
    EXPECT_LT(Get(cannon, "can_shoot"), 0.5);
    Set(cannon, "y", 360);  // the bound itself is inside
    StepAtFrame(cannon, 5);
    EXPECT_GT(Get(cannon, "can_shoot"), 0.5);
}

// The first animation end brings sprite 101 for good. Its cycle is 32 steps
// (8 frames at a quarter a step) and the fan comes at 6.75 once the timer has
// reached 50 (rank 10 or more) or 100 (below 10): the first fan in step 63 or
// 127 after creation, at 0.5 + player_skill, or 1.5 + player_skill above
// rank 10. The fan jumps the animation to its last position, so the cycle
// starts again in the next step: 6.75 comes back 28 steps after the fan, with
// the timer at 28, then 32 steps later with the timer at 60.
TEST_F(GroundCheckCannons, WaterCannonRhythmAndSpeedByRank)
{
    struct RankCase {
        double rank;
        std::vector<int32_t> fans;
        double speed;
    };
    const RankCase cases[] = {{9.5, {127}, 1.5}, {10, {63, 123}, 1.5}, {11, {63, 123}, 2.5}};
    for (const RankCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "rank " << k.rank);
        game.SetGlobal("player_rank", k.rank);
        const int32_t ship = StillShip(320, 300);
        const int32_t cannon = Place(obj_water_cannon, 260, 150);
        std::vector<int32_t> fans;
        int32_t sprite101At = 0;
        for (int32_t step = 1; step <= 130; ++step) {
            game.Step();
            if (sprite101At == 0 && Get(cannon, "sprite_index") == spr_water_cannon_fire) sprite101At = step;
            const std::vector<int32_t> fan = All(obj_bomb_4);
            if (fan.empty()) continue;
            fans.push_back(step);
            EXPECT_EQ(fan.size(), 3u);
            for (int32_t id : fan) EXPECT_EQ(Get(id, "speed"), k.speed);
            RemoveAll(obj_bomb_4);
        }
        EXPECT_EQ(sprite101At, 4);
        EXPECT_EQ(fans, k.fans);
        Remove(cannon);
        Remove(ship);
    }
}

// With no ship the timer stands and nothing is fired, yet the hit limit
// holds; outside the screen the animation stands where it stopped while the
// timer counts; in the return period a due fan is held back.
TEST_F(GroundCheckCannons, WaterCannonWithoutAShipOffScreenAndReturning)
{
    game.SetGlobal("player_rank", 0);
    const int32_t lone = Place(obj_water_cannon, 260, 150);
    game.Step(10);
    EXPECT_EQ(Get(lone, "shooting_timer"), 0);
    Set(lone, "hit_count", 5);
    game.Step();
    EXPECT_FALSE(Exists(lone));
    RemoveAll(obj_water_cannon_destroyed);
    RemoveAll(obj_explosion_big);
    RemoveAll(obj_smoke);

    StillShip(320, 300);
    const int32_t below = Place(obj_water_cannon, 260, 361);
    game.Step();  // its first advance comes before its first Step stops it
    const double stopped = Get(below, "image_index");
    game.Step(9);
    EXPECT_EQ(Get(below, "image_speed"), 0);
    EXPECT_EQ(Get(below, "image_index"), stopped);
    EXPECT_EQ(Get(below, "shooting_timer"), 10);
    Remove(below);

    const int32_t cannon = Place(obj_water_cannon, 260, 150);
    Set(cannon, "sprite_index", spr_water_cannon_fire);
    Set(cannon, "shooting_timer", 100);
    game.SetGlobal("respawn", 1);
    // The ship's own step clears `respawn` after the cannon has read it.
    StepAtFrame(cannon, 6.75);
    EXPECT_EQ(Number(obj_bomb_4), 0);
    EXPECT_EQ(Get(cannon, "shooting_timer"), 101);
}

// A burst halts while the ship returns, its count kept and the timer going
// further below 0, and resumes with the next direction; above rank 10 its
// shots fly at 3.5. Off screen the wait counts down all the same; paused,
// nothing moves or counts.
TEST_F(GroundCheckCannons, FrontCannonBurstHaltsAndResumes)
{
    game.SetGlobal("player_rank", 11);
    const int32_t cannon = Place(obj_front_cannon, 320, 100);
    Set(cannon, "shooting_timer", 0);
    game.Step(11);
    std::vector<int32_t> shots = All(obj_bomb_10);
    ASSERT_EQ(shots.size(), 2u);
    for (int32_t id : shots) EXPECT_EQ(Get(id, "cur_speed"), 3.5);
    RemoveAll(obj_bomb_10);
    game.SetGlobal("respawn", 1);
    game.Step(20);
    EXPECT_EQ(Number(obj_bomb_10), 0);
    EXPECT_EQ(Get(cannon, "shooting_count"), 2);
    EXPECT_EQ(Get(cannon, "shooting_timer"), -20);
    game.SetGlobal("respawn", 0);
    game.Step();
    shots = All(obj_bomb_10);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Get(shots[0], "direction"), 135);
    RemoveAll(obj_bomb_10);

    const int32_t low = Place(obj_front_cannon, 320, 400);
    game.Step(10);
    EXPECT_EQ(Get(low, "shooting_timer"), 190);
    EXPECT_EQ(Get(low, "y"), 405);
    game.SetGlobal("pause", 1);
    game.Step(10);
    EXPECT_EQ(Get(low, "shooting_timer"), 190);
    EXPECT_EQ(Get(low, "y"), 405);
    EXPECT_EQ(Get(low, "image_speed"), 0);
}

// Paused, the plain and drifting wrecks stop animating and the drifting one
// stands; the unmanaged one keeps its own animation speed throughout. In stage
// 6 the drifting wreck does not move.
TEST_F(GroundCheckCannons, WrecksInAPauseAndInStageSix)
{
    const int32_t plain = Place(obj_cannon_1_destroyed, 300, 100);
    const int32_t unmanaged = Place(obj_water_cannon_destroyed, 320, 100);
    const int32_t drifting = Place(obj_front_cannon_destroyed, 340, 100);
    Set(unmanaged, "image_speed", 0.5);
    game.SetGlobal("pause", 1);
    game.Step(2);
    EXPECT_EQ(Get(plain, "image_speed"), 0);
    EXPECT_EQ(Get(drifting, "image_speed"), 0);
    EXPECT_EQ(Get(drifting, "y"), 100);
    EXPECT_EQ(Get(unmanaged, "image_speed"), 0.5);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(plain, "image_speed"), 1);
    EXPECT_EQ(Get(drifting, "image_speed"), 1);
    EXPECT_EQ(Get(drifting, "y"), 100.5);
    EXPECT_EQ(Get(unmanaged, "image_speed"), 0.5);
    EXPECT_EQ(Get(plain, "y"), 100);
    game.SetGlobal("level", 6);
    game.Step(3);
    EXPECT_EQ(Get(drifting, "y"), 100.5);
}

// From its Create the wait is 200 running steps: the first shot in the 201st,
// the next burst's first 201 steps after the last shot of a burst.
TEST_F(GroundCheckCannons, FrontCannonFirstShotInThe201stStep)
{
    const int32_t cannon = Place(obj_front_cannon, 320, 20);
    int32_t firstAt = 0;
    for (int32_t step = 1; step <= 201 && firstAt == 0; ++step) {
        game.Step();
        if (Number(obj_bomb_10) > 0) firstAt = step;
    }
    EXPECT_EQ(firstAt, 201);
    EXPECT_EQ(Get(All(obj_bomb_10)[0], "direction"), 45);
    // The burst's last shot ends it: wait 200 again.
    RemoveAll(obj_bomb_10);
    Set(cannon, "shooting_count", 10);
    Set(cannon, "shooting_new", 0);
    game.Step();
    EXPECT_EQ(Number(obj_bomb_10), 1);
    EXPECT_EQ(Get(cannon, "shooting_count"), 0);
    EXPECT_EQ(Get(cannon, "shooting_timer"), 200);
    EXPECT_EQ(Get(cannon, "is_shooting"), 0);
}

// In stage 6 the drifting wreck stands but is still removed past 360 plus
// its height (32).
TEST_F(GroundCheckCannons, StageSixWreckStillGoesPastItsBound)
{
    game.SetGlobal("level", 6);
    const int32_t kept = Place(obj_front_cannon_destroyed, 300, 392);
    const int32_t gone = Place(obj_front_cannon_destroyed, 340, 392.5);
    game.Step();
    EXPECT_TRUE(Exists(kept));
    EXPECT_EQ(Get(kept, "y"), 392);
    EXPECT_FALSE(Exists(gone));
}
