// The ground targets as play meets them: a shot and a bomb particle landing
// on one target in the same step, several targets under the ship at once, a
// real screen bomb over every kind, the drawing order of the platform, the
// front cannons and the wrecks, and a long random mix of targets, shots,
// pauses and ship losses that must run without a script error.
#include <iterator>
#include <random>

#include "GamePicture.h"
#include "GroundTest.h"

namespace {

constexpr double kCk33GndX = 320;
constexpr double kCk33GndY = 180;
constexpr int32_t kCk33GndBombKey = 88;  // "X"

class Ck33GndPlay : public GroundScene {
protected:
    // A level-1 shot and a bomb particle holding still over the point.
    void ShotAndParticle(double x, double y)
    {
        Set(Place(obj_bullet_1, x, y, "battlefield"), "cur_speed", 0);
        Place(obj_bomb_particle, x, y);
    }
    void Sweep()
    {
        for (int32_t object : {obj_bullet_1, obj_bomb_particle, obj_explosion_big, obj_explosion_small, obj_smoke,
                               obj_tank_gun, obj_cannon_1_destroyed, obj_cannon_2_destroyed, obj_water_cannon_destroyed,
                               obj_front_cannon_destroyed, obj_tank_destroyed, obj_asteroid, obj_bomb_2, obj_bomb_5})
            RemoveAll(object);
    }
};

class Ck33GndPlayDrawn : public Ck33GndPlay {
protected:
    Ck33GndPlayDrawn() { m_drawn = true; }
    // Every other pixel of the 13 px square around the point.
    std::vector<uint32_t> Square()
    {
        std::vector<uint32_t> out;
        for (int32_t dy = -6; dy <= 6; dy += 2)
            for (int32_t dx = -6; dx <= 6; dx += 2)
                out.push_back(GamePicture_Pixel(game, kCk33GndX + dx, kCk33GndY + dy));
        return out;
    }
};

struct Ck33GndLimitCase {
    int32_t object;
    double before;    // hit_count just short of the limit
    double shotHit;   // what the shot adds (the particle adds 1)
    double hitScore;  // what the shot's hit pays
    int32_t wreck;    // the wreck it leaves (-1: none)
    double score;     // what its death pays
};

// Each a shot and a particle short of its limit at rank 0.
const Ck33GndLimitCase kCk33GndLimits[] = {
    {obj_tank, 8.5, 1, 0, obj_tank_destroyed, 150},
    {obj_tank_2, 8.5, 1, 0, obj_tank_destroyed, 150},
    {obj_cannon_1, 3.5, 1, 0, obj_cannon_1_destroyed, 150},
    {obj_cannon_2, 23.5, 1, 10, obj_cannon_2_destroyed, 150},
    {obj_water_cannon, 3.5, 1, 0, obj_water_cannon_destroyed, 150},
    {obj_front_cannon, 33.5, 1, 10, obj_front_cannon_destroyed, 150},
    {obj_side_cannon, 18.5, 1, 10, -1, 150},
    {obj_organism, 12.5, 2, 0, -1, 100},
    {obj_organism_2, 12.5, 2, 0, -1, 100},
};

}  // namespace

// A shot and a bomb particle that both land in one step take the target past
// its limit once: one death in the next step, one death sound, one explosion,
// one wreck and one death's score.
TEST_F(Ck33GndPlay, ShotAndBombParticleInOneStepKillOnce)
{
    game.SetGlobal("invincible", 1);
    game.SetGlobal("player_rank", 0);
    for (const Ck33GndLimitCase& k : kCk33GndLimits) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object);
        const int32_t target = Place(k.object, kCk33GndX, kCk33GndY);
        game.Step();
        if (k.object == obj_water_cannon) Set(target, "sprite_index", spr_water_cannon_fire);
        Set(target, "hit_count", k.before);
        const double score = Global("score");
        ShotAndParticle(kCk33GndX, kCk33GndY);
        game.Step();
        ASSERT_TRUE(Exists(target));
        EXPECT_EQ(Get(target, "hit_count"), k.before + k.shotHit + 1);
        EXPECT_EQ(Global("score") - score, k.hitScore);
        const int32_t sounds = SoundsDuring([&] { game.Step(); });
        EXPECT_FALSE(Exists(target));
        EXPECT_EQ(sounds, 1);
        EXPECT_EQ(Number(obj_explosion_big), 1);
        if (k.wreck >= 0) {
            EXPECT_EQ(Number(k.wreck), 1);
        }
        EXPECT_EQ(Global("score") - score, k.hitScore + k.score);
        game.Step(2);
        EXPECT_EQ(Global("score") - score, k.hitScore + k.score);
        Sweep();
    }

    // A large asteroid taken from 18.5 past 20 in one step splits once.
    const int32_t rock = Place(obj_asteroid, kCk33GndX, kCk33GndY);
    Set(rock, "cur_speed", 0);
    game.Step();
    Set(rock, "hit_count", 18.5);
    ShotAndParticle(Get(rock, "x"), Get(rock, "y"));
    game.Step();
    EXPECT_EQ(Get(rock, "flash_alpha"), 1);
    RemoveAll(obj_bomb_particle);
    RemoveAll(obj_bullet_1);
    game.Step();
    EXPECT_FALSE(Exists(rock));
    EXPECT_EQ(Number(obj_asteroid), 2);
    EXPECT_EQ(Number(obj_explosion_big), 1);
}

