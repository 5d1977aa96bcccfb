// Walls, side cannons, the platform and the side arm in the test room: the
// attachments placed in the first unpaused step on the chosen side, the side
// cannon's limit by rank, its facing and muzzle, the platform's cannons and
// bound, and the arm's stroke with its one clunk.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundWalls : public GroundScene {};

}  // namespace

TEST_F(GroundWalls, AttachmentsPlacedInTheFirstUnpausedStep)
{
    struct WallCase {
        int32_t wall;
        int32_t attachment;
        bool sideOff;
        double dx;
    };
    const WallCase cases[] = {
        {obj_wall, obj_side_cannon, false, -12},
        {obj_wall, obj_side_cannon, true, 14},
        {obj_wall_2, obj_side_arm, false, -50},
        {obj_wall_2, obj_side_arm, true, 50},
    };
    for (const WallCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "wall " << k.wall << " side_off " << k.sideOff);
        game.SetGlobal("pause", 1);
        const int32_t wall = Place(k.wall, 300, 500);
        Set(wall, "side_off", k.sideOff);
        game.Step(2);
        EXPECT_EQ(Number(k.attachment), 0);
        EXPECT_EQ(Get(wall, "y"), 500);
        game.SetGlobal("pause", 0);
        game.Step();
        const std::vector<int32_t> parts = All(k.attachment);
        ASSERT_EQ(parts.size(), 2u);
        // Placed from the wall's new height, the upper one second.
        EXPECT_EQ(Get(parts[0], "x"), 300 + k.dx);
        EXPECT_EQ(Get(parts[0], "y"), 500.5 - 140);
        EXPECT_EQ(Get(parts[1], "x"), 300 + k.dx);
        EXPECT_EQ(Get(parts[1], "y"), 500.5 - 290);
        for (int32_t id : parts) EXPECT_EQ(Get(id, "image_xscale"), k.sideOff ? -1 : 1);
        // Later changes of side move nothing; no second pair.
        Set(wall, "side_off", !k.sideOff);
        game.Step();
        EXPECT_EQ(Number(k.attachment), 2);
        EXPECT_EQ(Get(parts[0], "x"), 300 + k.dx);
        Remove(wall);
        RemoveAll(k.attachment);
    }
}

// The wall's bound is the fixed 360 plus its height (300): kept at 660, gone past it.
TEST_F(GroundWalls, WallAndPlatformGoPast360AndTheirHeight)
{
    struct BoundCase {
        int32_t object;
        double height;
    };
    for (const BoundCase& k : {BoundCase{obj_wall, 300}, BoundCase{obj_platform_1, 220}}) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object);
        const int32_t id = Place(k.object, 200, 360 + k.height - 0.5);
        game.Step();
        EXPECT_TRUE(Exists(id));
        EXPECT_EQ(Get(id, "y"), 360 + k.height);
        game.Step();
        EXPECT_FALSE(Exists(id));
    }
}

TEST_F(GroundWalls, PlatformMakesFourFrontCannonsEvenWhenPaused)
{
    game.SetGlobal("pause", 1);
    const int32_t platform = Place(obj_platform_1, 100, 50);
    const std::vector<int32_t> cannons = All(obj_front_cannon);
    ASSERT_EQ(cannons.size(), 4u);
    const double at[4][2] = {{140, 90}, {320, 90}, {140, 190}, {320, 190}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Get(cannons[i], "x"), at[i][0]);
        EXPECT_EQ(Get(cannons[i], "y"), at[i][1]);
    }
    game.Step(2);
    EXPECT_EQ(Get(platform, "y"), 50);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(platform, "y"), 50.5);
    // Removing the platform leaves its cannons.
    Remove(platform);
    game.Step();
    EXPECT_EQ(Number(obj_front_cannon), 4);
}

