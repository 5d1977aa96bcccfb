// What the weapons that are never used up do to each thing they touch: the
// piercing shot (49 targets), the orbiting shot (61) and the bomb's
// particles (28). One table per weapon (target, guard, effect, amount and
// the counter the damage goes to) and one body every collision runs; each
// row of a table is the weapon's collision with that row's target. A contact of
// n steps applies its row n times; nothing here tests the pause.
#include <cstddef>
#include <iterator>

#include "Game_AssetIds.h"
#include "helpers/Game_Rows.h"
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
    const char* target;
    ItemsHitEffect effect;
    ShotGuard guard;
    double amount;
    ItemsHitCounter counter;  // null: the target's own hit_count
};

using ItemsHitG = ShotGuard;
using ItemsHitE = ItemsHitEffect;

constexpr ItemsHitRow ItemsHit_Row(const char* target, ItemsHitE effect, ItemsHitG guard = ItemsHitG::None,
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
constexpr ItemsHitRow kItemsHitsShotCommon[] = {
    ItemsHit_Row("obj_enemy_1", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_2", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_3", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_4", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_5", ItemsHitE::Kill, ItemsHitG::AlphaOne),
    ItemsHit_Row("obj_enemy_6", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_7", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_8", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_9", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_10", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_10b", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_11", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_12", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_13", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_14", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_15", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_16", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_17", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_18", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_19", ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row("obj_enemy_20", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_21", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_22", ItemsHitE::Kill),
    ItemsHit_Row("obj_enemy_23", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_24", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_25", ItemsHitE::Kill),
    ItemsHit_Row("obj_tank", ItemsHitE::Kill),
    ItemsHit_Row("obj_tank_2", ItemsHitE::Kill),
    ItemsHit_Row("obj_water_cannon", ItemsHitE::Kill),
    ItemsHit_Row("obj_cannon_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_side_cannon", ItemsHitE::Hit),
    ItemsHit_Row("obj_front_cannon", ItemsHitE::Hit),
    ItemsHit_Row("obj_organism", ItemsHitE::Hit),
    ItemsHit_Row("obj_organism_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_asteroid", ItemsHitE::FlashHit, ItemsHitG::ViewStill),
    ItemsHit_Row("obj_power_up", ItemsHitE::Kill),
    ItemsHit_Row("obj_power_up_bomb", ItemsHitE::Hit),
    ItemsHit_Row("obj_mini_boss_1", ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row("obj_mini_boss_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_boss_1", ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss1),
    ItemsHit_Row("obj_boss_2", ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss2),
    ItemsHit_Row("obj_boss_3", ItemsHitE::FlashHit, ItemsHitG::NotDying, kItemsHitBoss3),
    ItemsHit_Row("obj_boss_4", ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss4),
    ItemsHit_Row("obj_boss_5", ItemsHitE::FlashHit, ItemsHitG::NotDying, kItemsHitBoss5),
    ItemsHit_Row("obj_boss_6", ItemsHitE::FlashHit, ItemsHitG::ViewStill, kItemsHitBoss6),
    ItemsHit_Row("obj_boss_7", ItemsHitE::FlashHit, ItemsHitG::CanonsGoneNotDying, kItemsHitBoss7),
    ItemsHit_Row("obj_boss_7_canon", ItemsHitE::FlashHit, ItemsHitG::NotDying),
    ItemsHit_Row("obj_boss_7_fly", ItemsHitE::Hit, ItemsHitG::XscaleOne),
};

// The piercing shot kills obj_cannon_1; the orbiting shot wears it down and
// also cancels the enemy shots it touches.
constexpr ItemsHitRow kItemsHitsPiercingOwn[] = {
    ItemsHit_Row("obj_cannon_1", ItemsHitE::Kill),
};
constexpr auto kItemsHitsPiercing = GameRows_Join(kItemsHitsShotCommon, kItemsHitsPiercingOwn);

constexpr ItemsHitRow kItemsHitsOrbitingOwn[] = {
    ItemsHit_Row("obj_cannon_1", ItemsHitE::Hit),
    ItemsHit_Row("obj_bomb_1", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_2", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_3", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_4", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_5", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_6", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_7", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_8", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_9", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_10", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_11", ItemsHitE::Cancel),
    ItemsHit_Row("obj_bomb_12", ItemsHitE::Cancel),
};
constexpr auto kItemsHitsOrbiting = GameRows_Join(kItemsHitsShotCommon, kItemsHitsOrbitingOwn);

// The bomb's particles test no boss state but the canons and the growth.
constexpr ItemsHitRow kItemsHitsParticle[] = {
    ItemsHit_Row("obj_bomb_nucleo", ItemsHitE::Vanish),
    ItemsHit_Row("obj_boss_1", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss1),
    ItemsHit_Row("obj_boss_2", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss2),
    ItemsHit_Row("obj_boss_3", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss3),
    ItemsHit_Row("obj_boss_4", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss4),
    ItemsHit_Row("obj_boss_5", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss5),
    ItemsHit_Row("obj_boss_6", ItemsHitE::FlashHit, ItemsHitG::None, kItemsHitBoss6),
    ItemsHit_Row("obj_boss_7", ItemsHitE::FlashHit, ItemsHitG::CanonsGone, kItemsHitBoss7, 5),
    ItemsHit_Row("obj_boss_7_canon", ItemsHitE::FlashHit),
    ItemsHit_Row("obj_boss_7_fly", ItemsHitE::Hit),
    ItemsHit_Row("obj_mini_boss_1", ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row("obj_mini_boss_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_7", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_18", ItemsHitE::Hit),
    ItemsHit_Row("obj_enemy_19", ItemsHitE::Hit, ItemsHitG::XscaleOne),
    ItemsHit_Row("obj_enemy_24", ItemsHitE::Hit),
    ItemsHit_Row("obj_tank", ItemsHitE::Hit),
    ItemsHit_Row("obj_tank_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_cannon_1", ItemsHitE::Hit),
    ItemsHit_Row("obj_cannon_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_side_cannon", ItemsHitE::Hit),
    ItemsHit_Row("obj_front_cannon", ItemsHitE::Hit),
    ItemsHit_Row("obj_water_cannon", ItemsHitE::Hit),
    ItemsHit_Row("obj_asteroid", ItemsHitE::FlashHit),
    ItemsHit_Row("obj_organism", ItemsHitE::Hit),
    ItemsHit_Row("obj_organism_2", ItemsHitE::Hit),
    ItemsHit_Row("obj_power_up_bomb", ItemsHitE::Hit),
    ItemsHit_Row("obj_power_up", ItemsHitE::Kill),
};

void ItemsHit_Run(GameCtx& c, const ItemsHitRow& row)
{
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

// Each weapon's collision with each target of its table.
void ItemsHits_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByTarget<"obj_bullet_5">, kItemsHitsPiercing, ItemsHit_Run>(out);
    GameRows_Add<GameRowsByTarget<"obj_bullet_6">, kItemsHitsOrbiting, ItemsHit_Run>(out);
    GameRows_Add<GameRowsByTarget<"obj_bomb_particle">, kItemsHitsParticle, ItemsHit_Run>(out);
}