// Two side cannons and an organism under the ship in one step: all three go
// at once, the cannons with their death sounds, the organism's burst silent;
// three explosions and 150 + 150 + 100 points.
TEST_F(Ck33GndPlay, SeveralUnderTheShipAtOnce)
{
    StillShip(kCk33GndX, kCk33GndY);
    game.Step(2);
    game.SetGlobal("pause", 1);
    ASSERT_EQ(Global("respawn"), 0);
    const double score = Global("score");
    Place(obj_side_cannon, kCk33GndX - 2, kCk33GndY);
    Place(obj_side_cannon, kCk33GndX + 2, kCk33GndY);
    Place(obj_organism, kCk33GndX, kCk33GndY + 4);
    const int32_t sounds = SoundsDuring([&] { game.Step(); });
    EXPECT_EQ(Number(obj_side_cannon), 0);
    EXPECT_EQ(Number(obj_organism), 0);
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(Number(obj_explosion_big), 3);
    EXPECT_EQ(Global("score") - score, 400);
}

// The ship's own screen bomb over one of every kind: whatever its particles
// bring down pays its death once and leaves one wreck per cannon or tank.
TEST_F(Ck33GndPlay, ScreenBombOverEveryKind)
{
    game.SetGlobal("invincible", 1);
    StillShip(kCk33GndX, 330);
    game.SetGlobal("bombs", 1);
    struct Kind {
        int32_t object;
        double score;
        int32_t wreck;
    };
    const Kind kinds[] = {{obj_tank, 150, obj_tank_destroyed},
                          {obj_tank_2, 150, obj_tank_destroyed},
                          {obj_cannon_1, 150, obj_cannon_1_destroyed},
                          {obj_cannon_2, 150, obj_cannon_2_destroyed},
                          {obj_water_cannon, 150, obj_water_cannon_destroyed},
                          {obj_front_cannon, 150, obj_front_cannon_destroyed},
                          {obj_side_cannon, 150, -1},
                          {obj_organism, 100, -1},
                          {obj_organism_2, 100, -1}};
    std::vector<int32_t> ids;
    for (size_t i = 0; i < std::size(kinds); ++i)
        ids.push_back(
            Place(kinds[i].object, 200 + static_cast<double>(i % 5) * 60, 60 + static_cast<double>(i / 5) * 120));
    game.KeyDown(kCk33GndBombKey);
    game.Step();
    game.KeyUp(kCk33GndBombKey);
    ASSERT_EQ(Number(obj_bomb_nucleo), 1);
    const double score = Global("score");
    int32_t sounds = 0;
    for (int32_t i = 0; i < 200; ++i) sounds += SoundsDuring([&] { game.Step(); });
    EXPECT_EQ(Number(obj_bomb_nucleo), 0);
    double paid = 0;
    int32_t deaths = 0;
    int32_t wrecks = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (Exists(ids[i])) continue;
        paid += kinds[i].score;
        ++deaths;
        wrecks += kinds[i].wreck >= 0;
    }
    EXPECT_GT(deaths, 0);
    EXPECT_EQ(Global("score") - score, paid);
    int32_t wreckCount = Number(obj_cannon_1_destroyed) + Number(obj_cannon_2_destroyed) +
                         Number(obj_water_cannon_destroyed) + Number(obj_front_cannon_destroyed) +
                         Number(obj_tank_destroyed);
    EXPECT_EQ(wreckCount, wrecks);
    EXPECT_EQ(Number(obj_tank_gun), 2 - static_cast<int32_t>(!Exists(ids[0])) - static_cast<int32_t>(!Exists(ids[1])));
    // Each death plays its one death sound; the particles' hits are silent.
    EXPECT_EQ(sounds, deaths);
}

