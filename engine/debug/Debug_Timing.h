// The frame-time samples the main loop records for the overlay's FPS window:
// named, nested spans of the frame, "Total" around them all, and the real
// frame rate of the last completed frame.
#pragma once

#include <cstdint>

struct DebugTimingSample {
    int64_t start, end;  // microseconds of the run clock
    uint32_t colour;     // red in the lowest byte, alpha in the highest
    const char* name;    // not owned: callers pass literals
};
constexpr int32_t DEBUG_TIMING_MAX_SAMPLES = 1024;

// Restarts the frame's samples, begins a widget frame (starting the overlay
// with the first frame that has a GPU device) and opens "Total".
void DebugTiming_BeginFrame();
// Opens a sample, beginning the frame first when none is begun.
void DebugTiming_Push(uint32_t colour, const char* name);
void DebugTiming_Pop();

// Brackets the rest of the enclosing block with a frame-time sample.
class DebugTimingScope {
public:
    DebugTimingScope(uint32_t colour, const char* name) { DebugTiming_Push(colour, name); }
    ~DebugTimingScope() { DebugTiming_Pop(); }
    DebugTimingScope(const DebugTimingScope&) = delete;
    DebugTimingScope& operator=(const DebugTimingScope&) = delete;
};

// The main loop's samples (colours packed red in the lowest byte).
constexpr uint32_t DEBUG_TIMING_GC = 0xffff0000u;
constexpr uint32_t DEBUG_TIMING_IO = 0xff00ff00u;
constexpr uint32_t DEBUG_TIMING_UPDATE = 0xff0000ffu;
constexpr uint32_t DEBUG_TIMING_DRAW = 0xff00ffffu;
constexpr uint32_t DEBUG_TIMING_SCROLL = 0xff008080u;

// The frame's end, in two steps around the overlay's drawing. Closing begins
// the frame when none is begun, closes the innermost sample (normally "Total"),
// empties the stack and gives the frame rate "Total" measured. Ending makes
// that rate the real frame rate; the next push begins a new frame.
float DebugTiming_CloseFrame();
void DebugTiming_EndFrame(float frameRate);

int32_t DebugTiming_SampleCount();
const DebugTimingSample* DebugTiming_Samples();
int64_t DebugTiming_FrameStart();
// Frames per second of the last completed frame (its "Total" sample).
float DebugTiming_RealFrameRate();
