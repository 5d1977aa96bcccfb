// What a main shot does to each of the 52 things it can hit: one table per
// shot kind (target, guard, effect, amount by power level, flash, score and
// the counter the damage goes to) and one body every collision runs; each
// row of a table is the shot's collision with that row's target.
//
// A hit: the guard (false: the shot flies on untouched), then kill, damage
// or nothing, then the flash and the score, then the tail (hit sound, spark
// at depth -20, the shot gone). obj_bullet_4 runs its tail before its flash
// and score; the event goes on after the shot's own destruction.
#include <cstddef>
#include <iterator>

#include "Game_AssetIds.h"
#include "helpers/Game_Rows.h"
#include "player/Game_ShotGuards.h"
#include "player/Player_Parts.h"

namespace {

// Kill marks the target dead and skips the flash, the score and the tail. Damage and Stop both go
// on to them; Stop merely leaves every counter alone.
enum class PlayerHitEffect : uint8_t { Kill, Damage, Stop };

using PlayerHitCounter = int32_t (*)();  // a stage boss's global counter

// The builders below fill this by position, so a field that is moved or added has to be changed in
// each of them as well.
struct PlayerHitRow {
    const char* target;
    ShotGuard guard;
    PlayerHitEffect effect;
    // A double because obj_bullet_4 deals fractions such as 0.2.
    double amount[4];  // by power level; the shots without levels use [0]
    bool flash;
    // Zero means the hit scores nothing.
    double score;
    PlayerHitCounter counter;  // null: the target's own hit_count
};

struct PlayerHitShot {
    bool levels;     // obj_bullet_1: the amount by its sprite
    bool tailFirst;  // obj_bullet_4: the tail before flash and score
};

// Namespace constants, since each is passed by reference as a template argument to
// PlayerHit_RunShot, which needs an object with static storage.
constexpr PlayerHitShot kPlayerHitBullet1{true, false};
constexpr PlayerHitShot kPlayerHitBullet2{false, false};
constexpr PlayerHitShot kPlayerHitBullet4{false, true};

// The power-level sprites of obj_bullet_1, level 1 to 4.
constexpr int32_t kPlayerHitLevelSprites[4] = {spr_bullet_1_lv1, spr_bullet_1_lv2, spr_bullet_1_lv3, spr_bullet_1_lv4};

using PlayerHitG = ShotGuard;

// Only the guard varies. The amounts, flash, score and counter are fillers, as PlayerHit_Run
// returns from a kill before it reads them.
constexpr PlayerHitRow PlayerHit_Kill(const char* target, PlayerHitG guard = PlayerHitG::None)
{
    return {target, guard, PlayerHitEffect::Kill, {0, 0, 0, 0}, false, 0, nullptr};
}
// With no guard, flash or score, all that such a hit does is run the tail.
constexpr PlayerHitRow PlayerHit_Stop(const char* target)
{
    return {target, PlayerHitG::None, PlayerHitEffect::Stop, {0, 0, 0, 0}, false, 0, nullptr};
}
// Wraps the four amounts so that they can be passed by value; a bare array parameter would turn
// into a pointer. It also keeps the two PlayerHit_Deal overloads apart.
struct PlayerHitLevels {
    double a[4];
};
// Defaults give the plain case: no score, no guard, no flash, and damage to the target's own
// hit_count. To name a counter, a row must spell out everything before it.
constexpr PlayerHitRow PlayerHit_Deal(const char* target, PlayerHitLevels levels, double score = 0,
                                      PlayerHitG guard = PlayerHitG::None, bool flash = false,
                                      PlayerHitCounter counter = nullptr)
{
    return {target, guard,  PlayerHitEffect::Damage, {levels.a[0], levels.a[1], levels.a[2], levels.a[3]}, flash,
            score,  counter};
}
// For shots without levels. The one amount fills all four places, so the row holds the same damage
// whichever index is read.
constexpr PlayerHitRow PlayerHit_Deal(const char* target, double amount, double score = 0,
                                      PlayerHitG guard = PlayerHitG::None, bool flash = false,
                                      PlayerHitCounter counter = nullptr)
{
    return PlayerHit_Deal(target, PlayerHitLevels{{amount, amount, amount, amount}}, score, guard, flash, counter);
}

// Named for the damage at levels 1 to 4: a level 3 shot deals 4 and a level 4 shot deals 7.
constexpr PlayerHitLevels kPlayerHitL1247{{1, 2, 4, 7}};
constexpr PlayerHitLevels kPlayerHitL1245{{1, 2, 4, 5}};
constexpr PlayerHitLevels kPlayerHitL2468{{2, 4, 6, 8}};
constexpr bool kPlayerHitFlash = true;

// These hold the address of the Id function, not its result. The id is asked for when a hit lands,
// so the tables can be built at compile time.
constexpr PlayerHitCounter kPlayerHitBoss1 = &GameVar<"hit_count_boss_1">::Id;
constexpr PlayerHitCounter kPlayerHitBoss2 = &GameVar<"hit_count_boss_2">::Id;
constexpr PlayerHitCounter kPlayerHitBoss3 = &GameVar<"hit_count_boss_3">::Id;
constexpr PlayerHitCounter kPlayerHitBoss4 = &GameVar<"hit_count_boss_4">::Id;
constexpr PlayerHitCounter kPlayerHitBoss5 = &GameVar<"hit_count_boss_5">::Id;
constexpr PlayerHitCounter kPlayerHitBoss6 = &GameVar<"hit_count_boss_6">::Id;
constexpr PlayerHitCounter kPlayerHitBoss7 = &GameVar<"hit_count_boss_7">::Id;

// The flying enemies killed outright by any shot, and the item carrier.
constexpr PlayerHitRow kPlayerHitsKills[] = {
    PlayerHit_Kill("obj_enemy_1"),
    PlayerHit_Kill("obj_enemy_2"),
    PlayerHit_Kill("obj_enemy_3"),
    PlayerHit_Kill("obj_enemy_4"),
    PlayerHit_Kill("obj_enemy_6"),
    PlayerHit_Kill("obj_enemy_8"),
    PlayerHit_Kill("obj_enemy_9"),
    PlayerHit_Kill("obj_enemy_10"),
    PlayerHit_Kill("obj_enemy_10b"),
    PlayerHit_Kill("obj_enemy_11"),
    PlayerHit_Kill("obj_enemy_12"),
    PlayerHit_Kill("obj_enemy_13"),
    PlayerHit_Kill("obj_enemy_14"),
    PlayerHit_Kill("obj_enemy_15"),
    PlayerHit_Kill("obj_enemy_16"),
    PlayerHit_Kill("obj_enemy_17"),
    PlayerHit_Kill("obj_enemy_20"),
    PlayerHit_Kill("obj_enemy_21"),
    PlayerHit_Kill("obj_enemy_22"),
    PlayerHit_Kill("obj_enemy_25"),
    PlayerHit_Kill("obj_power_up"),
    PlayerHit_Kill("obj_enemy_5", PlayerHitG::AlphaOne),
};
// What only stops a shot.
constexpr PlayerHitRow kPlayerHitsStops[] = {
    PlayerHit_Stop("obj_wall"),
    PlayerHit_Stop("obj_wall_2"),
    PlayerHit_Stop("obj_side_arm"),
};

// Amounts here depend on the shot's sprite. For example, a level 3 shot that hits obj_boss_1 while
// the guard holds adds 4 to hit_count_boss_1, sets the flash and scores 10. obj_boss_7_canon
// flashes like a boss but names no counter, so its damage stays on the instance that was hit.
constexpr PlayerHitRow kPlayerHitsBullet1Own[] = {
    PlayerHit_Deal("obj_enemy_7", kPlayerHitL1245, 10),
    PlayerHit_Deal("obj_enemy_23", kPlayerHitL1245, 10),
    PlayerHit_Deal("obj_enemy_18", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_enemy_24", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_power_up_bomb", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_enemy_19", kPlayerHitL1247, 10, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_cannon_1", kPlayerHitL1247),
    PlayerHit_Deal("obj_tank", kPlayerHitL1247),
    PlayerHit_Deal("obj_tank_2", kPlayerHitL1247),
    PlayerHit_Deal("obj_water_cannon", kPlayerHitL1247, 0, PlayerHitG::CannonFiring),
    PlayerHit_Deal("obj_cannon_2", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_front_cannon", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_side_cannon", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_asteroid", kPlayerHitL1247, 10, PlayerHitG::ViewStill, kPlayerHitFlash),
    PlayerHit_Deal("obj_organism", kPlayerHitL2468),
    PlayerHit_Deal("obj_organism_2", kPlayerHitL2468),
    PlayerHit_Deal("obj_boss_1", kPlayerHitL1247, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss1),
    PlayerHit_Deal("obj_boss_2", kPlayerHitL1247, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss2),
    PlayerHit_Deal("obj_boss_4", kPlayerHitL1247, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss4),
    PlayerHit_Deal("obj_boss_6", kPlayerHitL1247, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss6),
    PlayerHit_Deal("obj_boss_3", kPlayerHitL1247, 10, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss3),
    PlayerHit_Deal("obj_boss_5", kPlayerHitL1247, 10, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss5),
    PlayerHit_Deal("obj_boss_7", kPlayerHitL2468, 10, PlayerHitG::CanonsGoneNotDying, kPlayerHitFlash, kPlayerHitBoss7),
    PlayerHit_Deal("obj_boss_7_canon", kPlayerHitL1247, 10, PlayerHitG::NotDying, kPlayerHitFlash),
    PlayerHit_Deal("obj_boss_7_fly", kPlayerHitL1247, 10),
    PlayerHit_Deal("obj_mini_boss_1", kPlayerHitL1247, 0, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_mini_boss_2", kPlayerHitL1247, 0, PlayerHitG::XscaleOne),
};

// Flat amounts, not always above those of a level 4 obj_bullet_1: obj_enemy_7 takes 7 here against
// 5 there, but obj_organism takes 5 against 8. The score differs on one row, obj_boss_7, which
// gives 20 instead of 10.
constexpr PlayerHitRow kPlayerHitsBullet2Own[] = {
    PlayerHit_Deal("obj_enemy_7", 7, 10),
    PlayerHit_Deal("obj_enemy_23", 7, 10),
    PlayerHit_Deal("obj_enemy_18", 5, 10),
    PlayerHit_Deal("obj_enemy_24", 5, 10),
    PlayerHit_Deal("obj_power_up_bomb", 5, 10),
    PlayerHit_Deal("obj_enemy_19", 5, 10, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_cannon_1", 5),
    PlayerHit_Deal("obj_tank", 5),
    PlayerHit_Deal("obj_tank_2", 5),
    PlayerHit_Deal("obj_water_cannon", 5, 0, PlayerHitG::CannonFiring),
    PlayerHit_Deal("obj_cannon_2", 5, 10),
    PlayerHit_Deal("obj_front_cannon", 5, 10),
    PlayerHit_Deal("obj_side_cannon", 5, 10),
    PlayerHit_Deal("obj_asteroid", 5, 10, PlayerHitG::ViewStill, kPlayerHitFlash),
    PlayerHit_Deal("obj_organism", 5),
    PlayerHit_Deal("obj_organism_2", 5),
    PlayerHit_Deal("obj_boss_1", 5, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss1),
    PlayerHit_Deal("obj_boss_2", 5, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss2),
    PlayerHit_Deal("obj_boss_4", 5, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss4),
    PlayerHit_Deal("obj_boss_6", 5, 10, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss6),
    PlayerHit_Deal("obj_boss_3", 5, 10, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss3),
    PlayerHit_Deal("obj_boss_5", 5, 10, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss5),
    PlayerHit_Deal("obj_boss_7", 5, 20, PlayerHitG::CanonsGoneNotDying, kPlayerHitFlash, kPlayerHitBoss7),
    PlayerHit_Deal("obj_boss_7_canon", 5, 10, PlayerHitG::NotDying, kPlayerHitFlash),
    PlayerHit_Deal("obj_boss_7_fly", 5, 10),
    PlayerHit_Deal("obj_mini_boss_1", 5, 0, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_mini_boss_2", 5, 0, PlayerHitG::XscaleOne),
};

// Small amounts for a rapid shot: at 0.2 a hit, about five hits equal one level 1 hit of
// obj_bullet_1 on obj_tank. Scores do not follow the other two tables row for row;
// obj_side_cannon, for one, gives 10 there and nothing here.
constexpr PlayerHitRow kPlayerHitsBullet4Own[] = {
    PlayerHit_Deal("obj_enemy_7", 0.5),
    PlayerHit_Deal("obj_enemy_23", 0.5),
    PlayerHit_Deal("obj_enemy_18", 0.2),
    PlayerHit_Deal("obj_enemy_24", 0.2, 2),
    PlayerHit_Deal("obj_power_up_bomb", 0.2, 2),
    PlayerHit_Deal("obj_enemy_19", 0.2, 0, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_cannon_1", 0.2),
    PlayerHit_Deal("obj_tank", 0.2),
    PlayerHit_Deal("obj_tank_2", 0.2),
    PlayerHit_Deal("obj_water_cannon", 0.2, 0, PlayerHitG::CannonFiring),
    PlayerHit_Deal("obj_cannon_2", 0.2, 2),
    PlayerHit_Deal("obj_front_cannon", 0.2, 2),
    PlayerHit_Deal("obj_side_cannon", 0.2),
    PlayerHit_Deal("obj_asteroid", 0.5, 2, PlayerHitG::ViewStill, kPlayerHitFlash),
    PlayerHit_Deal("obj_organism", 0.5),
    PlayerHit_Deal("obj_organism_2", 0.5),
    PlayerHit_Deal("obj_boss_1", 0.5, 2, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss1),
    PlayerHit_Deal("obj_boss_2", 0.5, 2, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss2),
    PlayerHit_Deal("obj_boss_4", 0.5, 2, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss4),
    PlayerHit_Deal("obj_boss_6", 0.5, 2, PlayerHitG::ViewStill, kPlayerHitFlash, kPlayerHitBoss6),
    PlayerHit_Deal("obj_boss_3", 0.5, 2, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss3),
    PlayerHit_Deal("obj_boss_5", 0.5, 2, PlayerHitG::NotDying, kPlayerHitFlash, kPlayerHitBoss5),
    PlayerHit_Deal("obj_boss_7", 0.5, 2, PlayerHitG::CanonsGoneNotDying, kPlayerHitFlash, kPlayerHitBoss7),
    PlayerHit_Deal("obj_boss_7_canon", 0.5, 2, PlayerHitG::NotDying, kPlayerHitFlash),
    PlayerHit_Deal("obj_boss_7_fly", 0.5),
    PlayerHit_Deal("obj_mini_boss_1", 0.2, 0, PlayerHitG::XscaleOne),
    PlayerHit_Deal("obj_mini_boss_2", 0.2, 0, PlayerHitG::XscaleOne),
};

// 22 kills, 3 stops and 27 rows of its own make the 52 targets. A new target that takes damage
// needs a row in each of the three own tables, while one added to the shared kills or stops
// reaches all three shots at once.
constexpr auto kPlayerHitsBullet1 = GameRows_Join(kPlayerHitsKills, kPlayerHitsStops, kPlayerHitsBullet1Own);
constexpr auto kPlayerHitsBullet2 = GameRows_Join(kPlayerHitsKills, kPlayerHitsStops, kPlayerHitsBullet2Own);
constexpr auto kPlayerHitsBullet4 = GameRows_Join(kPlayerHitsKills, kPlayerHitsStops, kPlayerHitsBullet4Own);

// In a collision Self is the shot and Other is the target, so the level is read from the shot's
// sprite and the damage is written to the target or to a global.
void PlayerHit_Damage(GameCtx& c, const PlayerHitShot& shot, const PlayerHitRow& row)
{
    double amount = row.amount[0];
    if (shot.levels) {
        // A sprite that is no power level adds nothing; the rest of the hit still runs.
        const GameValue sprite = Self<"sprite_index">(c);
        // Counts up to the matching sprite: spr_bullet_1_lv3 stops the loop at 2, and amount[2] of
        // the 1, 2, 4, 7 set is 4. Reaching 4 means no sprite matched, and 4 would be past the end
        // of the amounts.
        int32_t level = 0;
        while (level < 4 && sprite != GameValue(kPlayerHitLevelSprites[level])) ++level;
        if (level == 4) return;
        amount = row.amount[level];
    }
    // With a counter the damage goes to the global object's variable of that id, so it outlasts
    // the instance that was hit; otherwise it goes to the target instance.
    if (row.counter) GameVarRef(g_pGlobalObject, c.self, row.counter()) += amount;
    else Other<"hit_count">(c) += amount;
}

// Touches only the target and the global score, never the shot, which is why it can also run after
// PlayerHit_Tail has destroyed the shot.
void PlayerHit_FlashAndScore(GameCtx& c, const PlayerHitRow& row)
{
    if (row.flash) Other<"flash_alpha">(c) = 1.0;
    if (row.score > 0) Global<"score">(c) += row.score;
}

// The spark takes its position from the shot, so it is created before the shot is destroyed.
void PlayerHit_Tail(GameCtx& c)
{
    Call<"audio_play_sound">(c, snd_hit, 10, false);
    Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -20, obj_explosion_small);
    Call<"instance_destroy">(c);
}

// The one body behind every row of all three tables. The shot supplies the order of the steps and
// whether levels count; the row supplies everything else.
void PlayerHit_Run(GameCtx& c, const PlayerHitShot& shot, const PlayerHitRow& row)
{
    // Leaves before anything is written, so the target, the score and the shot all stay as they
    // were.
    if (!ShotGuard_Holds(c, row.guard)) return;
    if (row.effect == PlayerHitEffect::Kill) {
        // The target is only marked here, not destroyed; the instance_destroy below has no
        // argument and removes the shot.
        Other<"is_alive">(c) = false;
        Call<"instance_destroy">(c);
        // A kill makes no hit sound, no spark and no score in this body.
        return;
    }
    // Returning early from PlayerHit_Damage on an unknown sprite ends only the damage; the flash,
    // the score and the tail below still run.
    if (row.effect == PlayerHitEffect::Damage) PlayerHit_Damage(c, shot, row);
    if (shot.tailFirst) {
        PlayerHit_Tail(c);
        PlayerHit_FlashAndScore(c, row);
    } else {
        PlayerHit_FlashAndScore(c, row);
        PlayerHit_Tail(c);
    }
}

// Binds the shot at compile time, leaving a function of just the context and the row to hand to
// GameRows_Add. Each shot kind thus gets its own instance of it.
template <const PlayerHitShot& Shot>
void PlayerHit_RunShot(GameCtx& c, const PlayerHitRow& row)
{
    PlayerHit_Run(c, Shot, row);
}

}  // namespace

// Each main shot's collision with each target of its table.
void PlayerHits_AddFunctions(std::vector<GameFunction>& out)
{
    // The object name, the table and the shot constant on a line must belong to the same shot.
    // Mixing them would still compile, but would give one shot another's damage or order of steps.
    GameRows_Add<GameRowsByTarget<"obj_bullet_1">, kPlayerHitsBullet1, PlayerHit_RunShot<kPlayerHitBullet1>>(out);
    GameRows_Add<GameRowsByTarget<"obj_bullet_2">, kPlayerHitsBullet2, PlayerHit_RunShot<kPlayerHitBullet2>>(out);
    GameRows_Add<GameRowsByTarget<"obj_bullet_4">, kPlayerHitsBullet4, PlayerHit_RunShot<kPlayerHitBullet4>>(out);
}
