// The debug overlay's frame: the frame-time samples the main loop records,
// the widget frame begun at the renderer's frame start and drawn at its end,
// the main menu bar and the tool windows, and the real frame rate and
// drawn-frame counter computed every frame, shown or not.
#pragma once

#include <cstdint>
#include <string>

struct DebugTimingSample {
    int64_t start, end;  // microseconds of the run clock
    uint32_t colour;     // red in the lowest byte, alpha in the highest
    const char* name;    // not owned: callers pass literals
};
constexpr int32_t DEBUG_TIMING_MAX_SAMPLES = 1024;

// Frees the widget library's context and font texture (before the GPU goes),
// and the debug views and references of the pass.
void DebugOverlay_Shutdown();

void DebugTiming_BeginFrame();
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
// Ends the frame's samples, draws the overlay when any switch is on, and the
// screen-space debug displays.
void DebugOverlay_Draw();

int32_t DebugTiming_SampleCount();
const DebugTimingSample* DebugTiming_Samples();
int64_t DebugTiming_FrameStart();

// The game's part of the menu bar's version line: " - v" major.minor.revision.build
// and the game's name; empty while no game data is loaded.
std::string DebugOverlay_GameVersionText();

// Frames per second of the last completed frame (its "Total" sample).
float DebugOverlay_RealFrameRate();
// Frames that reached DebugOverlay_Draw.
int32_t DebugOverlay_DrawnFrames();
