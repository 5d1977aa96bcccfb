/*
 * Records when named spans of a frame start and end, in one static record. Beginning a frame
 * resets it and opens the outermost sample; pushes and pops then nest through a stack of pointers
 * into the sample array. Closing turns the first sample's length into a frame rate, and ending
 * stores the rate it is given.
 */
#include "debug/Debug_Timing.h"

#include "debug/Debug_OverlayBackend.h"
#include "platform/Timing.h"
#include "render/Graphics_Device.h"
#include "render/Render_State.h"

namespace {

struct FrameTiming {
    DebugTimingSample samples[DEBUG_TIMING_MAX_SAMPLES];
    // Points into samples, which never moves, so the pointers hold for the whole frame.
    DebugTimingSample* stack[DEBUG_TIMING_MAX_SAMPLES];
    int32_t count = 0;
    int32_t depth = 0;
    bool begun = false;
    int64_t start = 0;
    float realFrameRate = 0;
};
FrameTiming s_Timing;

}  // namespace

void DebugTiming_BeginFrame()
{
    FrameTiming& t = s_Timing;
    // Set ahead of the push at the end, which would otherwise call back into this function.
    t.begun = true;
    t.depth = 0;
    t.count = 0;
    t.start = Timing_Time();
    g_Render.stats = RenderStats{};  // the FPS window's title shows this frame's counts
    if (!DebugOverlay_IsInitialised() && g_Render.device.gpu) {
        // The overlay starts with the first frame that has a GPU device. Its
        // start empties the sample stack and clears frame-begun, so the
        // "Total" push below begins the frame once more.
        t.depth = 0;
        t.begun = false;
        DebugOverlay_Init();
    }
    DebugOverlay_BeginLibraryFrame();
    DebugTiming_Push(0xff000080u, "Total");
}

void DebugTiming_Push(uint32_t colour, const char* name)
{
    FrameTiming& t = s_Timing;
    if (!t.begun) DebugTiming_BeginFrame();
    // This bounds the stack too, as depth only grows together with count.
    if (t.count >= DEBUG_TIMING_MAX_SAMPLES) return;
    DebugTimingSample& s = t.samples[t.count++];
    t.stack[t.depth++] = &s;
    s.start = Timing_Time();
    // A sample still open reads as having no length.
    s.end = s.start;
    s.colour = colour;
    s.name = name;
}

void DebugTiming_Pop()
{
    FrameTiming& t = s_Timing;
    if (t.depth > 0) t.stack[--t.depth]->end = Timing_Time();
}

float DebugTiming_CloseFrame()
{
    FrameTiming& t = s_Timing;
    if (!t.begun) DebugTiming_BeginFrame();
    DebugTiming_Pop();
    t.depth = 0;
    const int64_t total = t.count > 0 ? t.samples[0].end - t.samples[0].start : 0;
    // Microseconds to frames per second: a total of 20,000 gives 50.
    return 1000000.0f / static_cast<float>(total);
}

void DebugTiming_EndFrame(float frameRate)
{
    s_Timing.realFrameRate = frameRate;
    // The samples and their count are left alone, so they can be read until the next frame begins.
    s_Timing.begun = false;
}

int32_t DebugTiming_SampleCount() { return s_Timing.count; }
const DebugTimingSample* DebugTiming_Samples() { return s_Timing.samples; }
int64_t DebugTiming_FrameStart() { return s_Timing.start; }
float DebugTiming_RealFrameRate() { return s_Timing.realFrameRate; }
