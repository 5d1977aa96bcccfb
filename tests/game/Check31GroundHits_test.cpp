// The ground targets worn down by the ship's real shots: how many level-1
// shots each kind takes and what it pays up to its death, by rank; a shot
// over several targets and a side cannon rammed by the ship and its shield
// in one step count once; and a dead cannon's or tank's wreck is drawn where
// it stood.
#include "GamePicture.h"
#include "GroundTest.h"

namespace {

constexpr double kCheck31GroundX = 320;
constexpr double kCheck31GroundY = 180;

class Check31GroundHits : public GroundScene {
protected:
    void SetUp() override
    {
        GroundScene::SetUp();
        game.SetGlobal("invincible", 1);
    }
    // A level-1 shot that holds still over the point.
    int32_t StillShot(double x, double y)
    {
        const int32_t shot = Place(obj_bullet_1, x, y, "battlefield");
        Set(shot, "cur_speed", 0);
        return shot;
    }
};

class Check31GroundHitsDrawn : public Check31GroundHits {
protected:
    Check31GroundHitsDrawn() { m_drawn = true; }
    // The pixels of the 41 px square around the point, every other one.
    std::vector<uint32_t> Square()
    {
        std::vector<uint32_t> out;
        for (int32_t dy = -20; dy <= 20; dy += 2)
            for (int32_t dx = -20; dx <= 20; dx += 2)
                out.push_back(GamePicture_Pixel(game, kCheck31GroundX + dx, kCheck31GroundY + dy));
        return out;
    }
};

struct Check31GroundKill {
    int32_t object;
    double rank;
    int32_t shots;  // level-1 shots that land before it dies
    double score;   // what the hits and the death pay together
    bool endStep;   // dies in its End Step: the shot of its last step lands too
};

const Check31GroundKill kCheck31GroundKills[] = {
    {obj_cannon_1, 0, 5, 150, false},
    {obj_cannon_2, 0, 25, 150 + 25 * 10, false},
    {obj_water_cannon, 0, 5, 150, false},
    {obj_water_cannon, 11, 10, 150, false},
    {obj_front_cannon, 0, 35, 150 + 35 * 10, false},
    {obj_front_cannon, 11, 55, 150 + 55 * 10, false},
    {obj_side_cannon, 10, 20, 150 + 20 * 10, false},
    {obj_side_cannon, 11, 40, 150 + 40 * 10, false},
    {obj_tank, 0, 10, 150, false},
    {obj_tank_2, 11, 10, 150, false},
    {obj_organism, 0, 8, 100, true},  // two a shot: 16 after eight
    {obj_organism_2, 11, 8, 100, true},
};

}  // namespace

// One shot a step over the target until it is gone: it dies in the step
// after the shot that reached its limit, in its Step (the shot placed for that
// step finds nothing left to hit) or, for an organism, in its End Step.
TEST_F(Check31GroundHits, ShotsUntilDeathAndWhatTheyPay)
{
    for (const Check31GroundKill& k : kCheck31GroundKills) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object << " rank " << k.rank);
        game.SetGlobal("player_rank", k.rank);
        const int32_t target = Place(k.object, kCheck31GroundX, kCheck31GroundY);
        game.Step();
        // The water cannon counts these shots only in its firing animation.
        if (k.object == obj_water_cannon) Set(target, "sprite_index", spr_water_cannon_fire);
        const double score = Global("score");
        int32_t steps = 0;
        while (Exists(target) && steps < 100) {
            StillShot(Get(target, "x"), Get(target, "y"));
            game.Step();
            ++steps;
        }
        EXPECT_EQ(steps, k.shots + 1);
        EXPECT_EQ(Global("score") - score, k.score);
        EXPECT_EQ(Number(obj_bullet_1), k.endStep ? 0 : 1);
        EXPECT_EQ(Number(obj_explosion_big), 1);
        for (int32_t object :
             {obj_bullet_1, obj_explosion_big, obj_smoke, obj_tank_gun, obj_bomb_5, obj_cannon_1_destroyed,
              obj_cannon_2_destroyed, obj_water_cannon_destroyed, obj_front_cannon_destroyed, obj_tank_destroyed})
            RemoveAll(object);
    }
}

