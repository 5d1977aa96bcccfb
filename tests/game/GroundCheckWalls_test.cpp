// The side cannon, the side arm and the asteroid against the rules not
// covered elsewhere: the pause keeping the beat, the return period (which the
// side cannon's Step ignores), the screen bounds, the arm's short first
// stroke, its hit limit and end, and the asteroid's start, spin and bounce.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundCheckWalls : public GroundScene {
protected:
    void SetUp() override
    {
        GroundScene::SetUp();
        game.SetGlobal("invincible", 1);
    }
};

}  // namespace

// Paused it stands and stops animating; the attempt that falls in the pause
// fires nothing and the next comes 120 steps later. Above rank 10 its shot
// flies at 2.5.
TEST_F(GroundCheckWalls, SideCannonPauseKeepsTheBeatAndRankSpeedsItsShot)
{
    game.SetGlobal("player_rank", 11);
    StillShip(320, 300);
    const int32_t cannon = Place(obj_side_cannon, 300, 100);
    game.Step();
    std::vector<int32_t> shots = All(obj_bomb_2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Get(shots[0], "speed"), 2.5);
    EXPECT_EQ(Get(shots[0], "cur_speed"), 2.5);
    EXPECT_EQ(Get(shots[0], "_tmp_speed"), 2.5);
    RemoveAll(obj_bomb_2);
    game.SetGlobal("pause", 1);
    game.Step(120);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(cannon, "y"), 100.5);
    EXPECT_EQ(Get(cannon, "image_speed"), 0);
    game.SetGlobal("pause", 0);
    game.Step(119);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(cannon, "image_speed"), 1);
    game.Step();
    EXPECT_EQ(Number(obj_bomb_2), 1);
}

// While the ship returns a side cannon fires nothing but drifts, turns and
// dies at its limit; below the view it is not removed and fires nothing.
TEST_F(GroundCheckWalls, SideCannonInTheReturnPeriodAndBelowTheView)
{
    ReturningShip(320, 50, true);
    const int32_t cannon = Place(obj_side_cannon, 300, 100);
    const int32_t low = Place(obj_side_cannon, 300, 359.5);
    game.Step(121);
    EXPECT_EQ(Number(obj_bomb_2), 0);
    EXPECT_EQ(Get(cannon, "y"), 100 + 121 * 0.5);
    EXPECT_EQ(Get(cannon, "image_yscale"), -1);  // the ship is above it
    EXPECT_TRUE(Exists(low));
    Set(cannon, "hit_count", 20);
    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(cannon));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(Global("score") - score, 150);
    EXPECT_EQ(Number(obj_explosion_big), 1);
    EXPECT_TRUE(Exists(low));
    EXPECT_EQ(Get(low, "y"), 359.5 + 122 * 0.5);
}

// Without a ship a side cannon keeps its facing and fires nothing.
TEST_F(GroundCheckWalls, SideCannonWithoutAShip)
{
    const int32_t cannon = Place(obj_side_cannon, 300, 100);
    Set(cannon, "image_yscale", -1);
    game.Step(121);
    EXPECT_EQ(Get(cannon, "image_yscale"), -1);
    EXPECT_EQ(Number(obj_bomb_2), 0);
}

// A cannon placed by its wall rides on it: no Step in the frame it is made,
// the same half pixel from then on.
TEST_F(GroundCheckWalls, SideCannonsKeepTheirPlaceOnTheWall)
{
    const int32_t wall = Place(obj_wall, 300, 500);
    game.Step(5);
    const std::vector<int32_t> cannons = All(obj_side_cannon);
    ASSERT_EQ(cannons.size(), 2u);
    EXPECT_EQ(Get(cannons[0], "y"), Get(wall, "y") - 140);
    EXPECT_EQ(Get(cannons[1], "y"), Get(wall, "y") - 290);
}

// Paused, the arm stands and its alarm re-arms without starting a stroke; the
// stroke needs the arm in view and the ship not returning to start, not to end.
TEST_F(GroundCheckWalls, SideArmStrokeStartsOnlyInViewAndNotReturning)
{
    // The rest point of an unmirrored arm: 346 - 50.
    const int32_t paused = Place(obj_side_arm, 296, 100);
    game.SetGlobal("pause", 1);
    game.Step();
    EXPECT_EQ(Get(paused, "can_move"), 0);
    EXPECT_EQ(Get(paused, "image_speed"), 0);
    EXPECT_EQ(Get(paused, "y"), 100);
    game.SetGlobal("pause", 0);
    game.Step(30);
    EXPECT_EQ(Get(paused, "x"), 296);
    EXPECT_EQ(Get(paused, "y"), 115);
    Remove(paused);

    const int32_t below = Place(obj_side_arm, 296, 361);
    game.Step(5);
    EXPECT_EQ(Get(below, "can_move"), 0);
    EXPECT_EQ(Get(below, "x"), 296);
    Remove(below);

    const int32_t ship = ReturningShip(320, 300, true);
    const int32_t held = Place(obj_side_arm, 296, 100);
    game.Step(5);
    EXPECT_EQ(Get(held, "can_move"), 0);
    Remove(held);
    Set(ship, "respawn_time", 300);
    game.SetGlobal("respawn", 0);
    const int32_t arm = Place(obj_side_arm, 296, 100);
    game.Step(10);  // the stroke starts in the first step
    EXPECT_EQ(Get(arm, "x"), 296 + 2 * 10);
    // A stroke once begun runs to its end through a return period.
    Set(ship, "respawn_time", 0);
    Set(ship, "is_respawn", 1);
    game.Step(15);
    EXPECT_EQ(Get(arm, "x"), 346);
    game.Step(25);
    EXPECT_EQ(Get(arm, "x"), 296);
    EXPECT_EQ(Get(arm, "can_move"), 0);
}