TEST_F(GroundWalls, SideCannonLimitByRank)
{
    struct LimitCase {
        double rank;
        double hits;
        bool lives;
    };
    const LimitCase cases[] = {
        {10, 19.9, true}, {10, 20, false}, {11, 20, true}, {11, 39.9, true}, {11, 40, false}, {0, 40, false},
    };
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "rank " << k.rank << " hits " << k.hits);
        game.SetGlobal("player_rank", k.rank);
        const int32_t id = Place(obj_side_cannon, 300, 100);
        Set(id, "hit_count", k.hits);
        const double score = Global("score");
        game.Step();
        EXPECT_EQ(Exists(id), k.lives);
        EXPECT_EQ(Global("score") - score, k.lives ? 0 : 150);
        if (Exists(id)) Remove(id);
        RemoveAll(obj_explosion_big);
        RemoveAll(obj_bomb_2);
    }
}

// Level with the ship (equal y) it faces down; its shot leaves the muzzle on
// the side it faces, 14 pixels off, along the line to the ship.
TEST_F(GroundWalls, SideCannonFacesAndFiresFromItsMuzzle)
{
    game.SetGlobal("player_rank", 10);
    StillShip(320, 200);
    const int32_t level = Place(obj_side_cannon, 260, 199.5);
    const int32_t below = Place(obj_side_cannon, 380, 250);
    game.Step();
    // The first attempt came a step after creation, facing down as made.
    std::vector<int32_t> shots = All(obj_bomb_2);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NEAR(Get(shots[0], "y") - 1.5 * std::sin(-Get(shots[0], "direction") * M_PI / 180), 199.5 + 14, 1e-4);
    EXPECT_EQ(Get(shots[0], "speed"), 1.5);
    EXPECT_NEAR(Get(shots[0], "direction"), PointDirection(260, 199.5, 320, 200), 1e-9);
    EXPECT_EQ(Get(level, "y"), 200);
    EXPECT_EQ(Get(level, "image_yscale"), 1);
    EXPECT_EQ(Get(below, "image_yscale"), -1);
    RemoveAll(obj_bomb_2);
    Remove(level);
    // Facing up, the muzzle is 14 pixels above.
    game.Step(120);
    shots = All(obj_bomb_2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(Get(shots[0], "y") - 1.5 * std::sin(-Get(shots[0], "direction") * M_PI / 180),
                Get(below, "y") - 0.5 - 14, 1e-4);
}

// From its rest point 50 pixels short of x_dest_right (455 - 109 = 346): 25
// steps out, one clunk, 25 back, then it waits for the next stroke.
TEST_F(GroundWalls, SideArmStrokesOutAndBackWithOneClunk)
{
    const int32_t arm = Place(obj_side_arm, 296, 100);
    const int32_t twin = Place(obj_side_arm, 296, 200);
    EXPECT_EQ(Get(arm, "x_dest_right"), 346);
    EXPECT_EQ(Get(arm, "x_dest_left"), 296);
    int32_t clunks = 0;
    int32_t farAt = 0;   // the step that reached the far point
    int32_t restAt = 0;  // the step that ended the stroke
    for (int32_t step = 1; step <= 60; ++step) {
        clunks += SoundsDuring([&] { game.Step(); });
        if (farAt == 0 && Get(arm, "x") == 346) farAt = step;
        if (restAt == 0 && farAt > 0 && Get(arm, "can_move") < 0.5) restAt = step;
        EXPECT_EQ(Get(twin, "x"), Get(arm, "x"));
    }
    EXPECT_EQ(farAt, 25);
    EXPECT_EQ(restAt - farAt, 25);
    EXPECT_EQ(Get(arm, "x"), 296);
    EXPECT_EQ(Get(arm, "is_returning_right"), 0);
    // Two arms arriving together: one clunk.
    EXPECT_EQ(clunks, 1);
    EXPECT_EQ(Get(arm, "y"), 130);
}

TEST_F(GroundWalls, MirroredArmStrokesLeft)
{
    const int32_t arm = Place(obj_side_arm, 346, 100);
    Set(arm, "image_xscale", -1);
    game.Step(25);
    EXPECT_EQ(Get(arm, "x"), 296);
    EXPECT_GT(Get(arm, "is_returning_left"), 0.5);
    game.Step(25);
    EXPECT_EQ(Get(arm, "x"), 346);
    EXPECT_EQ(Get(arm, "can_move"), 0);
}
