// The enemies' shots. Two kinds share their pause, leaving and contacts:
// animated shots keep their own animation speed across pauses; spinning shots
// turn their image by 45 degrees on an alarm. The firer sets depth, direction,
// speed and cur_speed; from then on a shot flies straight (obj_bomb_10 curves,
// obj_bomb_9 drifts down), freezes while paused and ends on leaving the
// visible playfield or on its first contact.
#include "Game_AssetIds.h"
#include "flyers/Flyer_Pattern.h"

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

constexpr double kFlyerShotSpin = 45;
constexpr double kFlyerShotCurveStep = 0.7;
constexpr double kFlyerShotDriftStep = 0.3;

void FlyerShot_Create(GameCtx& c, const FlyerShotKind& kind)
{
    if (kind.animated) Self<"cur_img_speed">(c) = Self<"image_speed">(c);
    else Call<"alarm_set">(c, 0, 1);
}

void FlyerShot_Spin(GameCtx& c, const FlyerShotKind& kind)
{
    if (!Global<"pause">(c)) Self<"image_angle">(c) += kFlyerShotSpin;
    Call<"alarm_set">(c, 0, kind.spinPeriod);
}

void FlyerShot_Step(GameCtx& c, const FlyerShotKind& kind)
{
    if (Game_Paused(c, kind.animated ? kGameFreezeSpeed : kGameFreezeSpeedOnly)) return;
    const bool inside = FlyerPattern_InsideScreen(c);
    if (!inside) Call<"instance_destroy">(c);
    if (kind.motion == FlyerShotMotion::Curve && inside) Self<"direction">(c) += kFlyerShotCurveStep;
    if (kind.motion == FlyerShotMotion::Drift) Self<"y">(c) += kFlyerShotDriftStep;
}

void FlyerShot_HitShip(GameCtx& c)
{
    if (Global<"invincible">(c)) return;
    Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void FlyerShot_HitShield(GameCtx& c)
{
    Call<"instance_destroy">(c);
    Other<"hit_count">(c) += 1;
}

}  // namespace

// Every shot: Create, Step and both contacts; spinning shots an alarm; all
// but obj_bomb_10 the outside-room event.
#define FLYER_SHOT_EVENTS(object, kind)                                                       \
    void txs_Object_##object##_Create_0(CInstance* self, CInstance* other)                    \
    {                                                                                         \
        GameFrame c(self, other, __func__);                                                   \
        FlyerShot_Create(c, kind);                                                            \
    }                                                                                         \
    void txs_Object_##object##_Step_0(CInstance* self, CInstance* other)                      \
    {                                                                                         \
        GameFrame c(self, other, __func__);                                                   \
        FlyerShot_Step(c, kind);                                                              \
    }                                                                                         \
    void txs_Object_##object##_Collision_obj_player(CInstance* self, CInstance* other)        \
    {                                                                                         \
        GameFrame c(self, other, __func__);                                                   \
        FlyerShot_HitShip(c);                                                                 \
    }                                                                                         \
    void txs_Object_##object##_Collision_obj_player_shield(CInstance* self, CInstance* other) \
    {                                                                                         \
        GameFrame c(self, other, __func__);                                                   \
        FlyerShot_HitShield(c);                                                               \
    }
#define FLYER_SHOT_SPIN(object, kind)                                     \
    void txs_Object_##object##_Alarm_0(CInstance* self, CInstance* other) \
    {                                                                     \
        GameFrame c(self, other, __func__);                               \
        FlyerShot_Spin(c, kind);                                          \
    }
#define FLYER_SHOT_OUTSIDE(object)                                        \
    void txs_Object_##object##_Other_0(CInstance* self, CInstance* other) \
    {                                                                     \
        GameFrame c(self, other, __func__);                               \
        Call<"instance_destroy">(c);                                      \
    }

FLYER_SHOT_EVENTS(obj_bomb_1, kFlyerShotAnimated)
FLYER_SHOT_EVENTS(obj_bomb_3, kFlyerShotAnimated)
FLYER_SHOT_EVENTS(obj_bomb_6, kFlyerShotAnimated)
FLYER_SHOT_EVENTS(obj_bomb_12, kFlyerShotAnimated)
FLYER_SHOT_EVENTS(obj_bomb_4, kFlyerShotSpin5)
FLYER_SHOT_EVENTS(obj_bomb_5, kFlyerShotSpin2)
FLYER_SHOT_EVENTS(obj_bomb_9, kFlyerShotDrift)
FLYER_SHOT_EVENTS(obj_bomb_10, kFlyerShotCurve)
FLYER_SHOT_SPIN(obj_bomb_4, kFlyerShotSpin5)
FLYER_SHOT_SPIN(obj_bomb_5, kFlyerShotSpin2)
FLYER_SHOT_SPIN(obj_bomb_9, kFlyerShotDrift)
FLYER_SHOT_SPIN(obj_bomb_10, kFlyerShotCurve)
FLYER_SHOT_OUTSIDE(obj_bomb_1)
FLYER_SHOT_OUTSIDE(obj_bomb_3)
FLYER_SHOT_OUTSIDE(obj_bomb_6)
FLYER_SHOT_OUTSIDE(obj_bomb_12)
FLYER_SHOT_OUTSIDE(obj_bomb_4)
FLYER_SHOT_OUTSIDE(obj_bomb_5)
FLYER_SHOT_OUTSIDE(obj_bomb_9)

#undef FLYER_SHOT_EVENTS
#undef FLYER_SHOT_SPIN
#undef FLYER_SHOT_OUTSIDE

void FlyerShots_AddFunctions(std::vector<GameFunction>& out)
{
#define FLYER_SHOT_ROWS(object)                                                                 \
    GAME_FUNCTION(txs_Object_##object##_Create_0), GAME_FUNCTION(txs_Object_##object##_Step_0), \
        GAME_FUNCTION(txs_Object_##object##_Collision_obj_player),                              \
        GAME_FUNCTION(txs_Object_##object##_Collision_obj_player_shield)
#define FLYER_SHOT_SPIN_ROWS(object) GAME_FUNCTION(txs_Object_##object##_Alarm_0)
#define FLYER_SHOT_OUTSIDE_ROWS(object) GAME_FUNCTION(txs_Object_##object##_Other_0)
    out.insert(out.end(), {
                              FLYER_SHOT_ROWS(obj_bomb_1),         FLYER_SHOT_ROWS(obj_bomb_3),
                              FLYER_SHOT_ROWS(obj_bomb_6),         FLYER_SHOT_ROWS(obj_bomb_12),
                              FLYER_SHOT_ROWS(obj_bomb_4),         FLYER_SHOT_ROWS(obj_bomb_5),
                              FLYER_SHOT_ROWS(obj_bomb_9),         FLYER_SHOT_ROWS(obj_bomb_10),
                              FLYER_SHOT_SPIN_ROWS(obj_bomb_4),    FLYER_SHOT_SPIN_ROWS(obj_bomb_5),
                              FLYER_SHOT_SPIN_ROWS(obj_bomb_9),    FLYER_SHOT_SPIN_ROWS(obj_bomb_10),
                              FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_1), FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_3),
                              FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_6), FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_12),
                              FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_4), FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_5),
                              FLYER_SHOT_OUTSIDE_ROWS(obj_bomb_9),
                          });
#undef FLYER_SHOT_ROWS
#undef FLYER_SHOT_SPIN_ROWS
#undef FLYER_SHOT_OUTSIDE_ROWS
}
