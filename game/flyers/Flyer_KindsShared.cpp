// The events every flying enemy kind takes from the flying-enemy pattern, one
// row per kind: the contacts with the ship and the shield (standard, full-size
// for obj_enemy_19, opaque for obj_enemy_5), the End Step death check and the
// Destroy event with what the death pays (group members report to their
// wave's bonus). A kind with its own Destroy (or none of the shared End Step)
// says so in its row; its own event is in its kind's file.
#include "flyers/Flyer_Parts.h"
#include "flyers/Flyer_Pattern.h"
#include "helpers/Game_Rows.h"

namespace {

struct FlyerKind {
    const char* object;
    FlyerContact contact;
    bool endStep;  // the shared End Step death check
    bool destroy;  // the shared Destroy event, paying `reward`
    FlyerReward reward;
};

constexpr FlyerReward kFlyerOwnDestroy{0, kFlyerNoCoin, FlyerBonus::None};

constexpr FlyerKind FlyerKind_Of(const char* object, FlyerReward reward, bool endStep = true,
                                 FlyerContact contact = FlyerContact::Standard)
{
    return {object, contact, endStep, true, reward};
}
// A kind whose Destroy event is its own.
constexpr FlyerKind FlyerKind_OwnDestroy(const char* object)
{
    return {object, FlyerContact::Standard, true, false, kFlyerOwnDestroy};
}

constexpr bool kFlyerNoEndStep = false;

constexpr FlyerReward kFlyerPlain{100, kFlyerCoin, FlyerBonus::None};
constexpr FlyerReward kFlyerGroup{100, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerGroupBig{150, kFlyerCoin, FlyerBonus::Primary};
constexpr FlyerReward kFlyerSecondary{100, kFlyerCoin, FlyerBonus::Secondary};
constexpr FlyerReward kFlyerSmall{50, kFlyerNoCoin, FlyerBonus::None};

// By file: the descending kinds, the crossing kinds, the sway, loop and volley kinds.
constexpr FlyerKind kFlyerKinds[] = {
    FlyerKind_Of("obj_enemy_6", kFlyerPlain),
    FlyerKind_Of("obj_enemy_8", kFlyerSmall),
    FlyerKind_Of("obj_enemy_13", kFlyerSmall),
    FlyerKind_Of("obj_enemy_23", kFlyerSmall),
    FlyerKind_Of("obj_enemy_9", kFlyerPlain),
    FlyerKind_Of("obj_enemy_3", kFlyerGroup, kFlyerNoEndStep),
    FlyerKind_Of("obj_enemy_15", kFlyerGroup, kFlyerNoEndStep),
    FlyerKind_Of("obj_enemy_21", kFlyerGroup, kFlyerNoEndStep),
    FlyerKind_Of("obj_enemy_14", {50, kFlyerNoCoin, FlyerBonus::Secondary}),

    FlyerKind_Of("obj_enemy_10", kFlyerGroupBig),
    FlyerKind_Of("obj_enemy_7", kFlyerPlain),
    FlyerKind_Of("obj_enemy_18", kFlyerPlain),
    FlyerKind_OwnDestroy("obj_enemy_25"),
    FlyerKind_Of("obj_enemy_2", {200, kFlyerCoin, FlyerBonus::None}, kFlyerNoEndStep),
    FlyerKind_Of("obj_enemy_24", kFlyerPlain),
    FlyerKind_OwnDestroy("obj_enemy_22"),
    FlyerKind_Of("obj_enemy_16", kFlyerPlain),

    FlyerKind_Of("obj_enemy_1", kFlyerGroup),
    FlyerKind_Of("obj_enemy_11", kFlyerGroup),
    FlyerKind_Of("obj_enemy_10b", kFlyerGroupBig),
    // obj_enemy_4 names the coin's layer in other letters; the lookup ignores case.
    FlyerKind_Of("obj_enemy_4", {100, &Str<"BattleField">, FlyerBonus::None}),
    FlyerKind_Of("obj_enemy_12", kFlyerPlain),
    FlyerKind_Of("obj_enemy_17", kFlyerPlain),
    FlyerKind_OwnDestroy("obj_enemy_20"),
    FlyerKind_Of("obj_enemy_19", kFlyerPlain, true, FlyerContact::FullSize),
    FlyerKind_Of("obj_enemy_5", kFlyerSecondary, kFlyerNoEndStep, FlyerContact::Opaque),
};

void FlyerKind_HitShip(GameCtx& c, const FlyerKind& k) { FlyerPattern_HitShip(c, k.contact); }
void FlyerKind_HitShield(GameCtx& c, const FlyerKind& k) { FlyerPattern_HitShield(c, k.contact); }
void FlyerKind_EndStep(GameCtx& c, const FlyerKind&) { FlyerPattern_EndStep(c); }
void FlyerKind_Destroy(GameCtx& c, const FlyerKind& k) { FlyerPattern_Destroy(c, k.reward); }

constexpr bool FlyerKind_HasEndStep(const FlyerKind& k) { return k.endStep; }
constexpr bool FlyerKind_HasDestroy(const FlyerKind& k) { return k.destroy; }

}  // namespace

void FlyerKindsShared_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kFlyerKinds, FlyerKind_HitShip>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player_shield">, kFlyerKinds, FlyerKind_HitShield>(out);
    GameRows_Add<GameRowsByObject<"Step_2">, kFlyerKinds, FlyerKind_EndStep, FlyerKind_HasEndStep>(out);
    GameRows_Add<GameRowsByObject<"Destroy_0">, kFlyerKinds, FlyerKind_Destroy, FlyerKind_HasDestroy>(out);
}
