// The stage-4 boss: three rings of eight per burst in its counting steps,
// one beam at a time, the wreck and smokes it leaves.
#include "BossTest.h"

namespace {

using testval::Num;

class Boss4 : public BossScene {};

TEST_F(Boss4, RingsAtTheirCountingSteps)
{
    const int32_t boss = Place(obj_boss_4, 320, 100);
    std::vector<int32_t> ring;
    int32_t at = 0;
    std::vector<int32_t> steps;
    for (int32_t n = 0; n < 6; ++n) {
        const int32_t took = StepsUntil("obj_bomb_8", ring, 1000);
        ASSERT_GT(took, 0) << n;
        at += took;
        steps.push_back(at);
        ASSERT_EQ(ring.size(), 8u);
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(Get(ring[k], "image_angle"), 1 + 45.0 * k);
            EXPECT_EQ(Get(ring[k], "_tmp_speed"), 3);
            EXPECT_EQ(Get(ring[k], "ystart"), 110);
        }
        DestroyAll(obj_bomb_8);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{901, 916, 931, 1832, 1847, 1862}));
    EXPECT_EQ(Get(boss, "x"), 320);
}

// Only while the camera stands and the boss is in view does it count; the
// rings also wait for the camera at the top of the room.
TEST_F(Boss4, CountsOnlyInViewWithTheCameraStill)
{
    game.SetGlobal("view_speed", 0.4);
    const int32_t boss = Place(obj_boss_4, 320, 100);
    game.Step(50);
    EXPECT_EQ(Get(boss, "shooting_timer"), 0);
    game.SetGlobal("view_speed", 0);
    game.SetGlobal("y_camera_begin", 10);
    game.SetGlobal("y_camera_end", 370);
    Set(boss, "shooting_timer", 900);
    EXPECT_EQ(MadeOver("obj_bomb_8", 20), 0);
    EXPECT_EQ(Get(boss, "is_shooting"), 1);
}

// A beam every 180 steps, never two at once, angled at the ship.
TEST_F(Boss4, OneBeamAtATime)
{
    Place(obj_boss_4, 320, 100);
    Ship(420, 300);
    game.Step();
    std::vector<int32_t> beam = Fresh("obj_bomb_laser");
    ASSERT_EQ(beam.size(), 1u);
    EXPECT_NEAR(Get(beam[0], "image_angle"),
                GameHarness_Real("point_direction", {Num(320), Num(100), Num(420), Num(300)}), 1e-9);
    EXPECT_EQ(Get(beam[0], "depth"), -10);
    EXPECT_EQ(MadeOver("obj_bomb_laser", 180), 0);
    DestroyAll(obj_bomb_laser);
    EXPECT_EQ(MadeOver("obj_bomb_laser", 180), 1);
}

TEST_F(Boss4, DiesIntoItsWreckAndSmokes)
{
    const int32_t boss = Place(obj_boss_4, 320, 100);
    game.Step();
    game.SetGlobal("spawn_timer_level", 5);
    game.SetGlobal("hit_count_boss_4", 350);
    const double score = Global("score");
    game.Step(250);
    EXPECT_TRUE(Exists(boss));
    EXPECT_EQ(Get(boss, "image_blend"), 8421504);
    game.Step();
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(game.Count("obj_boss_4_destroyed"), 1);
    EXPECT_EQ(Fresh("obj_smoke").size(), 3u);
    EXPECT_EQ(Global("score") - score, 1500);
    EXPECT_EQ(Global("spawn_timer_level"), 0);
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
}

}  // namespace
