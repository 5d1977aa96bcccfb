// The frame-time sampler on its own: nesting inside "Total", the frame begun
// by a push, the 1,024-sample cap and the frame rate the frame's end gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/Debug_Timing.h"
#include "platform/Timing.h"

namespace {

// A frame already ended, so that each test starts from the state between frames.
void TimingTest_EndFrame() { DebugTiming_EndFrame(DebugTiming_CloseFrame()); }

// Waits for the run clock to move on, so that a sample closed now ends after it began.
void TimingTest_Tick()
{
    const int64_t start = Timing_Time();
    while (Timing_Time() == start) {
    }
}

std::vector<std::string> TimingTest_Names()
{
    std::vector<std::string> names;
    const DebugTimingSample* s = DebugTiming_Samples();
    for (int32_t i = 0; i < DebugTiming_SampleCount(); ++i) names.emplace_back(s[i].name);
    return names;
}

TEST(DebugTiming, SamplesNestInsideTotalAndTheEndGivesItsRate)
{
    TimingTest_EndFrame();
    DebugTiming_BeginFrame();
    DebugTiming_Push(0xff0000ffu, "outer");
    {
        DebugTimingScope inner(0xff00ff00u, "inner");
    }
    DebugTiming_Pop();
    DebugTiming_Push(0xffff0000u, "after");
    DebugTiming_Pop();
    const float rate = DebugTiming_CloseFrame();

    ASSERT_EQ(TimingTest_Names(), (std::vector<std::string>{"Total", "outer", "inner", "after"}));
    const DebugTimingSample* s = DebugTiming_Samples();
    EXPECT_EQ(s[0].colour, 0xff000080u);
    EXPECT_GE(s[0].start, DebugTiming_FrameStart());
    EXPECT_EQ(s[2].colour, 0xff00ff00u);
    EXPECT_GE(s[2].start, s[1].start);
    EXPECT_LE(s[2].end, s[1].end);
    EXPECT_GE(s[3].start, s[1].end);
    EXPECT_GE(s[0].end, s[3].end);
    EXPECT_EQ(rate, 1000000.0f / static_cast<float>(s[0].end - s[0].start));

    DebugTiming_EndFrame(rate);
    EXPECT_EQ(DebugTiming_RealFrameRate(), rate);
}

// After the frame's end the next push begins a new frame; until then pushes
// join the frame, even after its samples were closed.
TEST(DebugTiming, APushBeginsTheFrameOnlyAfterTheEnd)
{
    TimingTest_EndFrame();
    DebugTiming_Push(0xff0000ffu, "first");
    DebugTiming_Pop();
    EXPECT_EQ(TimingTest_Names(), (std::vector<std::string>{"Total", "first"}));
    DebugTiming_CloseFrame();
    DebugTiming_Push(0xff0000ffu, "late");
    DebugTiming_Pop();
    EXPECT_EQ(TimingTest_Names(), (std::vector<std::string>{"Total", "first", "late"}));
    DebugTiming_EndFrame(0);
    DebugTiming_Push(0xff0000ffu, "next");
    EXPECT_EQ(TimingTest_Names(), (std::vector<std::string>{"Total", "next"}));
    TimingTest_EndFrame();
}

// Pushes past 1,024 are dropped; their pops close enclosing samples early, and
// pops with nothing open do nothing.
TEST(DebugTiming, PushesPastTheCapAreDropped)
{
    TimingTest_EndFrame();
    DebugTiming_BeginFrame();
    for (int32_t i = 1; i < DEBUG_TIMING_MAX_SAMPLES; ++i) DebugTiming_Push(0xff0000ffu, "nested");
    DebugTiming_Push(0xff0000ffu, "dropped");
    EXPECT_EQ(DebugTiming_SampleCount(), DEBUG_TIMING_MAX_SAMPLES);
    EXPECT_EQ(TimingTest_Names().back(), "nested");

    const DebugTimingSample* s = DebugTiming_Samples();
    const int32_t last = DEBUG_TIMING_MAX_SAMPLES - 1;
    TimingTest_Tick();
    DebugTiming_Pop();  // the dropped push's pop closes the innermost kept sample
    EXPECT_GT(s[last].end, s[last].start);
    EXPECT_EQ(s[last - 1].end, s[last - 1].start);
    for (int32_t i = 0; i < last; ++i) DebugTiming_Pop();
    const int64_t totalEnd = s[0].end;
    EXPECT_GT(totalEnd, s[0].start);
    TimingTest_Tick();
    DebugTiming_Pop();
    EXPECT_EQ(s[0].end, totalEnd);
    EXPECT_EQ(DebugTiming_SampleCount(), DEBUG_TIMING_MAX_SAMPLES);
    TimingTest_EndFrame();
}

}  // namespace
