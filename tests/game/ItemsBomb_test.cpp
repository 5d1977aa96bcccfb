// The screen bomb and the force field in the test room: the waves of the
// launch script call by call, the end of a bomb, the pause, the core's
// flashes, shot clearing and last frame, every particle hit as a table, and
// the force field's hits and end.
#include <cmath>
#include <set>
#include <string>

#include "ItemsTest.h"
#include "items/Game_Items.h"
#include "link/Game_Functions.h"
#include "link/Game_Link.h"

namespace {

constexpr int32_t kBombVkBomb = 88;  // "X"

class ItemsBomb : public ItemsScene {
protected:
    std::set<int32_t> seen;  // every particle seen after a step

    // A ship in control at once, its entry flight skipped.
    void ShipInControl()
    {
        Ship(320, 300);
        Set(ship, "is_appearing", 0);
        Set(ship, "respawn_time", 300);
    }
    void PressBomb()
    {
        game.KeyDown(kBombVkBomb);
        game.Step();
        game.KeyUp(kBombVkBomb);
        Note();
    }
    // The particles new since the last look.
    std::vector<int32_t> Note()
    {
        std::vector<int32_t> fresh;
        for (int32_t id : game.Instances("obj_bomb_particle"))
            if (seen.insert(id).second) fresh.push_back(id);
        return fresh;
    }
    // An enemy shot as its firer leaves it: here, standing still.
    int32_t EnemyShot(int32_t object, double x, double y)
    {
        const int32_t id = Make(object, x, y, "enemies");
        Set(id, "cur_speed", 0);
        return id;
    }
    // Steps one call at a time; the calls that sent a wave.
    std::vector<int32_t> WaveCalls(int32_t from, int32_t to)
    {
        std::vector<int32_t> waves;
        for (int32_t call = from; call <= to; ++call) {
            game.Step();
            const size_t made = Note().size();
            if (made == 0) continue;
            EXPECT_EQ(made, 4u) << call;
            waves.push_back(call);
        }
        return waves;
    }
};

TEST(ItemsLink, EveryFunctionClaimsItsOwnRow)
{
    std::vector<GameFunction> functions;
    GameItems_AddFunctions(functions);
    std::set<std::string> rows;
    for (int32_t i = 0; i < Game_LinkRowCount(); ++i) rows.insert(Game_LinkRowName(i));
    std::set<std::string> names;
    for (const GameFunction& f : functions) {
        EXPECT_TRUE(rows.count(f.name)) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_NE(f.fn, nullptr) << f.name;
    }
    // Every collision row of the three weapons is claimed.
    for (const char* weapon : {"obj_bullet_5", "obj_bullet_6", "obj_bomb_particle"}) {
        const std::string prefix = std::string("txs_Object_") + weapon + "_Collision_";
        for (const std::string& row : rows)
            if (row.rfind(prefix, 0) == 0) {
                EXPECT_TRUE(names.count(row)) << row;
            }
    }
    // 34 events and the script, and 49 + 61 + 28 hits.
    EXPECT_EQ(functions.size(), 35u + 49u + 61u + 28u);
}

// One bomb, call by call: wave n on call 15 (n - 1) + 1, the end on call 136.
TEST_F(ItemsBomb, TenWavesThenTheEnd)
{
    // The view 40 pixels down the room: the core and the edges follow it.
    game.SetGlobal("y_camera_begin", 40);
    game.SetGlobal("y_camera_end", 400);
    ShipInControl();
    game.SetGlobal("bombs", 3);
    PressBomb();
    EXPECT_EQ(Global("bombs"), 2);
    EXPECT_EQ(Get(ship, "is_bombing"), 1);
    ASSERT_EQ(Count(obj_bomb_nucleo), 1);
    const int32_t core = game.Instances("obj_bomb_nucleo")[0];
    EXPECT_EQ(Get(core, "x"), 320);
    EXPECT_EQ(Get(core, "y"), 220);
    EXPECT_EQ(Get(ship, "bomb_count"), 1);
    EXPECT_EQ(Get(ship, "bomb_new"), 14);

    // Call 1: one particle on each edge, in the order top, bottom, left, right.
    std::vector<int32_t> first(seen.begin(), seen.end());
    ASSERT_EQ(first.size(), 4u);
    const double edges[4][2] = {{-1, 40}, {-1, 400}, {185, -1}, {455, -1}};  // fixed x or y, -1: drawn
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t p = first[i];
        const double x = Get(p, "xstart");
        const double y = Get(p, "ystart");
        if (edges[i][0] >= 0) EXPECT_EQ(x, edges[i][0]) << i;
        else EXPECT_TRUE(x >= 185 && x <= 455 && x == std::floor(x)) << x;
        if (edges[i][1] >= 0) EXPECT_EQ(y, edges[i][1]) << i;
        else EXPECT_TRUE(y >= 40 && y <= 400 && y == std::floor(y)) << y;
        const double speed = Get(p, "speed");
        EXPECT_TRUE(speed >= 2.5 && speed < 6) << speed;
        EXPECT_EQ(Get(p, "cur_speed"), speed);
        EXPECT_EQ(Get(p, "depth"), -10);
        const double aim = std::atan2(y - 220, 320 - x) * 180 / M_PI;
        EXPECT_NEAR(std::remainder(Get(p, "direction") - aim, 360), 0, 1e-3) << i;
    }

