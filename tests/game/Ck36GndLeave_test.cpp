// The ground targets when play leaves them or they leave play: a stage room
// left with every kind alive, some of them worn down and their wrecks about,
// pays nothing, sounds nothing and takes nothing of theirs into the next
// room; a side cannon that reaches its limit in its Step is gone before the
// contacts of that step, so it rams neither the ship nor its shield; and the
// smoke a dying cannon leaves starts its loop one step forwards or backwards.
#include "GroundTest.h"

namespace {

constexpr double kCk36GndX = 320;
constexpr double kCk36GndY = 180;

class Ck36GndLeave : public GroundScene {};

// Every ground object and what its end can leave behind.
constexpr int32_t kCk36GndKinds[] = {obj_cannon_1,
                                     obj_cannon_2,
                                     obj_water_cannon,
                                     obj_front_cannon,
                                     obj_side_cannon,
                                     obj_tank,
                                     obj_tank_2,
                                     obj_asteroid,
                                     obj_organism,
                                     obj_organism_2,
                                     obj_side_arm,
                                     obj_wall,
                                     obj_wall_2,
                                     obj_platform_1,
                                     obj_tank_gun,
                                     obj_tank_destroyed,
                                     obj_cannon_1_destroyed,
                                     obj_cannon_2_destroyed,
                                     obj_water_cannon_destroyed,
                                     obj_front_cannon_destroyed,
                                     obj_smoke,
                                     obj_explosion_big};

}  // namespace

TEST_F(Ck36GndLeave, RoomLeftWithEveryKindAlivePaysAndCarriesNothing)
{
    game.SetGlobal("invincible", 1);
    StillShip(kCk36GndX, 300);
    // Two of each that dies into a wreck: one goes first and leaves it, one is
    // still alive (one hit short of its limit) when the room is left.
    for (int32_t object : {obj_cannon_1, obj_cannon_2, obj_water_cannon, obj_front_cannon, obj_tank, obj_tank_2}) {
        const int32_t dead = Place(object, kCk36GndX - 100, kCk36GndY);
        Set(dead, "is_alive", 0);
        Set(Place(object, kCk36GndX + 100, kCk36GndY), "hit_count", 4);
    }
    for (int32_t object : {obj_side_cannon, obj_asteroid, obj_organism, obj_organism_2, obj_side_arm, obj_wall,
                           obj_wall_2, obj_platform_1})
        Place(object, kCk36GndX, kCk36GndY - 100);
    game.Step(3);
    ASSERT_EQ(Number(obj_tank_destroyed), 2);
    ASSERT_EQ(Number(obj_cannon_1_destroyed), 1);
    ASSERT_EQ(Number(obj_front_cannon_destroyed), 1);
    ASSERT_GT(Number(obj_smoke), 0);

    const double score = Global("score");
    const int32_t sounds = SoundsDuring([&] {
        GameHarness_Real("room_goto", {testval::Num(room_title)});
        game.Step(2);
    });
    ASSERT_EQ(game.RoomName(), "room_title");
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(sounds, 0);
    for (int32_t object : kCk36GndKinds) EXPECT_EQ(Number(object), 0) << "object " << object;
}

TEST_F(Ck36GndLeave, SideCannonDeadInItsStepRamsNothing)
{
    const int32_t ship = StillShip(kCk36GndX, kCk36GndY);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("respawn"), 0);
    const int32_t shield = Place(obj_player_shield, kCk36GndX, kCk36GndY, "battlefield");
    const int32_t cannon = Place(obj_side_cannon, kCk36GndX, kCk36GndY);
    Set(cannon, "hit_count", 20);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(cannon));
    EXPECT_EQ(Global("score") - score, 150);
    EXPECT_EQ(Number(obj_explosion_big), 1);
    EXPECT_EQ(Get(ship, "is_alive"), 1);
    ASSERT_TRUE(Exists(shield));
    EXPECT_EQ(Get(shield, "is_alive"), 1);
}

// Each puff's chosen direction lasts for its first advance only: frame 0.25
// (forwards) or 5.75 of its six (backwards, moved up by the frame count),
// then on forwards at its recorded speed from there.
TEST_F(Ck36GndLeave, DeathSmokeStartsOneStepEitherWay)
{
    int32_t forwards = 0;
    int32_t backwards = 0;
    for (int32_t death = 0; death < 10; ++death) {
        SCOPED_TRACE(::testing::Message() << "death " << death);
        Set(Place(obj_cannon_1, kCk36GndX, kCk36GndY), "is_alive", 0);
        game.Step();
        const std::vector<int32_t> smokes = All(obj_smoke);
        ASSERT_EQ(smokes.size(), 3u);
        std::vector<double> chosen;
        for (int32_t smoke : smokes) chosen.push_back(Get(smoke, "image_speed"));
        game.Step();
        for (size_t i = 0; i < smokes.size(); ++i) {
            ASSERT_EQ(std::fabs(chosen[i]), 1);
            (chosen[i] > 0 ? forwards : backwards) += 1;
            EXPECT_EQ(Get(smokes[i], "image_index"), chosen[i] > 0 ? 0.25 : 5.75);
            EXPECT_EQ(Get(smokes[i], "image_speed"), 1);
        }
        game.Step();
        for (size_t i = 0; i < smokes.size(); ++i) EXPECT_EQ(Get(smokes[i], "image_index"), chosen[i] > 0 ? 0.5 : 0);
        for (int32_t object : {obj_smoke, obj_explosion_big, obj_cannon_1_destroyed}) RemoveAll(object);
    }
    EXPECT_GT(forwards, 0);
    EXPECT_GT(backwards, 0);
}
