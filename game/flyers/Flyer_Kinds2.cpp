// The events the second set's kinds share through the flying-enemy pattern:
// the contacts with the ship and the shield (standard, full-size for
// obj_enemy_19, opaque for obj_enemy_5), the End Step death check and the
// Destroy event (group members report to their wave's bonus; obj_enemy_10b
// pays 150). The set's functions are handed to the folder in one list.
#include "flyers/Flyer_Parts2.h"
#include "flyers/Flyer_Pattern.h"
#include "flyers/Game_Flyers2.h"

namespace {

constexpr FlyerReward kFlyerKinds2Group{100, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerKinds2Group10b{150, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerKinds2Secondary{100, kFlyerCoin, FlyerBonus::Secondary};
constexpr FlyerReward kFlyerKinds2Plain{100, kFlyerCoin, FlyerBonus::None};
// obj_enemy_4 names the coin's layer in other letters; the lookup ignores case.
constexpr FlyerReward kFlyerKinds2Plain4{100, &Str<"BattleField">, FlyerBonus::None};

}  // namespace

FLYER_CONTACTS(obj_enemy_1, Standard)
FLYER_CONTACTS(obj_enemy_11, Standard)
FLYER_CONTACTS(obj_enemy_10b, Standard)
FLYER_CONTACTS(obj_enemy_4, Standard)
FLYER_CONTACTS(obj_enemy_12, Standard)
FLYER_CONTACTS(obj_enemy_17, Standard)
FLYER_CONTACTS(obj_enemy_20, Standard)
FLYER_CONTACTS(obj_enemy_19, FullSize)
FLYER_CONTACTS(obj_enemy_5, Opaque)

FLYER_END_STEP(obj_enemy_1)
FLYER_END_STEP(obj_enemy_11)
FLYER_END_STEP(obj_enemy_10b)
FLYER_END_STEP(obj_enemy_4)
FLYER_END_STEP(obj_enemy_12)
FLYER_END_STEP(obj_enemy_17)
FLYER_END_STEP(obj_enemy_20)
FLYER_END_STEP(obj_enemy_19)

FLYER_DESTROY(obj_enemy_1, kFlyerKinds2Group)
FLYER_DESTROY(obj_enemy_11, kFlyerKinds2Group)
FLYER_DESTROY(obj_enemy_10b, kFlyerKinds2Group10b)
FLYER_DESTROY(obj_enemy_5, kFlyerKinds2Secondary)
FLYER_DESTROY(obj_enemy_4, kFlyerKinds2Plain4)
FLYER_DESTROY(obj_enemy_12, kFlyerKinds2Plain)
FLYER_DESTROY(obj_enemy_17, kFlyerKinds2Plain)
FLYER_DESTROY(obj_enemy_19, kFlyerKinds2Plain)

void GameFlyers2_AddFunctions(std::vector<GameFunction>& out)
{
    FlyerShots2_AddFunctions(out);
    FlyerSpawners2_AddFunctions(out);
    FlyerKinds2Sway_AddFunctions(out);
    FlyerKinds2Loop_AddFunctions(out);
    FlyerKinds2Volley_AddFunctions(out);
    out.insert(
        out.end(),
        {
            FLYER_CONTACT_ROWS(obj_enemy_1),  FLYER_CONTACT_ROWS(obj_enemy_11), FLYER_CONTACT_ROWS(obj_enemy_10b),
            FLYER_CONTACT_ROWS(obj_enemy_4),  FLYER_CONTACT_ROWS(obj_enemy_12), FLYER_CONTACT_ROWS(obj_enemy_17),
            FLYER_CONTACT_ROWS(obj_enemy_20), FLYER_CONTACT_ROWS(obj_enemy_19), FLYER_CONTACT_ROWS(obj_enemy_5),
            FLYER_END_STEP_ROW(obj_enemy_1),  FLYER_END_STEP_ROW(obj_enemy_11), FLYER_END_STEP_ROW(obj_enemy_10b),
            FLYER_END_STEP_ROW(obj_enemy_4),  FLYER_END_STEP_ROW(obj_enemy_12), FLYER_END_STEP_ROW(obj_enemy_17),
            FLYER_END_STEP_ROW(obj_enemy_20), FLYER_END_STEP_ROW(obj_enemy_19), FLYER_DESTROY_ROW(obj_enemy_1),
            FLYER_DESTROY_ROW(obj_enemy_11),  FLYER_DESTROY_ROW(obj_enemy_10b), FLYER_DESTROY_ROW(obj_enemy_5),
            FLYER_DESTROY_ROW(obj_enemy_4),   FLYER_DESTROY_ROW(obj_enemy_12),  FLYER_DESTROY_ROW(obj_enemy_17),
            FLYER_DESTROY_ROW(obj_enemy_19),
        });
}