    EXPECT_EQ(WaveCalls(2, 135), (std::vector<int32_t>{16, 31, 46, 61, 76, 91, 106, 121}));
    EXPECT_EQ(seen.size(), 36u);
    EXPECT_EQ(Get(ship, "bomb_count"), 9);
    EXPECT_EQ(Count(obj_bomb_nucleo), 1);

    // Call 136: the tenth wave, made and removed in the same call before the screen flash.
    const int32_t probe = Make(obj_player_shadow, 0, 0);
    GameHarness_Real("instance_destroy", {testval::Num(probe), testval::Num(0)});
    game.Step();
    EXPECT_EQ(Get(ship, "is_bombing"), 0);
    EXPECT_EQ(Get(ship, "bomb_count"), 0);
    EXPECT_EQ(Get(ship, "bomb_new"), 0);
    EXPECT_EQ(Count(obj_bomb_particle), 0);
    EXPECT_EQ(Count(obj_bomb_nucleo), 0);
    ASSERT_EQ(Count(obj_flash_screen), 1);
    const int32_t flash = game.Instances("obj_flash_screen")[0];
    EXPECT_EQ(flash - probe, 5);
    EXPECT_EQ(Get(flash, "x"), Get(ship, "x"));
    EXPECT_EQ(Get(flash, "y"), Get(ship, "y"));
    EXPECT_EQ(Global("bombs"), 2);
}

// A playfield one column wide: every particle of a wave starts on it.
TEST_F(ItemsBomb, OneColumnPlayfield)
{
    game.SetGlobal("x_camera_playfield_begin", 300);
    game.SetGlobal("x_camera_playfield_end", 300);
    ShipInControl();
    game.SetGlobal("bombs", 1);
    PressBomb();
    ASSERT_EQ(seen.size(), 4u);
    for (int32_t p : seen) EXPECT_EQ(Get(p, "xstart"), 300) << p;
}

// A ship lost before the tenth wave sends no more: the particles in flight
// reach the core and vanish, and the core stays, still clearing every sixth Step.
TEST_F(ItemsBomb, ALostShipLeavesTheCore)
{
    game.SetGlobal("lives", 0);  // no room change when the ship goes
    ShipInControl();
    game.SetGlobal("bombs", 1);
    PressBomb();
    Set(ship, "is_alive", 0);
    game.Step(100);
    // The ship goes once its death sound has played out (on the virtual clock).
    for (int32_t i = 0; i < 600 && Exists(ship); ++i) game.Step();
    EXPECT_FALSE(Exists(ship));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(Note().empty());
    EXPECT_EQ(Count(obj_bomb_particle), 0);
    ASSERT_EQ(Count(obj_bomb_nucleo), 1);
    const int32_t shot = EnemyShot(obj_bomb_2, 250, 60);
    game.Step(6);
    EXPECT_FALSE(Exists(shot));
}

