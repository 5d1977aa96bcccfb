// The asteroid in the test room: splitting down to the small pieces with the
// score and sounds, one split for a damage jump, the push at exactly 32
// pixels inside either edge, and a split kept through a pause.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundAsteroid : public GroundScene {
protected:
    // An asteroid held in place (no drift) so pieces stay where they were made.
    int32_t Rock(double x, double y)
    {
        const int32_t id = Place(obj_asteroid, x, y);
        Set(id, "cur_speed", 0);
        return id;
    }
    std::vector<int32_t> Sized(int32_t sprite)
    {
        std::vector<int32_t> out;
        for (int32_t id : All(obj_asteroid))
            if (Get(id, "sprite_index") == sprite) out.push_back(id);
        return out;
    }
};

}  // namespace

TEST_F(GroundAsteroid, LargeOneDestroyedCompletelyGivesElevenDeaths)
{
    Rock(320, 180);
    game.Step();
    const double score = Global("score");
    int32_t sounds = 0;
    // Each size at its limit: large 20, medium 10, small 5.
    const std::pair<int32_t, double> sizes[] = {
        {spr_asteroid_large, 20}, {spr_asteroid_medium, 10}, {spr_asteroid_small, 5}};
    const size_t expected[] = {1, 2, 8};
    for (size_t s = 0; s < 3; ++s) {
        const std::vector<int32_t> rocks = Sized(sizes[s].first);
        ASSERT_EQ(rocks.size(), expected[s]) << "size " << s;
        for (int32_t id : rocks) {
            Set(id, "cur_speed", 0);
            Set(id, "hit_count", sizes[s].second);
        }
        const int32_t started = SoundsDuring([&] { game.Step(); });
        sounds += started;
        EXPECT_EQ(started, static_cast<int32_t>(expected[s]));
        for (int32_t id : rocks) EXPECT_FALSE(Exists(id));
    }
    EXPECT_TRUE(Playing(snd_asteroid_small));
    EXPECT_EQ(Number(obj_asteroid), 0);
    EXPECT_EQ(Number(obj_explosion_big), 11);
    EXPECT_EQ(Global("score") - score, 2750);
    EXPECT_EQ(sounds, 11);
}

TEST_F(GroundAsteroid, PiecesAreMadeAroundItSpinningTheOtherWay)
{
    const int32_t rock = Rock(320, 180);
    game.Step();
    Set(rock, "hit_count", 25);  // from 18 to 25 in one step
    game.Step();
    EXPECT_FALSE(Exists(rock));
    const std::vector<int32_t> medium = Sized(spr_asteroid_medium);
    ASSERT_EQ(medium.size(), 2u);
    EXPECT_EQ(Number(obj_asteroid), 2);
    // Made 24 pixels down-right and up-left; they may have drifted 0.3 since.
    EXPECT_NEAR(Get(medium[0], "x"), 344, 0.31);
    EXPECT_NEAR(Get(medium[0], "y"), 204, 0.31);
    EXPECT_NEAR(Get(medium[1], "x"), 296, 0.31);
    EXPECT_NEAR(Get(medium[1], "y"), 156, 0.31);
    for (int32_t id : medium) {
        EXPECT_EQ(Get(id, "angle_toggle"), -1);
        EXPECT_EQ(Get(id, "hit_count"), 0);
    }
    game.Step(2);
    EXPECT_EQ(Number(obj_asteroid), 2);
    // A medium piece with 25 gives four small ones; a small one with 30 just dies.
    Set(medium[0], "hit_count", 25);
    game.Step();
    EXPECT_EQ(Sized(spr_asteroid_small).size(), 4u);
    const int32_t small = Sized(spr_asteroid_small)[0];
    Set(small, "hit_count", 30);
    game.Step();
    EXPECT_FALSE(Exists(small));
    EXPECT_EQ(Number(obj_asteroid), 4);
    // A sprite of no size never dies from damage.
    Set(medium[1], "sprite_index", spr_organism);
    Set(medium[1], "hit_count", 100);
    game.Step();
    EXPECT_TRUE(Exists(medium[1]));
}

// Heading straight down, a push of 0.3 towards 225 (right edge) or 315 (left
// edge) on a speed of 0.3 turns it half-way: 247.5 or 292.5.
TEST_F(GroundAsteroid, PushedWhenAtLeast32PixelsInsideAnEdge)
{
    struct PushCase {
        double x;
        double direction;
    };
    const PushCase cases[] = {
        {455 - 32, 247.5}, {455 - 31, 247.5}, {455 - 33, 270}, {185 + 32, 292.5}, {185 + 31, 292.5}, {185 + 33, 270},
    };
    for (const PushCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << k.x);
        const int32_t id = Place(obj_asteroid, k.x, 180);
        Set(id, "direction", 270);
        game.Step();
        EXPECT_NEAR(Get(id, "direction"), k.direction, 1e-3);
        Remove(id);
    }
    // Within one sprite width of the room's top it is pushed down and to the right too.
    const int32_t top = Place(obj_asteroid, 320, 63);
    Set(top, "direction", 270);
    game.Step();
    EXPECT_NEAR(Get(top, "direction"), 292.5, 1e-3);
}

TEST_F(GroundAsteroid, PauseKeepsSpinFlashAndAPendingSplit)
{
    const int32_t rock = Place(obj_asteroid, 320, 180);
    game.Step();
    const double angle = Get(rock, "image_angle");
    const double x = Get(rock, "x");
    const double y = Get(rock, "y");
    game.SetGlobal("pause", 1);
    Set(rock, "hit_count", 20);
    Set(rock, "flash_alpha", 0.5);
    game.Step(3);
    EXPECT_TRUE(Exists(rock));
    EXPECT_EQ(Number(obj_asteroid), 1);
    EXPECT_EQ(Get(rock, "image_angle"), angle);
    EXPECT_EQ(Get(rock, "x"), x);
    EXPECT_EQ(Get(rock, "y"), y);
    EXPECT_EQ(Get(rock, "flash_alpha"), 0.5);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(rock));
    EXPECT_EQ(Number(obj_asteroid), 2);
}

// Sinking a sprite width below the view ends it silently, and a split due in
// the same step still happens.
TEST_F(GroundAsteroid, LeavingBelowTheViewGivesNothing)
{
    const int32_t rock = Place(obj_asteroid, 320, 360 + 64 + 1);
    Set(rock, "hit_count", 20);
    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(rock));
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(Number(obj_explosion_big), 0);
    EXPECT_EQ(Number(obj_asteroid), 2);
}
