// The part of the room a view shows (room coordinates); drawing culls to it.
#pragma once

struct DrawRegion {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