// Drawn one over the other at one point, the upper one shows: the front
// cannon (depth 380) over its platform (layer "enemiesunder", 450) and over a
// front cannon's wreck (depth 400), that wreck over the platform and over a
// cannon's wreck on "enemiesunder", a tank's wreck (on "enemies") over a
// front cannon, and the turret (on "enemiesover") over a tank's wreck.
TEST_F(Ck33GndPlayDrawn, PlatformCannonsAndWrecksDrawInDepthOrder)
{
    enum Piece { Platform, FrontWreck, CannonWreck, FrontCannon, TankWreck, Turret, PieceCount };
    game.SetGlobal("pause", 1);
    const auto make = [&](int32_t piece) -> int32_t {
        using testval::Num;
        switch (piece) {
        case Platform: return Place(obj_platform_1, kCk33GndX - 120, kCk33GndY - 80, "enemiesunder");
        case FrontWreck:
            return static_cast<int32_t>(GameHarness_Real(
                "instance_create_depth", {Num(kCk33GndX), Num(kCk33GndY), Num(400), Num(obj_front_cannon_destroyed)}));
        case CannonWreck: return Place(obj_cannon_1_destroyed, kCk33GndX, kCk33GndY, "enemiesunder");
        case FrontCannon: return Place(obj_front_cannon, kCk33GndX, kCk33GndY);
        case TankWreck: return Place(obj_tank_destroyed, kCk33GndX, kCk33GndY);
        default: return Place(obj_tank_gun, kCk33GndX, kCk33GndY, "enemiesover");
        }
    };
    game.Step();
    std::vector<std::vector<uint32_t>> alone;
    for (int32_t piece = 0; piece < PieceCount; ++piece) {
        const int32_t id = make(piece);
        game.Step();
        alone.push_back(Square());
        Remove(id);
    }
    const std::pair<int32_t, int32_t> lowerUpper[] = {{Platform, FrontCannon},  {FrontWreck, FrontCannon},
                                                      {Platform, FrontWreck},   {CannonWreck, FrontWreck},
                                                      {FrontCannon, TankWreck}, {TankWreck, Turret}};
    for (const auto& [lower, upper] : lowerUpper) {
        for (const bool upperFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "lower " << lower << " upper " << upper << " upper first " << upperFirst);
            // Both orders of creation: the depths decide, not the order.
            const int32_t a = make(upperFirst ? upper : lower);
            const int32_t b = make(upperFirst ? lower : upper);
            game.Step();
            const std::vector<uint32_t> both = Square();
            int32_t differ = 0;
            int32_t asUpper = 0;
            const auto& low = alone[static_cast<size_t>(lower)];
            const auto& up = alone[static_cast<size_t>(upper)];
            for (size_t i = 0; i < both.size(); ++i) {
                if (low[i] == up[i]) continue;
                ++differ;
                asUpper += both[i] == up[i];
            }
            EXPECT_GT(differ, 30);
            EXPECT_GE(asUpper, differ - 4);
            Remove(a);
            Remove(b);
        }
    }
}

// A long mix of every ground kind placed anywhere in and around the view,
// shots and bomb particles, pauses, ranks, levels, invincibility, shields, a
// ship lost and replaced or returning, and a view that moves: no script error.
TEST_F(Ck33GndPlay, RandomMixRunsWithoutAScriptError)
{
    std::mt19937 rng(33);
    const auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    const int32_t kinds[] = {obj_tank,         obj_tank_2,     obj_cannon_1,    obj_cannon_2, obj_water_cannon,
                             obj_front_cannon, obj_platform_1, obj_wall,        obj_wall_2,   obj_asteroid,
                             obj_organism,     obj_organism_2, obj_side_cannon, obj_side_arm};
    int32_t ship = StillShip(320, 300);
    for (int32_t step = 0; step < 3000; ++step) {
        game.SetGlobal("lives", 50);
        const int32_t r = pick(100);
        const double x = 150 + pick(340);
        const double y = pick(400) - 20;
        if (r < 6) {
            const int32_t k = kinds[pick(static_cast<int32_t>(std::size(kinds)))];
            const int32_t id = Place(k, x, y, k == obj_platform_1 ? "enemiesunder" : "enemies");
            if ((k == obj_wall || k == obj_wall_2) && pick(2)) Set(id, "side_off", 1);
            if ((k == obj_side_arm || k == obj_side_cannon) && pick(2)) Set(id, "image_xscale", -1);
        } else if (r < 10) {
            Set(Place(obj_bullet_1, x, y, "battlefield"), "cur_speed", 0);
        } else if (r < 12) {
            Place(obj_bomb_particle, x, y);
        } else if (r < 13) {
            game.SetGlobal("pause", game.GlobalReal("pause") > 0.5 ? 0 : 1);
        } else if (r < 14) {
            game.SetGlobal("player_rank", pick(20));
        } else if (r < 15) {
            if (Exists(ship)) Remove(ship);
            ship = pick(2) ? StillShip(x, y) : ReturningShip(320, 380, pick(2));
        } else if (r < 16) {
            Place(obj_player_shield, x, y, "battlefield");
        } else if (r < 17) {
            game.SetGlobal("invincible", pick(2));
        } else if (r < 18) {
            game.SetGlobal("level", 1 + pick(7));
        } else if (r < 19) {
            game.SetGlobal("y_camera_begin", pick(100) - 50);
            game.SetGlobal("y_camera_end", game.GlobalReal("y_camera_begin") + 360);
        }
        game.Step();
        ASSERT_EQ(game.ErrorLines(), "") << "step " << step;
        ASSERT_EQ(game.RoomName(), "room_test_stage") << "step " << step;
        // A lost ship leaves without its Destroy, which would restart the stage.
        if (Exists(ship) && (Get(ship, "is_alive") < 0.5 || Get(ship, "is_dying") > 0.5)) {
            Remove(ship);
            ship = StillShip(150 + pick(340), pick(360));
        }
    }
}
