// The motion part of a frame for a scene of wandering instances: each one
// keeps its previous position and moves by its speeds, wrapping round a
// square field (shared by the collision tests and the collision benchmark).
#pragma once

#include <vector>

#include "objects/Instance.h"

namespace wrappedfield {

inline void Move(const std::vector<CInstance*>& instances, float field)
{
    for (CInstance* i : instances) {
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        float x = i->m_x + i->m_hspeed, y = i->m_y + i->m_vspeed;
        if (x < 0) x += field;
        if (x >= field) x -= field;
        if (y < 0) y += field;
        if (y >= field) y -= field;
        i->SetPosition(x, y);
    }
}

}  // namespace wrappedfield
