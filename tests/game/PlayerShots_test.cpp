// The main shots in the test room: the power level by coins, the way out at
// the top and sides, the pause, and every shot hit as a table: kill, damage by
// target and level, flash, score, the pass-through guards, the hit sound, the
// spark at depth -20 and the shot gone.
#include <cmath>
#include <set>
#include <string>

#include "PlayerTest.h"
#include "link/Game_Functions.h"
#include "link/Game_Link.h"
#include "player/Game_Player.h"

namespace {

using testval::Num;
using testval::Str;

// Targets and shots are made at this same point, so they already overlap when the first step runs
// its collisions. The spark checks in HitOnce expect this position too.
constexpr double kShotX = 320;
constexpr double kShotY = 180;

// Fixture for tests that place a shot by hand. Pause stays on unless a test sets it to 0, so a
// shot laid over a target keeps overlapping it for as many steps as the test needs.
class PlayerShots : public PlayerScene {
protected:
    void SetUp() override
    {
        PlayerScene::SetUp();
        // Everything holds still; collisions still run.
        game.SetGlobal("pause", 1);
    }

    // Makes a target that is ready to be hit. The counters are set to known values after Create
    // has run, so whatever a test reads later is the effect of the shot alone.
    int32_t Target(int32_t object)
    {
        const int32_t id = CreateOn("enemies", object, kShotX, kShotY);
        Set(id, "hit_count", 0);
        Set(id, "is_alive", 1);
        Set(id, "flash_alpha", 0);
        // A flying enemy marked dead dies in the same step's End Step: as one
        // that has left, so that its death pays nothing and only the shot counts.
        Set(id, "is_out", 1);
        // With spr_water_cannon the shot passes through, as the water cannon case in
        // PassThroughsUntilTheGuardHolds shows, so the firing sprite is needed for a hit to count.
        if (object == obj_water_cannon) Set(id, "sprite_index", spr_water_cannon_fire);
        // obj_enemy_19 grows in from scale 0: full size, as once it has grown.
        if (object == obj_enemy_19) {
            Set(id, "image_xscale", 1);
            Set(id, "image_yscale", 1);
        }
        // The last boss makes its two cannons in its Create; while one stands it takes no shot.
        if (object == obj_boss_7) GameHarness_Real("instance_destroy", {Num(obj_boss_7_canon), Num(0)});
        return id;
    }
    // A shot over the target; sprite < 0 keeps the one its Create chose.
    int32_t Shot(int32_t object, double sprite = -1)
    {
        // Any object other than obj_bullet_1 and obj_bullet_2 falls through to obj_bullet_4, so a
        // new kind of shot needs its own branch here.
        const int32_t id = game.Create(object == obj_bullet_1   ? "obj_bullet_1"
                                       : object == obj_bullet_2 ? "obj_bullet_2"
                                                                : "obj_bullet_4",
                                       kShotX, kShotY, -10);
        // This must follow Create, which picks a sprite from bullet_coins. Setting it afterwards
        // lets a test choose a level without touching the coins.
        if (sprite >= 0) Set(id, "sprite_index", sprite);
        return id;
    }
    // Removes what an earlier hit left behind. A remaining spark would be counted again, a
    // remaining shot could hit the next target, and a hit sound still playing would make
    // Playing(snd_hit) true for a silent hit.
    void Clear()
    {
        for (int32_t object : {obj_explosion_small, obj_bullet_1, obj_bullet_2, obj_bullet_4}) DestroyAll(object);
        GameHarness_Real("audio_stop_all", {});
    }
};

// What one hit did.
struct ShotHit {
    // Read from the target's hit_count, or from the named global when the row has a counter. It is
    // 0 when there is no counter and the target no longer exists.
    double damage = 0;
    double score = 0;
    double flash = 0;
    // True when the target has gone or is still there with is_alive false.
    bool killed = false;
    bool shotGone = false;
    int32_t sounds = 0;  // started in the step
    bool hitSound = false;
    int32_t sparks = 0;
};

struct ShotCase {
    int32_t shot;
    double sprite;  // obj_bullet_1's level sprite, else -1
};

// Adds the single measured hit on which the table tests are built. Tests that need several steps
// or several shots on one target call Target and Shot directly instead.
class PlayerShotHits : public PlayerShots {
protected:
    // One shot over one target for one step.
    ShotHit HitOnce(int32_t target, const ShotCase& shot, const char* counter)
    {
        Clear();
        const int32_t t = Target(target);
        // The counter is a global and outlives the target, so without this reset the second shot
        // at a boss would read the sum of both hits.
        if (counter) game.SetGlobal(counter, 0);
        // The score is never reset between cases, so only its change over the step is meaningful.
        const double score = Global("score");
        const int32_t s = Shot(shot.shot, shot.sprite);
        ShotHit hit;
        // Taken after the target and shot exist, so a sound started while making them is not
        // counted as part of the hit.
        const double mark = VoiceMark();
        game.Step();
        // Two marks with no sound between them already differ by 1, as
        // PassThroughsUntilTheGuardHolds expects. That 1 is taken off here, so a difference of 2
        // means one sound started.
        hit.sounds = static_cast<int32_t>(VoiceMark() - mark) - 1;
        hit.hitSound = Playing(snd_hit);
        const bool alive = Exists(t);
        hit.damage = counter ? Global(counter) : (alive ? Get(t, "hit_count") : 0);
        hit.score = Global("score") - score;
        hit.flash = Get(t, "flash_alpha");
        // The order matters: is_alive is read only when the instance still exists.
        hit.killed = !alive || Get(t, "is_alive") < 0.5;
        hit.shotGone = !Exists(s);
        const std::vector<int32_t> sparks = game.Instances("obj_explosion_small");
        hit.sparks = static_cast<int32_t>(sparks.size());
        for (int32_t id : sparks) {
            EXPECT_EQ(Get(id, "depth"), -20);
            EXPECT_FLOAT_EQ(Get(id, "x"), kShotX);
            EXPECT_FLOAT_EQ(Get(id, "y"), kShotY);
        }
        // The second argument 0 skips the target's Destroy event, so clearing up sets off no
        // effects of its own. Were the target left standing, the next shot would meet two targets
        // at the same point.
        GameHarness_Real("instance_destroy", {Num(t), Num(0)});
        return hit;
    }
};

// The order is part of the contract. DamageRow::amount uses the same index, the score lookup
// relies on the four levels coming first, and tests pick entries 0, 3, 4 and 5 by number.
const ShotCase kShotCases[] = {
    {obj_bullet_1, spr_bullet_1_lv1},
    {obj_bullet_1, spr_bullet_1_lv2},
    {obj_bullet_1, spr_bullet_1_lv3},
    {obj_bullet_1, spr_bullet_1_lv4},
    {obj_bullet_2, -1},
    {obj_bullet_4, -1},
};

// Per target: the amount by case (levels 1-4, obj_bullet_2, obj_bullet_4),
// the score by shot kind (obj_bullet_1, obj_bullet_2, obj_bullet_4), the
// flash, and the global counter of a stage boss.
struct DamageRow {
    int32_t target;
    // Indexed like kShotCases. For obj_enemy_7, entry 3 (level 4) is 5 and entry 4 (obj_bullet_2)
    // is 7, while most other rows have these two the other way round.
    double amount[6];
    // The four levels of obj_bullet_1 share entry 0, so this index differs from the one for
    // amount.
    double score[3];
    bool flash;
    // Null when the damage is kept in the target's own hit_count. obj_boss_7_canon flashes like a
    // boss yet has no counter, so flash and counter must be set independently.
    const char* counter;
};

// These 27 targets, the 22 in kKillTargets and the 3 in WallsOnlyStopTheShot make up the 52
// collisions that each shot has in the link table. A target added to the game needs a place in one
// of the three lists.
const DamageRow kDamageRows[] = {
    {obj_enemy_7, {1, 2, 4, 5, 7, 0.5}, {10, 10, 0}, false, nullptr},
    {obj_enemy_23, {1, 2, 4, 5, 7, 0.5}, {10, 10, 0}, false, nullptr},
    {obj_enemy_18, {1, 2, 4, 7, 5, 0.2}, {10, 10, 0}, false, nullptr},
    {obj_enemy_24, {1, 2, 4, 7, 5, 0.2}, {10, 10, 2}, false, nullptr},
    {obj_power_up_bomb, {1, 2, 4, 7, 5, 0.2}, {10, 10, 2}, false, nullptr},
    {obj_enemy_19, {1, 2, 4, 7, 5, 0.2}, {10, 10, 0}, false, nullptr},
    {obj_cannon_1, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
    {obj_tank, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
    {obj_tank_2, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
    {obj_water_cannon, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
    {obj_cannon_2, {1, 2, 4, 7, 5, 0.2}, {10, 10, 2}, false, nullptr},
    {obj_front_cannon, {1, 2, 4, 7, 5, 0.2}, {10, 10, 2}, false, nullptr},
    {obj_side_cannon, {1, 2, 4, 7, 5, 0.2}, {10, 10, 0}, false, nullptr},
    {obj_asteroid, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, nullptr},
    {obj_organism, {2, 4, 6, 8, 5, 0.5}, {0, 0, 0}, false, nullptr},
    {obj_organism_2, {2, 4, 6, 8, 5, 0.5}, {0, 0, 0}, false, nullptr},
    {obj_boss_1, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_1"},
    {obj_boss_2, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_2"},
    {obj_boss_3, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_3"},
    {obj_boss_4, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_4"},
    {obj_boss_5, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_5"},
    {obj_boss_6, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, "hit_count_boss_6"},
    {obj_boss_7, {2, 4, 6, 8, 5, 0.5}, {10, 20, 2}, true, "hit_count_boss_7"},
    {obj_boss_7_canon, {1, 2, 4, 7, 5, 0.5}, {10, 10, 2}, true, nullptr},
    {obj_boss_7_fly, {1, 2, 4, 7, 5, 0.5}, {10, 10, 0}, false, nullptr},
    {obj_mini_boss_1, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
    {obj_mini_boss_2, {1, 2, 4, 7, 5, 0.2}, {0, 0, 0}, false, nullptr},
};

// Targets that die from one hit of any shot tested, with no damage, score, spark or hit sound, so
// they need no amounts.
const int32_t kKillTargets[] = {
    obj_enemy_1,  obj_enemy_2,   obj_enemy_3,  obj_enemy_4,  obj_enemy_5,  obj_enemy_6,  obj_enemy_8,  obj_enemy_9,
    obj_enemy_10, obj_enemy_10b, obj_enemy_11, obj_enemy_12, obj_enemy_13, obj_enemy_14, obj_enemy_15, obj_enemy_16,
    obj_enemy_17, obj_enemy_20,  obj_enemy_21, obj_enemy_22, obj_enemy_25, obj_power_up,
};

// Names the case in a failure message. The sprite number is included because the first four cases
// share one object and would otherwise read alike.
std::string ShotName(const ShotCase& c)
{
    if (c.shot == obj_bullet_1) return "obj_bullet_1 sprite " + std::to_string(static_cast<int32_t>(c.sprite));
    return c.shot == obj_bullet_2 ? "obj_bullet_2" : "obj_bullet_4";
}

// Each function binds to a row by name: a misspelt one would run nowhere.
TEST(PlayerLink, EveryFunctionClaimsItsOwnRow)
{
    std::vector<GameFunction> functions;
    GamePlayer_AddFunctions(functions);
    std::set<std::string> rows;
    for (int32_t i = 0; i < Game_LinkRowCount(); ++i) rows.insert(Game_LinkRowName(i));
    std::set<std::string> names;
    for (const GameFunction& f : functions) {
        // A name missing from the link table fails here, and insert returning false below catches
        // two functions that claim the same row.
        EXPECT_TRUE(rows.count(f.name)) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_NE(f.fn, nullptr) << f.name;
    }
    // The ship's 7 events, its explosion's 3, the shots' 4 and 3 x 52 hits.
    EXPECT_EQ(functions.size(), 170u);
    // Counts the table's rows rather than the functions, so it also notices a change in the table
    // itself. rfind with position 0 matches only at the start of the name.
    for (const char* shot : {"obj_bullet_1", "obj_bullet_2", "obj_bullet_4"}) {
        int32_t hits = 0;
        for (const std::string& row : rows)
            hits += row.rfind(std::string("txs_Object_") + shot + "_Collision_", 0) == 0 ? 1 : 0;
        EXPECT_EQ(hits, 52) << shot;
    }
}

TEST_F(PlayerShots, LevelByCoinsWhenCreated)
{
    // The values sit around the limits: 30 is still level 1 and 30.5 is level 2, so the limit
    // belongs to the lower level and coins are compared without rounding.
    const std::pair<double, int32_t> levels[] = {
        {0, spr_bullet_1_lv1},   {30, spr_bullet_1_lv1},  {30.5, spr_bullet_1_lv2}, {100, spr_bullet_1_lv2},
        {200, spr_bullet_1_lv3}, {250, spr_bullet_1_lv4}, {1000, spr_bullet_1_lv4}};
    for (const auto& [coins, sprite] : levels) {
        // Set before Shot, because the level is chosen in Create. Shot is called without a sprite
        // so that this choice is kept.
        game.SetGlobal("bullet_coins", coins);
        const int32_t id = Shot(obj_bullet_1);
        EXPECT_EQ(Get(id, "sprite_index"), sprite) << coins;
        // Fixed for the shot's life.
        game.SetGlobal("bullet_coins", 0);
        game.Step();
        EXPECT_EQ(Get(id, "sprite_index"), sprite) << coins;
        DestroyAll(obj_bullet_1);
    }
}

TEST_F(PlayerShots, LeaveAtTheTopAndObjBullet4AtTheSides)
{
    struct Case {
        int32_t shot;
        double x, y;
        bool gone;
    };
    // Pairs on both sides of each limit: y -16 leaves and -15.5 stays, x 193 leaves and 194 stays.
    // The last two rows show that obj_bullet_1 and obj_bullet_2 ignore the side limits.
    const Case cases[] = {
        {obj_bullet_1, 320, -16, true},    {obj_bullet_1, 320, -15.5, false}, {obj_bullet_2, 320, -16, true},
        {obj_bullet_2, 320, -15.5, false}, {obj_bullet_4, 320, -16, true},    {obj_bullet_4, 193, 100, true},
        {obj_bullet_4, 447, 100, true},    {obj_bullet_4, 194, 100, false},   {obj_bullet_1, 193, 100, false},
        {obj_bullet_2, 447, 100, false},
    };
    // Needed because a paused shot is held even beyond the top, as the next test shows.
    game.SetGlobal("pause", 0);
    for (const Case& c : cases) {
        const int32_t id = Shot(c.shot);
        Set(id, "x", c.x);
        Set(id, "y", c.y);
        // With no speed the shot is judged exactly where it was placed; otherwise the step could
        // carry it across a limit.
        Set(id, "cur_speed", 0);
        game.Step();
        EXPECT_EQ(!Exists(id), c.gone) << c.shot << " at " << c.x << "," << c.y;
        Clear();
    }
}

TEST_F(PlayerShots, PauseHoldsAShotUntilItsSpeedComesBack)
{
    const int32_t id = Shot(obj_bullet_1);
    Set(id, "direction", 90);
    Set(id, "speed", 6);
    Set(id, "cur_speed", 6);
    // Already past the top limit of -16, so only the pause keeps the shot in existence.
    Set(id, "y", -20);
    game.Step(5);
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Get(id, "speed"), 0);
    EXPECT_FLOAT_EQ(Get(id, "y"), -20);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(id));
    // In flight it moves by cur_speed each step.
    const int32_t moving = Shot(obj_bullet_2);
    Set(moving, "direction", 90);
    Set(moving, "cur_speed", 7);
    game.Step(2);
    // Direction 90 points up, where y falls: two steps of 7 take the shot from 180 to 166.
    EXPECT_FLOAT_EQ(Get(moving, "y"), kShotY - 14);
}

TEST_F(PlayerShotHits, KillRowsSetIsAliveFalseAndOnlyConsumeTheShot)
{
    for (int32_t target : kKillTargets) {
        // Level 4 and the two other kinds are enough here, as these targets have no amount that
        // varies by level.
        for (const ShotCase& shot : {kShotCases[3], kShotCases[4], kShotCases[5]}) {
            const ShotHit hit = HitOnce(target, shot, nullptr);
            const std::string where = std::to_string(target) + " by " + ShotName(shot);
            EXPECT_TRUE(hit.killed) << where;
            EXPECT_TRUE(hit.shotGone) << where;
            EXPECT_EQ(hit.score, 0) << where;
            EXPECT_EQ(hit.damage, 0) << where;
            EXPECT_EQ(hit.sparks, 0) << where;
            EXPECT_FALSE(hit.hitSound) << where;
        }
    }
}

TEST_F(PlayerShotHits, DamageRowsByTargetAndLevel)
{
    for (const DamageRow& row : kDamageRows) {
        for (size_t i = 0; i < std::size(kShotCases); ++i) {
            const ShotHit hit = HitOnce(row.target, kShotCases[i], row.counter);
            const std::string where = std::to_string(row.target) + " by " + ShotName(kShotCases[i]);
            EXPECT_DOUBLE_EQ(hit.damage, row.amount[i]) << where;
            // Maps the case to the kind of shot: cases 0 to 3 use entry 0, case 4 entry 1 and case
            // 5 entry 2. For obj_boss_7 that gives 10, 20 and 2.
            EXPECT_EQ(hit.score, row.score[i < 4 ? 0 : i - 3]) << where;
            EXPECT_EQ(hit.flash, row.flash ? 1 : 0) << where;
            // Even the largest amount in the table, 8, must leave a fresh target alive.
            EXPECT_FALSE(hit.killed) << where;
            EXPECT_TRUE(hit.shotGone) << where;
            EXPECT_EQ(hit.sparks, 1) << where;
            EXPECT_EQ(hit.sounds, 1) << where;
        }
    }
}

TEST_F(PlayerShotHits, WallsOnlyStopTheShot)
{
    // These take no damage and pay nothing, but unlike the kill targets they still give a spark
    // and one sound.
    for (int32_t target : {obj_wall, obj_wall_2, obj_side_arm}) {
        for (const ShotCase& shot : {kShotCases[0], kShotCases[4], kShotCases[5]}) {
            const ShotHit hit = HitOnce(target, shot, nullptr);
            EXPECT_TRUE(hit.shotGone) << target;
            EXPECT_EQ(hit.sparks, 1) << target;
            EXPECT_EQ(hit.sounds, 1) << target;
            EXPECT_EQ(hit.damage, 0) << target;
            EXPECT_EQ(hit.score, 0) << target;
            EXPECT_FALSE(hit.killed) << target;
        }
    }
}

// A sprite that is no power level adds nothing, yet the rest of the hit runs.
TEST_F(PlayerShotHits, AShotOfNoLevelStillScoresFlashesAndGoes)
{
    // obj_bullet_1 wearing the sprite of another shot, which matches none of the four levels.
    const ShotCase odd{obj_bullet_1, spr_bullet_2};
    for (int32_t target : {obj_enemy_7, obj_cannon_2, obj_boss_1}) {
        const ShotHit hit = HitOnce(target, odd, target == obj_boss_1 ? "hit_count_boss_1" : nullptr);
        EXPECT_EQ(hit.damage, 0) << target;
        EXPECT_EQ(hit.score, 10) << target;
        EXPECT_EQ(hit.flash, target == obj_boss_1 ? 1 : 0) << target;
        EXPECT_TRUE(hit.shotGone) << target;
        EXPECT_EQ(hit.sparks, 1) << target;
    }
}

TEST_F(PlayerShotHits, ObjBullet4SumsAsReals)
{
    // One tank takes all 50 shots, so its hit_count adds up. HitOnce would start from a fresh
    // target each time.
    const int32_t tank = Target(obj_tank);
    for (int32_t i = 0; i < 5; ++i) {
        Shot(obj_bullet_4);
        game.Step();
    }
    EXPECT_EQ(Get(tank, "hit_count"), 1.0);
    for (int32_t i = 0; i < 45; ++i) {
        Shot(obj_bullet_4);
        game.Step();
    }
    // The exact comparison is intended. Fifty additions of 0.2 in double precision end just below
    // 10, so a total kept in float, rounded, or worked out as count times 0.2 would differ.
    EXPECT_EQ(Get(tank, "hit_count"), 9.999999999999996);
    EXPECT_EQ(game.Count("obj_bullet_4"), 0);
}

// A guard that fails lets the shot fly on untouched; the hit lands on the
// first step the guard holds while they still overlap.
TEST_F(PlayerShotHits, PassThroughsUntilTheGuardHolds)
{
    struct Case {
        const char* what;
        int32_t target;
        const char* variable;  // on the target, else a global
        const char* global;
        // The guard's value while the shot must pass, then the value that lets it hit. The
        // view_speed rows show a small tolerance: 0.0001 still blocks, while 0.000001 counts as
        // standing still.
        double blocked, open;
        const char* counter;
    };
    const Case cases[] = {
        {"asteroid while scrolling", obj_asteroid, nullptr, "view_speed", 0.4, 0.000001, nullptr},
        {"asteroid at 0.0001", obj_asteroid, nullptr, "view_speed", 0.0001, 0, nullptr},
        {"asteroid while a boss dies", obj_asteroid, nullptr, "boss_is_dying", 1, 0, nullptr},
        {"boss 1 while scrolling", obj_boss_1, nullptr, "view_speed", 0.4, 0, "hit_count_boss_1"},
        {"boss 4 at 0.000001", obj_boss_4, nullptr, "view_speed", 0.0001, 0.000001, "hit_count_boss_4"},
        {"boss 3 dying", obj_boss_3, nullptr, "boss_is_dying", 1, 0, "hit_count_boss_3"},
        {"boss 7 canon dying", obj_boss_7_canon, nullptr, "boss_is_dying", 1, 0, nullptr},
        {"growing mid-boss", obj_mini_boss_1, "image_xscale", nullptr, 0.8, 1, nullptr},
        {"growing enemy 19", obj_enemy_19, "image_xscale", nullptr, 0.8, 1, nullptr},
        {"fading enemy 5", obj_enemy_5, "image_alpha", nullptr, 0.5, 1, nullptr},
        {"water cannon's intro", obj_water_cannon, "sprite_index", nullptr, spr_water_cannon, spr_water_cannon_fire,
         nullptr},
    };
    for (const Case& c : cases) {
        Clear();
        const int32_t t = Target(c.target);
        if (c.counter) game.SetGlobal(c.counter, 0);
        // This comes after Target, which sets the scale of obj_enemy_19 and the sprite of the
        // water cannon to their open values and would undo the blocked one.
        if (c.variable) Set(t, c.variable, c.blocked);
        else game.SetGlobal(c.global, c.blocked);
        const double score = Global("score");
        const int32_t s = Shot(obj_bullet_2);
        const double mark = VoiceMark();
        game.Step(2);
        // A difference of 1 comes from the marks themselves, so it means that no sound started in
        // the two steps.
        EXPECT_EQ(VoiceMark() - mark, 1) << c.what;
        EXPECT_TRUE(Exists(s)) << c.what;
        EXPECT_EQ(game.Count("obj_explosion_small"), 0) << c.what;
        EXPECT_EQ(Global("score"), score) << c.what;
        EXPECT_EQ(Get(t, "is_alive"), 1) << c.what;
        const double before = c.counter ? Global(c.counter) : Get(t, "hit_count");
        EXPECT_EQ(before, 0) << c.what;
        // Only the guard changes. The same shot has stayed over the same target, so the hit in the
        // next step can come from nothing else.
        if (c.variable) Set(t, c.variable, c.open);
        else game.SetGlobal(c.global, c.open);
        game.Step();
        EXPECT_FALSE(Exists(s)) << c.what;
        // obj_enemy_5 is a kill target and has no damage to read; its is_alive drops to 0 instead.
        // The other targets here all take 5 from obj_bullet_2.
        const bool killed = c.target == obj_enemy_5;
        if (killed) EXPECT_EQ(Get(t, "is_alive"), 0) << c.what;
        else EXPECT_EQ(c.counter ? Global(c.counter) : Get(t, "hit_count"), 5) << c.what;
        GameHarness_Real("instance_destroy", {Num(t), Num(0)});
        // Both globals outlive the case. A value left over, such as the 0.000001 of the first row,
        // would become part of the next case's conditions.
        game.SetGlobal("view_speed", 0);
        game.SetGlobal("boss_is_dying", 0);
    }
}

TEST_F(PlayerShotHits, Boss7TakesNoShotWhileACanonExists)
{
    const int32_t boss = Target(obj_boss_7);
    // Made after Target, which destroys the cannons from the boss's Create. It stands far from the
    // shot, so it can matter only by existing, not by being hit.
    const int32_t canon = CreateOn("enemies", obj_boss_7_canon, 40, 40);
    game.SetGlobal("hit_count_boss_7", 0);
    const int32_t s = Shot(obj_bullet_1, spr_bullet_1_lv4);
    game.Step(2);
    EXPECT_TRUE(Exists(s));
    EXPECT_EQ(Global("hit_count_boss_7"), 0);
    GameHarness_Real("instance_destroy", {Num(canon), Num(0)});
    game.Step();
    EXPECT_FALSE(Exists(s));
    // 8 is the level 4 amount for obj_boss_7, where most targets take 7. It landed once, in the
    // first step after the canon was gone.
    EXPECT_EQ(Global("hit_count_boss_7"), 8);
    EXPECT_EQ(Get(boss, "flash_alpha"), 1);
}

}  // namespace