// A pause holds the calls, the particles and the core; the timeline resumes where it stopped.
TEST_F(ItemsBomb, PauseShiftsTheTimeline)
{
    ShipInControl();
    game.SetGlobal("bombs", 1);
    PressBomb();
    EXPECT_TRUE(WaveCalls(2, 6).empty());
    const int32_t p = *seen.begin();
    const double speed = Get(p, "cur_speed");
    const int32_t core = game.Instances("obj_bomb_nucleo")[0];
    const double flashCount = Get(core, "flash_count");
    game.SetGlobal("pause", 1);
    game.Step();
    const double x = Get(p, "x");
    game.Step(19);
    EXPECT_EQ(Get(p, "x"), x);
    EXPECT_EQ(Get(p, "speed"), 0);
    EXPECT_EQ(Get(p, "image_speed"), 0);
    EXPECT_EQ(Get(core, "flash_count"), flashCount);
    EXPECT_EQ(Get(ship, "bomb_new"), 9);
    game.SetGlobal("pause", 0);
    EXPECT_EQ(WaveCalls(7, 16), (std::vector<int32_t>{16}));
    EXPECT_EQ(Get(p, "speed"), speed);
}

// Flash and shot clearing on the core's 6th, 12th ... Step; the last frame held.
TEST_F(ItemsBomb, CoreFlashesClearsShotsAndHoldsItsLastFrame)
{
    const int32_t core = Make(obj_bomb_nucleo, 320, 180);
    EXPECT_EQ(Get(core, "flash_color"), 16777215);
    game.SetGlobal("pause", 1);
    const int32_t before[] = {EnemyShot(obj_bomb_1, 250, 60), EnemyShot(obj_bomb_7, 260, 60)};
    game.Step(3);  // paused: the core counts nothing
    game.SetGlobal("pause", 0);
    game.Step(5);
    EXPECT_EQ(Get(core, "flash_alpha"), 0);
    for (int32_t shot : before) EXPECT_TRUE(Exists(shot));
    game.Step();
    for (int32_t shot : before) EXPECT_FALSE(Exists(shot));
    EXPECT_NEAR(Get(core, "flash_alpha"), 0.95, 1e-9);
    game.Step(5);
    EXPECT_NEAR(Get(core, "flash_alpha"), 0.70, 1e-9);
    const int32_t later = EnemyShot(obj_bomb_3, 250, 60);
    game.Step();
    EXPECT_FALSE(Exists(later));
    EXPECT_NEAR(Get(core, "flash_alpha"), 0.95, 1e-9);
    // 12 frames at a quarter frame a step: held on the last quarter.
    game.Step(40);
    EXPECT_EQ(Get(core, "image_speed"), 0);
    EXPECT_DOUBLE_EQ(Get(core, "image_index"), 11.75);
    game.Step(10);
    EXPECT_DOUBLE_EQ(Get(core, "image_index"), 11.75);
}

// The force field ends in its step after its 20th hit (or several at once),
// or once a toucher broke it; it never moves by itself.
TEST_F(ItemsBomb, ForceFieldHitsAndEnd)
{
    struct ShieldCase {
        double hits;
        bool broken;
        bool ends;
    };
    const ShieldCase cases[] = {{19, false, false}, {20, false, true}, {23, false, true}, {0, true, true}};
    for (const ShieldCase& s : cases) {
        const int32_t shield = Make(obj_player_shield, 300, 200);
        EXPECT_EQ(Get(shield, "hit_count"), 0);
        EXPECT_EQ(Get(shield, "is_alive"), 1);
        Set(shield, "hit_count", s.hits);
        if (s.broken) Set(shield, "is_alive", 0);
        EXPECT_EQ(StepSounds(), s.ends ? 1 : 0) << s.hits;
        EXPECT_EQ(Exists(shield), !s.ends) << s.hits;
        if (!s.ends) {
            game.Step(3);
            EXPECT_EQ(Get(shield, "x"), 300);
            EXPECT_EQ(Get(shield, "y"), 200);
        }
        DestroyAll(obj_player_shield);
        GameHarness_Real("audio_stop_all", {});
    }
}

class ItemsParticleHits : public ItemsHitScene {};

