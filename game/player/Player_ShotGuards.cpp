/*
 * Answers whether the condition attached to a shot holds right now, from the other instance of the
 * running event, from globals, or from whether a boss 7 cannon still exists. It only reads, so it
 * can be asked every step.
 */
#include "Game_AssetIds.h"
#include "helpers/Game_Code.h"
#include "player/Game_ShotGuards.h"

bool ShotGuard_Holds(GameCtx& c, ShotGuard guard)
{
    switch (guard) {
    case ShotGuard::None: return true;
    case ShotGuard::AlphaOne: return Other<"image_alpha">(c) == GameValue(1);
    case ShotGuard::XscaleOne: return Other<"image_xscale">(c) == GameValue(1);
    case ShotGuard::ViewStill: return Global<"view_speed">(c) == GameValue(0) && !Global<"boss_is_dying">(c);
    case ShotGuard::NotDying: return !Global<"boss_is_dying">(c);
    case ShotGuard::CanonsGone: return !Call<"instance_exists">(c, obj_boss_7_canon);
    case ShotGuard::CanonsGoneNotDying:
        return !Call<"instance_exists">(c, obj_boss_7_canon) && !Global<"boss_is_dying">(c);
    case ShotGuard::CannonFiring: return Other<"sprite_index">(c) == GameValue(spr_water_cannon_fire);
    }
    // A value that matches no case holds, just as None does.
    return true;
}
