// Which parts of the GPU state the next draw must hand to the back-end: one bit per
// state object or constant buffer, and one per sampler stage from SM_SAMPLER0 up.
#pragma once

#include <cstdint>

enum : uint32_t {
    SM_MATRICES = 0x1, SM_BLEND = 0x2, SM_DEPTH = 0x4, SM_RASTER = 0x8, SM_SAMPLER0 = 0x10,
    SM_PIXEL_MATERIAL = 0x1000, SM_VERTEX_MATERIAL = 0x2000, SM_LIGHTS = 0x4000,
    SM_ALL_BUT_MATRIX_AND_LIGHTS = 0x3ffe, SM_ALL = 0x7fff,
};

// StateManager (Graphics_States) derives from this, so the bits read as StateManager::pending.
struct StateDirty {
    static inline uint32_t pending = 0;
};
