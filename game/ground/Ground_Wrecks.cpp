// The wrecks dying tanks and cannons leave (and the stage-4 boss's). They show
// where the thing stood until they have passed out of sight below the view;
// the front cannon's wreck drifts on with its platform instead.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "helpers/Game_Rows.h"

namespace {

enum class GroundWreckBody : uint8_t {
    Plain,      // animates unless paused; gone 32 pixels below the view
    Unmanaged,  // keeps its own animation speed; gone 32 pixels below the view unless paused
    Drifting    // animates unless paused, drifts down (not in stage 6); gone past 360 + its height
};

constexpr int32_t kWreckBelowView = 32;
constexpr int32_t kWreckRoomBottom = 360;

struct GroundWreck {
    const char* object;
    GroundWreckBody body;
};

constexpr GroundWreck kGroundWrecks[] = {
    {"obj_tank_destroyed", GroundWreckBody::Plain},
    {"obj_cannon_1_destroyed", GroundWreckBody::Plain},
    {"obj_cannon_2_destroyed", GroundWreckBody::Plain},
    {"obj_boss_4_destroyed", GroundWreckBody::Plain},
    {"obj_water_cannon_destroyed", GroundWreckBody::Unmanaged},
    {"obj_front_cannon_destroyed", GroundWreckBody::Drifting},
};

void GroundWreck_Step(GameCtx& c, const GroundWreck& wreck)
{
    const GroundWreckBody body = wreck.body;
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

// Each wreck's Step.
void GroundWrecks_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Step_0">, kGroundWrecks, GroundWreck_Step>(out);
}
