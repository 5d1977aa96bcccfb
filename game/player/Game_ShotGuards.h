// What lets a weapon pass through a target untouched: every row of a hit
// table (the main shots', the second shots' and the bomb's) names the guard
// that must hold for the hit to count.
#pragma once

#include <cstdint>

struct GameCtx;

enum class ShotGuard : uint8_t {
    None,
    AlphaOne,            // the target's image_alpha is 1 (not while fading in)
    XscaleOne,           // the target's image_xscale is 1 (not while growing in)
    ViewStill,           // view_speed is 0, then boss_is_dying is false
    NotDying,            // boss_is_dying is false
    CanonsGone,          // no obj_boss_7_canon
    CanonsGoneNotDying,  // no obj_boss_7_canon, then boss_is_dying is false
    CannonFiring         // the target shows the water cannon's firing sprite
};

bool ShotGuard_Holds(GameCtx& c, ShotGuard guard);

