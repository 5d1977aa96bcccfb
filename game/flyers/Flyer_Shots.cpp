// The enemies' shots. Two kinds share their pause, leaving and contacts:
// animated shots keep their own animation speed across pauses; spinning shots
// turn their image by 45 degrees on an alarm. The firer sets depth, direction,
// speed and cur_speed; from then on a shot flies straight (obj_bomb_10 curves,
// obj_bomb_9 drifts down), freezes while paused and ends on leaving the
// visible playfield or on its first contact.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Pattern.h"
#include "helpers/Game_Rows.h"

namespace {

enum class FlyerShotMotion : uint8_t { None, Curve, Drift };

struct FlyerShotKind {
    bool animated;
    int32_t spinPeriod;  // spinning shots: steps between two turns
    FlyerShotMotion motion;
};

constexpr FlyerShotKind kFlyerShotAnimated{true, 0, FlyerShotMotion::None};
constexpr FlyerShotKind kFlyerShotSpin5{false, 5, FlyerShotMotion::None};
constexpr FlyerShotKind kFlyerShotSpin2{false, 2, FlyerShotMotion::None};
constexpr FlyerShotKind kFlyerShotDrift{false, 5, FlyerShotMotion::Drift};
constexpr FlyerShotKind kFlyerShotCurve{false, 5, FlyerShotMotion::Curve};

// Every shot: Create, Step and both contacts; spinning shots an alarm; all
// but obj_bomb_10 the outside-room event.
struct FlyerShot {
    const char* object;
    FlyerShotKind kind;
    bool outsideRoom = true;
};

constexpr FlyerShot kFlyerShots[] = {
    {"obj_bomb_1", kFlyerShotAnimated},  {"obj_bomb_3", kFlyerShotAnimated}, {"obj_bomb_6", kFlyerShotAnimated},
    {"obj_bomb_12", kFlyerShotAnimated}, {"obj_bomb_4", kFlyerShotSpin5},    {"obj_bomb_5", kFlyerShotSpin2},
    {"obj_bomb_9", kFlyerShotDrift},     {"obj_bomb_10", kFlyerShotCurve, false},
};

constexpr double kFlyerShotSpin = 45;
constexpr double kFlyerShotCurveStep = 0.7;
constexpr double kFlyerShotDriftStep = 0.3;

void FlyerShot_Create(GameCtx& c, const FlyerShot& shot)
{
    const FlyerShotKind& kind = shot.kind;
    if (kind.animated) Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    else Call<"alarm_set">(c, 0, 1);
}

void FlyerShot_Spin(GameCtx& c, const FlyerShot& shot)
{
    const FlyerShotKind& kind = shot.kind;
    if (!Global<"pause">(c)) Self<"image_angle">(c) += kFlyerShotSpin;
    Call<"alarm_set">(c, 0, kind.spinPeriod);
}

void FlyerShot_Step(GameCtx& c, const FlyerShot& shot)
{
    const FlyerShotKind& kind = shot.kind;
    if (Game_Paused(c, kind.animated ? kGameFreezeSpeed : kGameFreezeSpeedOnly)) return;
    const bool inside = FlyerPattern_InsideScreen(c);
    if (!inside) Call<"instance_destroy">(c);
    if (kind.motion == FlyerShotMotion::Curve && inside) Self<"direction">(c) += kFlyerShotCurveStep;
    if (kind.motion == FlyerShotMotion::Drift) Self<"y">(c) += kFlyerShotDriftStep;
}

void FlyerShot_HitShip(GameCtx& c, const FlyerShot&)
{
    if (Global<"invincible">(c) || Game_ShipFlyingOut(c)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void FlyerShot_HitShield(GameCtx& c, const FlyerShot&)
{
    Call<"instance_destroy">(c);
    Other<"hit_count">(c) += 1;
}

void FlyerShot_Outside(GameCtx& c, const FlyerShot&) { Call<"instance_destroy">(c); }

constexpr bool FlyerShot_Spins(const FlyerShot& shot) { return !shot.kind.animated; }
constexpr bool FlyerShot_LeavesRoom(const FlyerShot& shot) { return shot.outsideRoom; }

}  // namespace

void FlyerShots_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Create_0">, kFlyerShots, FlyerShot_Create>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kFlyerShots, FlyerShot_Step>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kFlyerShots, FlyerShot_HitShip>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player_shield">, kFlyerShots, FlyerShot_HitShield>(out);
    GameRows_Add<GameRowsByObject<"Alarm_0">, kFlyerShots, FlyerShot_Spin, FlyerShot_Spins>(out);
    GameRows_Add<GameRowsByObject<"Other_0">, kFlyerShots, FlyerShot_Outside, FlyerShot_LeavesRoom>(out);
}

