// The cannons and their wrecks in the test room: cannon 2's ring window and
// its ring held by a pause, the water cannon's fan only at last_frame - 1,
// the front cannon's turning burst, cannon 1's first volley straight down,
// each death's explosion, wreck, smoke and score, and the wrecks' removal.
#include "GroundTest.h"

namespace {

using testval::Num;

class GroundCannons : public GroundScene {
protected:
    // A step in which the animation holds at `frame` for the Step to read.
    void StepAtFrame(int32_t id, double frame)
    {
        Set(id, "image_speed", 0);
        Set(id, "image_index", frame);
        game.Step();
    }
    std::vector<double> Directions(int32_t object)
    {
        std::vector<double> out;
        for (int32_t id : All(object)) out.push_back(Get(id, "direction"));
        return out;
    }
};

}  // namespace

TEST_F(GroundCannons, SecondCannonRingsWhileFramesThreeToSevenShow)
{
    const int32_t cannon = Place(obj_cannon_2, 320, 150);
    const std::pair<double, bool> frames[] = {{2.9, false}, {3, true}, {7, true}, {7.1, false}};
    for (const auto& [frame, can] : frames) {
        StepAtFrame(cannon, frame);
        EXPECT_EQ(Get(cannon, "can_shoot") > 0.5, can) << frame;
    }
    // The ring check runs every 30 steps on what the last running Step saw;
    // a pause holds it, even begun while it could shoot.
    StepAtFrame(cannon, 3);
    game.SetGlobal("pause", 1);
    game.SetGlobal("player_rank", 10);
    RemoveAll(obj_bomb_5);
    game.Step(31);
    EXPECT_EQ(Number(obj_bomb_5), 0);
    game.SetGlobal("pause", 0);
    int32_t waited = 0;
    while (Number(obj_bomb_5) == 0 && waited < 31) {
        StepAtFrame(cannon, 3);
        ++waited;
    }
    ASSERT_LT(waited, 31);
    const std::vector<double> ring = Directions(obj_bomb_5);
    ASSERT_EQ(ring.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(ring[i], 45.0 * i);
    EXPECT_EQ(Get(All(obj_bomb_5)[0], "cur_speed"), 1.5);
    // A pause begun outside the window keeps it silent.
    RemoveAll(obj_bomb_5);
    game.SetGlobal("pause", 0);
    StepAtFrame(cannon, 7.1);
    game.SetGlobal("pause", 1);
    game.Step(30);
    EXPECT_EQ(Number(obj_bomb_5), 0);
}

// Sprite 101 runs at 0.25 frames a step over 8 frames: last_frame 7.75, the
// fan at 6.75.
TEST_F(GroundCannons, WaterCannonFansOnlyAtLastFrameLessOne)
{
    game.SetGlobal("player_skill", 1);
    game.SetGlobal("player_rank", 0);
    StillShip(320, 300);
    const int32_t cannon = Place(obj_water_cannon, 260, 150);
    Set(cannon, "sprite_index", spr_water_cannon_fire);
    for (const double frame : {6.5, 7.0, 6.75 - 0.001}) {
        Set(cannon, "shooting_timer", 100);
        StepAtFrame(cannon, frame);
        EXPECT_EQ(Number(obj_bomb_4), 0) << frame;
    }
    Set(cannon, "shooting_timer", 100);
    StepAtFrame(cannon, 6.75);
    const std::vector<double> fan = Directions(obj_bomb_4);
    ASSERT_EQ(fan.size(), 3u);
    const double aim = PointDirection(260, 150, 320, 300);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fan[i], aim + 15.0 * i, 1e-9);
    EXPECT_EQ(Get(All(obj_bomb_4)[0], "speed"), 1.5);
    EXPECT_EQ(Get(cannon, "image_index"), 7.75);
    EXPECT_EQ(Get(cannon, "shooting_timer"), 1);
}

// Every 10 steps a shot turned 45 degrees further; 11 with player_skill 1.
TEST_F(GroundCannons, FrontCannonBurstTurns45DegreesAShot)
{
    game.SetGlobal("player_skill", 1);
    const int32_t cannon = Place(obj_front_cannon, 320, 100);
    EXPECT_EQ(Get(cannon, "depth"), 380);
    Set(cannon, "shooting_timer", 0);
    // Each shot read in the step that made it, then removed, whatever shots do later.
    std::vector<int32_t> stepsOfShots;
    std::vector<double> burst;
    for (int32_t step = 1; step <= 120; ++step) {
        game.Step();
        for (int32_t id : All(obj_bomb_10)) {
            stepsOfShots.push_back(step);
            burst.push_back(Get(id, "direction"));
            Remove(id);
        }
    }
    ASSERT_EQ(burst.size(), 11u);
    // 45, 90, ... 495: the engine keeps a direction within a turn.
    for (size_t i = 0; i < burst.size(); ++i) EXPECT_EQ(burst[i], std::fmod(45.0 * (i + 1), 360));
    EXPECT_EQ(stepsOfShots[0], 1);
    for (size_t i = 1; i < stepsOfShots.size(); ++i) EXPECT_EQ(stepsOfShots[i] - stepsOfShots[i - 1], 10);
    EXPECT_EQ(Get(cannon, "shooting_timer"), 200 - (120 - stepsOfShots.back()));
    // It drifts half a pixel a step, except in stage 6.
    EXPECT_EQ(Get(cannon, "y"), 160);
    game.SetGlobal("level", 6);
    game.Step();
    EXPECT_EQ(Get(cannon, "y"), 160);
}

