// What the weapons that are never used up do to each thing they touch: the
// piercing shot (49 targets), the orbiting shot (61) and the bomb's
// particles (28). One table per weapon (target, guard, effect, amount and
// the counter the damage goes to) and one body every collision runs; the
// collision functions are thin named entries generated below. A contact of
// n steps applies its row n times; nothing here tests the pause.
#include <cstddef>
#include <iterator>

#include "Game_AssetIds.h"
#include "items/Items_Parts.h"
#include "player/Game_ShotGuards.h"

namespace {

enum class ItemsHitEffect : uint8_t {
    Cancel,    // the target (an enemy shot) is destroyed
    Kill,      // the target's is_alive becomes false
    Hit,       // its hit_count (or the boss counter) rises, then the spark
    FlashHit,  // the same with its flash_alpha at 1
    Vanish     // the weapon itself is destroyed
};

using ItemsHitCounter = int32_t (*)();  // a stage boss's global counter

struct ItemsHitRow {
    int32_t target;
    ItemsHitEffect effect;
    ShotGuard guard;
    double amount;
    ItemsHitCounter counter;  // null: the target's own hit_count
};

using ItemsHitG = ShotGuard;
using ItemsHitE = ItemsHitEffect;

constexpr ItemsHitRow ItemsHit_Row(int32_t target, ItemsHitE effect, ItemsHitG guard = ItemsHitG::None,
                                   ItemsHitCounter counter = nullptr, double amount = 1)
{
    return {target, effect, guard, amount, counter};
}

constexpr ItemsHitCounter kItemsHitBoss1 = &GameVar<"hit_count_boss_1">::Id;
constexpr ItemsHitCounter kItemsHitBoss2 = &GameVar<"hit_count_boss_2">::Id;
constexpr ItemsHitCounter kItemsHitBoss3 = &GameVar<"hit_count_boss_3">::Id;
constexpr ItemsHitCounter kItemsHitBoss4 = &GameVar<"hit_count_boss_4">::Id;
constexpr ItemsHitCounter kItemsHitBoss5 = &GameVar<"hit_count_boss_5">::Id;
constexpr ItemsHitCounter kItemsHitBoss6 = &GameVar<"hit_count_boss_6">::Id;
constexpr ItemsHitCounter kItemsHitBoss7 = &GameVar<"hit_count_boss_7">::Id;

// What both second shots do alike: the flying enemies and ground targets they
// kill or wear down, the carriers, the mini-bosses and the bosses.
#define ITEMS_HIT_SHOT_COMMON                                                                                         \
    ItemsHit_Row(obj_enemy_1, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_2, ItemsHitE::Kill),                           \
        ItemsHit_Row(obj_enemy_3, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_4, ItemsHitE::Kill),                       \
        ItemsHit_Row(obj_enemy_5, ItemsHitE::Kill, ItemsHitG::AlphaOne), ItemsHit_Row(obj_enemy_6, ItemsHitE::Kill),  \
        ItemsHit_Row(obj_enemy_7, ItemsHitE::Hit), ItemsHit_Row(obj_enemy_8, ItemsHitE::Kill),                        \
        ItemsHit_Row(obj_enemy_9, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_10, ItemsHitE::Kill),                      \
        ItemsHit_Row(obj_enemy_10b, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_11, ItemsHitE::Kill),                    \
        ItemsHit_Row(obj_enemy_12, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_13, ItemsHitE::Kill),                     \
        ItemsHit_Row(obj_enemy_14, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_15, ItemsHitE::Kill),                     \
        ItemsHit_Row(obj_enemy_16, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_17, ItemsHitE::Kill),                     \
        ItemsHit_Row(obj_enemy_18, ItemsHitE::Hit), ItemsHit_Row(obj_enemy_19, ItemsHitE::Hit, ItemsHitG::XscaleOne), \
        ItemsHit_Row(obj_enemy_20, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_21, ItemsHitE::Kill),                     \
        ItemsHit_Row(obj_enemy_22, ItemsHitE::Kill), ItemsHit_Row(obj_enemy_23, ItemsHitE::Hit),                      \
        ItemsHit_Row(obj_enemy_24, ItemsHitE::Hit), ItemsHit_Row(obj_enemy_25, ItemsHitE::Kill),                      \
        ItemsHit_Row(obj_tank, ItemsHitE::Kill), ItemsHit_Row(obj_tank_2, ItemsHitE::Kill),                           \
        ItemsHit_Row(obj_water_cannon, ItemsHitE::Kill), ItemsHit_Row(obj_cannon_2, ItemsHitE::Hit),                  \
        ItemsHit_Row(obj_side_cannon, ItemsHitE::Hit), ItemsHit_Row(obj_front_cannon, ItemsHitE::Hit),                \
        ItemsHit_Row(obj_organism, ItemsHitE::Hit), ItemsHit_Row(obj_organism_2, ItemsHitE::Hit),                     \
        ItemsHit_Row(obj_asteroid, ItemsHitE::FlashHit, ItemsHitG::ViewStill),                                        \
        ItemsHit_Row(obj_power_up, ItemsHitE::Kill), ItemsHit_Row(obj_power_up_bomb, ItemsHitE::Hit),                 \
        ItemsHit_Row(obj_mini_boss_1, ItemsHitE::Hit, ItemsHitG::XscaleOne),                                          \
        ItemsHit_Row(obj_mini_boss_2, ItemsHitE::Hit),                                                                \
        ItemsHit_Row(obj_boss_1, ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss1),                          \
        ItemsHit_Row(obj_boss_2, ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss2),                          \
        ItemsHit_Row(obj_boss_3, ItemsHitE::FlashHit, ItemsHitG::NotDying, kItemsHitBoss3),                           \
        ItemsHit_Row(obj_boss_4, ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss4),                          \
        ItemsHit_Row(obj_boss_5, ItemsHitE::FlashHit, ItemsHitG::NotDying, kItemsHitBoss5),                           \
        ItemsHit_Row(obj_boss_6, ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss6),                          \
        ItemsHit_Row(obj_boss_7, ItemsHitE::FlashHit, ItemsHitG::CanonsGoneNotDying, kItemsHitBoss7),                 \
        ItemsHit_Row(obj_boss_7_canon, ItemsHitE::FlashHit, ItemsHitG::NotDying),                                     \
        ItemsHit_Row(obj_boss_7_fly, ItemsHitE::Hit, ItemsHitG::XscaleOne)

// The piercing shot kills obj_cannon_1; the orbiting shot wears it down and
// also cancels the enemy shots it touches.
constexpr ItemsHitRow kItemsHitsPiercing[] = {
    ITEMS_HIT_SHOT_COMMON,
    ItemsHit_Row(obj_cannon_1, ItemsHitE::Kill),
};

constexpr ItemsHitRow kItemsHitsOrbiting[] = {
    ITEMS_HIT_SHOT_COMMON,
    ItemsHit_Row(obj_cannon_1, ItemsHitE::Hit),
    ItemsHit_Row(obj_bomb_1, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_2, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_3, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_4, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_5, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_6, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_7, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_8, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_9, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_10, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_11, ItemsHitE::Cancel),
    ItemsHit_Row(obj_bomb_12, ItemsHitE::Cancel),
};

#undef ITEMS_HIT_SHOT_COMMON

// The bomb's particles test no boss state but the canons and the growth.
constexpr ItemsHitRow kItemsHitsParticle[] = {
    ItemsHit_Row(obj_bomb_nucleo, ItemsHitE::Vanish),
    ItemsHit_Row(obj_boss_1, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss1),
    ItemsHit_Row(obj_boss_2, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss2),
    ItemsHit_Row(obj_boss_3, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss3),
    ItemsHit_Row(obj_boss_4, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss4),
    ItemsHit_Row(obj_boss_5, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss5),
    ItemsHit_Row(obj_boss_6, ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss6),
    ItemsHit_Row(obj_boss_7, ItemsHitE::FlashHit, ItemsHitG::CanonsGone, kItemsHitBoss7, 5),
    ItemsHit_Row(obj_boss_7_canon, ItemsHitE::FlashHit),
    ItemsHit_Row(obj_boss_7_fly, ItemsHitE::Hit),
    ItemsHit_Row(obj_mini_boss_1, ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row(obj_mini_boss_2, ItemsHitE::Hit),
    ItemsHit_Row(obj_enemy_7, ItemsHitE::Hit),
    ItemsHit_Row(obj_enemy_18, ItemsHitE::Hit),
    ItemsHit_Row(obj_enemy_19, ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row(obj_enemy_24, ItemsHitE::Hit),
    ItemsHit_Row(obj_tank, ItemsHitE::Hit),
    ItemsHit_Row(obj_tank_2, ItemsHitE::Hit),
    ItemsHit_Row(obj_cannon_1, ItemsHitE::Hit),
    ItemsHit_Row(obj_cannon_2, ItemsHitE::Hit),
    ItemsHit_Row(obj_side_cannon, ItemsHitE::Hit),
    ItemsHit_Row(obj_front_cannon, ItemsHitE::Hit),
    ItemsHit_Row(obj_water_cannon, ItemsHitE::Hit),
    ItemsHit_Row(obj_asteroid, ItemsHitE::FlashHit),
    ItemsHit_Row(obj_organism, ItemsHitE::Hit),
    ItemsHit_Row(obj_organism_2, ItemsHitE::Hit),
    ItemsHit_Row(obj_power_up_bomb, ItemsHitE::Hit),
    ItemsHit_Row(obj_power_up, ItemsHitE::Kill),
};

void ItemsHit_Run(CInstance* self, CInstance* other, const char* name, const ItemsHitRow& row)
{
    GameFrame c(self, other, name);
    if (!ShotGuard_Holds(c, row.guard)) return;
    switch (row.effect) {
    case ItemsHitE::Cancel: Call<"instance_destroy">(c, Other<"id">(c)); return;
    case ItemsHitE::Kill: Other<"is_alive">(c) = false; return;
    case ItemsHitE::Vanish: Call<"instance_destroy">(c); return;
    case ItemsHitE::Hit:
    case ItemsHitE::FlashHit:
        if (row.counter) GameVarRef(g_pGlobalObject, c.self, row.counter()) += row.amount;
        else Other<"hit_count">(c) += row.amount;
        if (row.effect == ItemsHitE::FlashHit) Other<"flash_alpha">(c) = 1;
        // The spark stands where the weapon is, not the target.
        Call<"instance_create_depth">(c, Self<"x">(c), Self<"y">(c), -20, obj_explosion_small);
        return;
    }
}

}  // namespace

#define ITEMS_HIT_PIERCING_TARGETS(X)                                                                              \
    X(obj_enemy_1)                                                                                                 \
    X(obj_enemy_2)                                                                                                 \
    X(obj_enemy_3) X(obj_enemy_4) X(obj_enemy_5) X(obj_enemy_6) X(obj_enemy_7) X(obj_enemy_8) X(obj_enemy_9)       \
        X(obj_enemy_10) X(obj_enemy_10b) X(obj_enemy_11) X(obj_enemy_12) X(obj_enemy_13) X(obj_enemy_14)           \
            X(obj_enemy_15) X(obj_enemy_16) X(obj_enemy_17) X(obj_enemy_18) X(obj_enemy_19) X(obj_enemy_20)        \
                X(obj_enemy_21) X(obj_enemy_22) X(obj_enemy_23) X(obj_enemy_24) X(obj_enemy_25) X(obj_tank)        \
                    X(obj_tank_2) X(obj_cannon_1) X(obj_water_cannon) X(obj_cannon_2) X(obj_side_cannon)           \
                        X(obj_front_cannon) X(obj_organism) X(obj_organism_2) X(obj_asteroid) X(obj_power_up)      \
                            X(obj_power_up_bomb) X(obj_mini_boss_1) X(obj_mini_boss_2) X(obj_boss_1) X(obj_boss_2) \
                                X(obj_boss_3) X(obj_boss_4) X(obj_boss_5) X(obj_boss_6) X(obj_boss_7)              \
                                    X(obj_boss_7_canon) X(obj_boss_7_fly)

#define ITEMS_HIT_ORBITING_TARGETS(X)                                                                                \
    X(obj_bomb_1)                                                                                                    \
    X(obj_bomb_2)                                                                                                    \
    X(obj_bomb_3) X(obj_bomb_4) X(obj_bomb_5) X(obj_bomb_6) X(obj_bomb_7) X(obj_bomb_8) X(obj_bomb_9) X(obj_bomb_10) \
        X(obj_bomb_11) X(obj_bomb_12) ITEMS_HIT_PIERCING_TARGETS(X)

#define ITEMS_HIT_PARTICLE_TARGETS(X)                                                                          \
    X(obj_bomb_nucleo)                                                                                         \
    X(obj_boss_1)                                                                                              \
    X(obj_boss_2) X(obj_boss_3) X(obj_boss_4) X(obj_boss_5) X(obj_boss_6) X(obj_boss_7) X(obj_boss_7_canon)    \
        X(obj_boss_7_fly) X(obj_mini_boss_1) X(obj_mini_boss_2) X(obj_enemy_7) X(obj_enemy_18) X(obj_enemy_19) \
            X(obj_enemy_24) X(obj_tank) X(obj_tank_2) X(obj_cannon_1) X(obj_cannon_2) X(obj_side_cannon)       \
                X(obj_front_cannon) X(obj_water_cannon) X(obj_asteroid) X(obj_organism) X(obj_organism_2)      \
                    X(obj_power_up_bomb) X(obj_power_up)

// One entry per weapon and target, bound to its row when compiled.
#define ITEMS_HIT_ENTRY(weapon, table, target)                                       \
    void txs_Object_##weapon##_Collision_##target(CInstance* self, CInstance* other) \
    {                                                                                \
        constexpr size_t row = ShotGuard_FindRow(table, target);                     \
        static_assert(row < std::size(table), "no hit row for " #target);            \
        ItemsHit_Run(self, other, __func__, table[row]);                             \
    }
#define ITEMS_HIT_ENTRY_5(target) ITEMS_HIT_ENTRY(obj_bullet_5, kItemsHitsPiercing, target)
#define ITEMS_HIT_ENTRY_6(target) ITEMS_HIT_ENTRY(obj_bullet_6, kItemsHitsOrbiting, target)
#define ITEMS_HIT_ENTRY_P(target) ITEMS_HIT_ENTRY(obj_bomb_particle, kItemsHitsParticle, target)
ITEMS_HIT_PIERCING_TARGETS(ITEMS_HIT_ENTRY_5)
ITEMS_HIT_ORBITING_TARGETS(ITEMS_HIT_ENTRY_6)
ITEMS_HIT_PARTICLE_TARGETS(ITEMS_HIT_ENTRY_P)

// Every table has as many rows as its weapon has entries.
#define ITEMS_HIT_COUNT(target) +1
static_assert(std::size(kItemsHitsPiercing) == 0 ITEMS_HIT_PIERCING_TARGETS(ITEMS_HIT_COUNT));
static_assert(std::size(kItemsHitsOrbiting) == 0 ITEMS_HIT_ORBITING_TARGETS(ITEMS_HIT_COUNT));
static_assert(std::size(kItemsHitsParticle) == 0 ITEMS_HIT_PARTICLE_TARGETS(ITEMS_HIT_COUNT));
#undef ITEMS_HIT_COUNT

void ItemsHits_AddFunctions(std::vector<GameFunction>& out)
{
#define ITEMS_HIT_ROW_5(target) GAME_FUNCTION(txs_Object_obj_bullet_5_Collision_##target),
#define ITEMS_HIT_ROW_6(target) GAME_FUNCTION(txs_Object_obj_bullet_6_Collision_##target),
#define ITEMS_HIT_ROW_P(target) GAME_FUNCTION(txs_Object_obj_bomb_particle_Collision_##target),
    out.insert(out.end(), {ITEMS_HIT_PIERCING_TARGETS(ITEMS_HIT_ROW_5) ITEMS_HIT_ORBITING_TARGETS(ITEMS_HIT_ROW_6)
                               ITEMS_HIT_PARTICLE_TARGETS(ITEMS_HIT_ROW_P)});
#undef ITEMS_HIT_ROW_5
#undef ITEMS_HIT_ROW_6
#undef ITEMS_HIT_ROW_P
}

#undef ITEMS_HIT_ENTRY_5
#undef ITEMS_HIT_ENTRY_6
#undef ITEMS_HIT_ENTRY_P
#undef ITEMS_HIT_ENTRY
#undef ITEMS_HIT_PIERCING_TARGETS
#undef ITEMS_HIT_ORBITING_TARGETS
#undef ITEMS_HIT_PARTICLE_TARGETS