struct ItemsParticleRow {
    int32_t target;
    ItemsHitWant want;
    const char* counter;  // a stage boss's global counter, else the target's hit_count
    double amount;
};

const ItemsParticleRow kItemsParticleRows[] = {
    {obj_bomb_nucleo, ItemsHitWant::Vanish, nullptr, 0},
    {obj_boss_1, ItemsHitWant::FlashHit, "hit_count_boss_1", 1},
    {obj_boss_2, ItemsHitWant::FlashHit, "hit_count_boss_2", 1},
    {obj_boss_3, ItemsHitWant::FlashHit, "hit_count_boss_3", 1},
    {obj_boss_4, ItemsHitWant::FlashHit, "hit_count_boss_4", 1},
    {obj_boss_5, ItemsHitWant::FlashHit, "hit_count_boss_5", 1},
    {obj_boss_6, ItemsHitWant::FlashHit, "hit_count_boss_6", 1},
    {obj_boss_7, ItemsHitWant::FlashHit, "hit_count_boss_7", 5},
    {obj_boss_7_canon, ItemsHitWant::FlashHit, nullptr, 1},
    {obj_asteroid, ItemsHitWant::FlashHit, nullptr, 1},
    {obj_boss_7_fly, ItemsHitWant::Hit, nullptr, 1},
    {obj_mini_boss_1, ItemsHitWant::Hit, nullptr, 1},
    {obj_mini_boss_2, ItemsHitWant::Hit, nullptr, 1},
    {obj_enemy_7, ItemsHitWant::Hit, nullptr, 1},
    {obj_enemy_18, ItemsHitWant::Hit, nullptr, 1},
    {obj_enemy_19, ItemsHitWant::Hit, nullptr, 1},
    {obj_enemy_24, ItemsHitWant::Hit, nullptr, 1},
    {obj_tank, ItemsHitWant::Hit, nullptr, 1},
    {obj_tank_2, ItemsHitWant::Hit, nullptr, 1},
    {obj_cannon_1, ItemsHitWant::Hit, nullptr, 1},
    {obj_cannon_2, ItemsHitWant::Hit, nullptr, 1},
    {obj_side_cannon, ItemsHitWant::Hit, nullptr, 1},
    {obj_front_cannon, ItemsHitWant::Hit, nullptr, 1},
    {obj_water_cannon, ItemsHitWant::Hit, nullptr, 1},
    {obj_organism, ItemsHitWant::Hit, nullptr, 1},
    {obj_organism_2, ItemsHitWant::Hit, nullptr, 1},
    {obj_power_up_bomb, ItemsHitWant::Hit, nullptr, 1},
    {obj_power_up, ItemsHitWant::Kill, nullptr, 0},
    {obj_enemy_1, ItemsHitWant::Nothing, nullptr, 0},  // no row: untouched
};

// Two steps of contact while paused, a boss dying and the view scrolling:
// the particle tests none of these.
TEST_F(ItemsParticleHits, EveryRow)
{
    game.SetGlobal("boss_is_dying", 1);
    game.SetGlobal("view_speed", 0.4);
    for (const ItemsParticleRow& row : kItemsParticleRows) {
        const ItemsHitResult hit = HitFor(obj_bomb_particle, row.target, row.counter, 2);
        Expect(hit, row.want, row.amount, 2, "target " + std::to_string(row.target));
    }
}

// Boss 7 takes nothing while a canon stands, nor a target while it grows.
TEST_F(ItemsParticleHits, Guards)
{
    const ItemsHitResult boss = HitFor(obj_bomb_particle, obj_boss_7, "hit_count_boss_7", 2, [&](int32_t) { Canon(); });
    Expect(boss, ItemsHitWant::Nothing, 0, 2, "boss 7 with a canon");
    for (int32_t grower : {obj_mini_boss_1, obj_enemy_19}) {
        const ItemsHitResult hit =
            HitFor(obj_bomb_particle, grower, nullptr, 2, [&](int32_t t) { Set(t, "image_xscale", 0.5); });
        Expect(hit, ItemsHitWant::Nothing, 0, 2, "growing " + std::to_string(grower));
    }
}

}  // namespace