// A shot over three targets spends itself on one: one hit, one hit's score.
// A side cannon under both the ship and its shield goes once, pays once and
// leaves the shield, whose contact finds the cannon gone.
TEST_F(Check31GroundHits, OneShotOrOneRamCountsOnce)
{
    game.SetGlobal("pause", 1);  // everything holds; collisions still run
    const int32_t targets[] = {Place(obj_cannon_2, kCheck31GroundX, kCheck31GroundY),
                               Place(obj_side_cannon, kCheck31GroundX, kCheck31GroundY),
                               Place(obj_front_cannon, kCheck31GroundX, kCheck31GroundY)};
    const int32_t shot = StillShot(kCheck31GroundX, kCheck31GroundY);
    double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(shot));
    double hits = 0;
    for (int32_t t : targets) hits += Get(t, "hit_count");
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(Global("score") - score, 10);
    for (int32_t object : {obj_cannon_2, obj_side_cannon, obj_front_cannon, obj_explosion_small}) RemoveAll(object);

    game.SetGlobal("invincible", 0);
    const int32_t ship = StillShip(kCheck31GroundX, kCheck31GroundY);
    game.SetGlobal("pause", 0);
    game.Step(2);
    game.SetGlobal("pause", 1);
    const int32_t shield = Place(obj_player_shield, kCheck31GroundX, kCheck31GroundY, "battlefield");
    game.Step();
    ASSERT_EQ(Global("respawn"), 0);
    score = Global("score");
    const int32_t cannon = Place(obj_side_cannon, kCheck31GroundX, kCheck31GroundY);
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_FALSE(Exists(cannon));
    EXPECT_EQ(Global("score") - score, 150);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(Number(obj_explosion_big), 1);
    EXPECT_EQ(Get(ship, "is_alive"), 0);
    ASSERT_TRUE(Exists(shield));
    EXPECT_EQ(Get(shield, "is_alive"), 1);
}

// With the explosion and the smoke taken away, each wreck covers the place
// of what died about as the living thing did; paused, it is still drawn.
TEST_F(Check31GroundHitsDrawn, WreckDrawnWhereItStood)
{
    game.Step();
    const std::vector<uint32_t> empty = Square();
    const auto changed = [&](const std::vector<uint32_t>& now) {
        int32_t n = 0;
        for (size_t i = 0; i < now.size(); ++i) n += now[i] != empty[i];
        return n;
    };
    for (int32_t object : {obj_cannon_1, obj_cannon_2, obj_water_cannon, obj_front_cannon, obj_tank, obj_tank_2}) {
        SCOPED_TRACE(::testing::Message() << "object " << object);
        game.SetGlobal("pause", 0);
        const int32_t target = Place(object, kCheck31GroundX, kCheck31GroundY);
        game.Step();
        const int32_t alive = changed(Square());
        Set(target, "hit_count", 100);
        game.Step();
        ASSERT_FALSE(Exists(target));
        for (int32_t o : {obj_explosion_big, obj_smoke, obj_tank_gun}) RemoveAll(o);
        game.SetGlobal("pause", 1);
        game.Step(3);
        const int32_t wreck = changed(Square());
        EXPECT_GT(alive, 60);
        EXPECT_GT(wreck, alive * 3 / 4);
        for (int32_t o : {obj_cannon_1_destroyed, obj_cannon_2_destroyed, obj_water_cannon_destroyed,
                          obj_front_cannon_destroyed, obj_tank_destroyed})
            RemoveAll(o);
        game.Step();
        EXPECT_EQ(changed(Square()), 0);
    }
}
