// Frame clock figures that the frame loop publishes each step and the
// built-in variables read.
#pragma once

#include <cstdint>

// Microseconds between the starts of the last two game steps.
inline int64_t g_FrameDeltaMicros = 0;
// Frames counted in the last whole second of the clock.
inline int32_t g_FrameFPS = 0;
// 1,000,000 divided by the microseconds the last frame's measured work took.
inline float g_FrameFPSReal = 0;

inline void FrameClock_SetDelta(int64_t micros) { g_FrameDeltaMicros = micros; }
inline int64_t FrameClock_GetDelta() { return g_FrameDeltaMicros; }
