// The wrecks dying tanks and cannons leave (and the stage-4 boss's). They show
// where the thing stood until they have passed out of sight below the view;
// the front cannon's wreck drifts on with its platform instead.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

enum class GroundWreckBody : uint8_t {
    Plain,      // animates unless paused; gone 32 pixels below the view
    Unmanaged,  // keeps its own animation speed; gone 32 pixels below the view unless paused
    Drifting    // animates unless paused, drifts down (not in stage 6); gone past 360 + its height
};

constexpr int32_t kWreckBelowView = 32;
constexpr int32_t kWreckRoomBottom = 360;

void GroundWreck_Step(CInstance* self, CInstance* other, const char* name, GroundWreckBody body)
{
    GameFrame c(self, other, name);
    if (Global<"pause">(c)) {
        if (body != GroundWreckBody::Unmanaged) Self<"image_speed">(c) = 0;
        return;
    }
    if (body != GroundWreckBody::Unmanaged) Self<"image_speed">(c) = 1;
    if (body == GroundWreckBody::Drifting) {
        if (Global<"level">(c) != GameValue(6)) Self<"y">(c) += 0.5;
        if (Self<"y">(c) > GameValue(kWreckRoomBottom) + Self<"sprite_height">(c)) Call<"instance_destroy">(c);
        return;
    }
    if (Self<"y">(c) > Global<"y_camera_end">(c) + GameValue(kWreckBelowView)) Call<"instance_destroy">(c);
}

}  // namespace

#define GROUND_WRECK(object, body)                                       \
    void txs_Object_##object##_Step_0(CInstance* self, CInstance* other) \
    {                                                                    \
        GroundWreck_Step(self, other, __func__, GroundWreckBody::body);  \
    }
#define GROUND_WRECKS(X)                                                                             \
    X(obj_tank_destroyed, Plain)                                                                     \
    X(obj_cannon_1_destroyed, Plain) X(obj_cannon_2_destroyed, Plain) X(obj_boss_4_destroyed, Plain) \
        X(obj_water_cannon_destroyed, Unmanaged) X(obj_front_cannon_destroyed, Drifting)
GROUND_WRECKS(GROUND_WRECK)

void GroundWrecks_AddFunctions(std::vector<GameFunction>& out)
{
#define GROUND_WRECK_ROW(object, body) GAME_FUNCTION(txs_Object_##object##_Step_0),
    out.insert(out.end(), {GROUND_WRECKS(GROUND_WRECK_ROW)});
#undef GROUND_WRECK_ROW
}

#undef GROUND_WRECKS
#undef GROUND_WRECK