// Its first volley comes a step after creation, before any Step has aimed.
TEST_F(GroundCannons, FirstCannonFirstVolleyGoesStraightDown)
{
    StillShip(400, 300);
    Place(obj_cannon_1, 260, 150);
    game.Step();
    const std::vector<double> volley = Directions(obj_bomb_2);
    ASSERT_EQ(volley.size(), 2u);
    EXPECT_EQ(volley[0], 270);
    EXPECT_EQ(volley[1], 270);
}

TEST_F(GroundCannons, EachDeathLeavesItsExplosionWreckSmokeAndScore)
{
    struct DeathCase {
        int32_t object;
        double hits;
        int32_t wreck;
        int32_t smokes;
        double wreckDepth;  // the layer's ("enemiesunder" 450) or the front cannon's own
    };
    const DeathCase cases[] = {
        {obj_cannon_1, 5, obj_cannon_1_destroyed, 3, 450},
        {obj_cannon_2, 25, obj_cannon_2_destroyed, 3, 450},
        {obj_water_cannon, 5, obj_water_cannon_destroyed, 3, 450},
        {obj_front_cannon, 35, obj_front_cannon_destroyed, 0, 400},
    };
    for (const DeathCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object);
        const int32_t id = Place(k.object, 320, 150);
        game.Step();
        EXPECT_TRUE(Exists(id));
        Set(id, "hit_count", k.hits - 0.2);
        game.Step();
        EXPECT_TRUE(Exists(id));
        Set(id, "hit_count", k.hits);
        const double score = Global("score");
        const int32_t sounds = SoundsDuring([&] { game.Step(); });
        EXPECT_FALSE(Exists(id));
        EXPECT_EQ(sounds, 1);
        EXPECT_EQ(Global("score") - score, 150);
        EXPECT_EQ(Number(obj_explosion_big), 1);
        EXPECT_EQ(Number(obj_smoke), k.smokes);
        ASSERT_EQ(Number(k.wreck), 1);
        const int32_t wreck = All(k.wreck)[0];
        EXPECT_EQ(Get(wreck, "depth"), k.wreckDepth);
        for (int32_t smoke : All(obj_smoke)) {
            EXPECT_GE(Get(smoke, "x"), 320 - 16);
            EXPECT_LE(Get(smoke, "x"), 320 - 16 + 32);
        }
        for (int32_t object : {obj_explosion_big, obj_smoke, k.wreck}) RemoveAll(object);
        RemoveAll(obj_bomb_2);
    }
}

// Plain and unmanaged wrecks go once more than 32 below the view's bottom;
// the drifting one past 360 + its height, where it drifts itself.
TEST_F(GroundCannons, WrecksGoPastTheirBound)
{
    for (int32_t object : {obj_tank_destroyed, obj_cannon_1_destroyed, obj_cannon_2_destroyed,
                           obj_water_cannon_destroyed, obj_boss_4_destroyed}) {
        SCOPED_TRACE(::testing::Message() << "object " << object);
        const int32_t id = Place(object, 320, 360 + 32);
        game.SetGlobal("pause", 1);
        Set(id, "y", 400);
        game.Step();
        EXPECT_TRUE(Exists(id));  // not during a pause
        Set(id, "y", 392);
        game.SetGlobal("pause", 0);
        game.Step();
        EXPECT_TRUE(Exists(id));
        Set(id, "y", 392.1);
        game.Step();
        EXPECT_FALSE(Exists(id));
    }
    const int32_t drifting = Place(obj_front_cannon_destroyed, 320, 360 + 32 - 0.5);
    game.Step();
    EXPECT_EQ(Get(drifting, "y"), 392);
    game.Step();
    EXPECT_FALSE(Exists(drifting));
}

// The hit limits: water cannon 5 (10 above rank 10), front cannon 35 (55),
// cannon 1 at 5 and cannon 2 at 25 whatever the rank.
TEST_F(GroundCannons, HitLimitsByRank)
{
    struct LimitCase {
        int32_t object;
        double rank;
        double hits;
        bool lives;
    };
    const LimitCase cases[] = {
        {obj_water_cannon, 10, 4.8, true},  {obj_water_cannon, 10, 5, false},   {obj_water_cannon, 11, 9.8, true},
        {obj_water_cannon, 11, 10, false},  {obj_front_cannon, 10, 34.8, true}, {obj_front_cannon, 10, 35, false},
        {obj_front_cannon, 11, 54.8, true}, {obj_front_cannon, 11, 55, false},  {obj_cannon_1, 11, 4.8, true},
        {obj_cannon_1, 11, 5, false},       {obj_cannon_2, 0, 24.8, true},      {obj_cannon_2, 11, 25, false},
    };
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object << " rank " << k.rank << " hits " << k.hits);
        game.SetGlobal("player_rank", k.rank);
        const int32_t id = Place(k.object, 320, 150);
        Set(id, "hit_count", k.hits);
        game.Step();
        EXPECT_EQ(Exists(id), k.lives);
        if (Exists(id)) Remove(id);
        for (int32_t object : {obj_explosion_big, obj_smoke, obj_cannon_1_destroyed, obj_cannon_2_destroyed,
                               obj_water_cannon_destroyed, obj_front_cannon_destroyed})
            RemoveAll(object);
    }
}
