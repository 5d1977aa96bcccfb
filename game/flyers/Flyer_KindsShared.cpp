// The events the sway, loop and volley kinds share through the flying-enemy
// pattern: the contacts with the ship and the shield (standard, full-size for
// obj_enemy_19, opaque for obj_enemy_5), the End Step death check and the
// Destroy event (group members report to their wave's bonus; obj_enemy_10b
// pays 150). These kinds' files and the special shots and spawners are handed
// to the folder in one list.
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"

namespace {

constexpr FlyerReward kFlyerKindsSharedGroup{100, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerKindsSharedGroup10b{150, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerKindsSharedSecondary{100, kFlyerCoin, FlyerBonus::Secondary};
constexpr FlyerReward kFlyerKindsSharedPlain{100, kFlyerCoin, FlyerBonus::None};
// obj_enemy_4 names the coin's layer in other letters; the lookup ignores case.
constexpr FlyerReward kFlyerKindsSharedPlain4{100, &Str<"BattleField">, FlyerBonus::None};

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

FLYER_DESTROY(obj_enemy_1, kFlyerKindsSharedGroup)
FLYER_DESTROY(obj_enemy_11, kFlyerKindsSharedGroup)
FLYER_DESTROY(obj_enemy_10b, kFlyerKindsSharedGroup10b)
FLYER_DESTROY(obj_enemy_5, kFlyerKindsSharedSecondary)
FLYER_DESTROY(obj_enemy_4, kFlyerKindsSharedPlain4)
FLYER_DESTROY(obj_enemy_12, kFlyerKindsSharedPlain)
FLYER_DESTROY(obj_enemy_17, kFlyerKindsSharedPlain)
FLYER_DESTROY(obj_enemy_19, kFlyerKindsSharedPlain)

void FlyerKindsShared_AddFunctions(std::vector<GameFunction>& out)
{
    FlyerShotsSpecial_AddFunctions(out);
    FlyerSpawners_AddFunctions(out);
    FlyerKindsSway_AddFunctions(out);
    FlyerKindsLoop_AddFunctions(out);
    FlyerKindsVolley_AddFunctions(out);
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