// 50 + 2k short of the far point on the rest side the first stroke ends at
// the rest point after k steps with no clunk; beyond the far point an arm
// lands on it in one step.
TEST_F(GroundCheckWalls, SideArmShortFirstStrokeAndALandingFromBeyond)
{
    const int32_t shortArm = Place(obj_side_arm, 296 - 6, 100);
    int32_t sounds = SoundsDuring([&] { game.Step(3); });
    EXPECT_EQ(Get(shortArm, "x"), 296);
    EXPECT_EQ(Get(shortArm, "can_move"), 0);
    EXPECT_EQ(Get(shortArm, "is_returning_right"), 0);
    EXPECT_EQ(sounds, 0);
    Remove(shortArm);
    const int32_t beyond = Place(obj_side_arm, 360, 100);
    sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_EQ(Get(beyond, "x"), 346);
    EXPECT_GT(Get(beyond, "is_returning_right"), 0.5);
    EXPECT_EQ(sounds, 1);
}

// The arm's limit is 50, or 80 above rank 10; its end is sound 3, the big
// explosion at depth -10 and 150 points.
TEST_F(GroundCheckWalls, SideArmLimitByRankAndItsEnd)
{
    struct LimitCase {
        double rank;
        double hits;
        bool lives;
    };
    const LimitCase cases[] = {{10, 49.9, true}, {10, 50, false}, {11, 79.9, true}, {11, 80, false}};
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "rank " << k.rank << " hits " << k.hits);
        game.SetGlobal("player_rank", k.rank);
        const int32_t arm = Place(obj_side_arm, 296, 100);
        Set(arm, "hit_count", k.hits);
        const double score = Global("score");
        const int32_t sounds = SoundsDuring([&] { game.Step(); });
        EXPECT_EQ(Exists(arm), k.lives);
        EXPECT_EQ(Global("score") - score, k.lives ? 0 : 150);
        EXPECT_EQ(sounds, k.lives ? 0 : 1);
        EXPECT_EQ(Number(obj_explosion_big), k.lives ? 0 : 1);
        for (int32_t id : All(obj_explosion_big)) {
            EXPECT_EQ(Get(id, "depth"), -10);
            EXPECT_EQ(Get(id, "x"), 298);  // its stroke began in this step
            EXPECT_EQ(Get(id, "y"), 100.5);
        }
        if (Exists(arm)) Remove(arm);
        RemoveAll(obj_explosion_big);
    }
}

// A new asteroid heads between 190 and 350 degrees at 0.3 and spins 1.5
// degrees a running step; two that overlap turn away from each other with
// their speed kept.
TEST_F(GroundCheckWalls, AsteroidStartSpinAndBounce)
{
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t id = Place(obj_asteroid, 320, 180);
        EXPECT_GE(Get(id, "direction"), 190);
        EXPECT_LE(Get(id, "direction"), 350);
        EXPECT_EQ(Get(id, "speed"), Get(id, "cur_speed"));
        EXPECT_NEAR(Get(id, "speed"), 0.3, 1e-6);
        Remove(id);
    }
    const int32_t left = Place(obj_asteroid, 300, 180);
    const int32_t right = Place(obj_asteroid, 330, 180);
    for (int32_t id : {left, right}) Set(id, "direction", 270);
    const double angle = Get(left, "image_angle");
    game.Step();
    EXPECT_NEAR(Get(left, "image_angle"), angle + 1.5, 1e-9);
    // Down at 0.3 plus 1 away from the other, cut back to 0.3.
    const double away = std::atan2(0.3, 1) * 180 / M_PI;
    EXPECT_NEAR(Get(left, "direction"), 180 + away, 1e-3);
    EXPECT_NEAR(Get(right, "direction"), 360 - away, 1e-3);
    EXPECT_NEAR(Get(left, "speed"), 0.3, 1e-6);
    EXPECT_NEAR(Get(right, "speed"), 0.3, 1e-6);
}

// An organism at its damage limit that the ship touches in the same step
// bursts once: one explosion, 100 points, and no death sound, since the
// burst has ended it before its death check.
TEST_F(GroundCheckWalls, OrganismShotDownAndTouchedInOneStepBurstsOnce)
{
    const int32_t ship = StillShip(320, 180);
    game.Step();  // the ship's first step starts the music
    const int32_t organism = Place(obj_organism, 320, 180);
    Set(organism, "hit_count", 15);
    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(organism));
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(Global("score") - score, 100);
    ASSERT_EQ(Number(obj_explosion_big), 1);
    EXPECT_EQ(Get(All(obj_explosion_big)[0], "depth"), 0);  // on "battlefield"
    EXPECT_GT(Get(ship, "is_alive"), 0.5);                   // invincible
}
