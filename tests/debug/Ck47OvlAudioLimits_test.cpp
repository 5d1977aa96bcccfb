// The Audio window's chart of a follow-on game takes its y limits from that
// game's samples alone: the extremes the game before plotted are gone.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "Ck47OvlNextGame.h"
#include "audio/Mixer.h"
#include "debug/Debug_OverlayWindows.h"

namespace Ck47OvlAudioLimits {

struct Ck47OvlAudioLimits : Ck47OvlNextGame::Ck47OvlNextGameTest {
    // The chart's limits after plotting one mono block of float samples.
    static void Plot(std::vector<float> samples, float* lowest, float* highest)
    {
        auto block = std::make_unique<MixerBlock>();
        block->samples = static_cast<int32_t>(samples.size());
        block->channels = 1;
        block->bytesPerSample = 4;
        memcpy(block->data, samples.data(), samples.size() * sizeof(float));
        std::vector<OverlayPlotPoint> points;
        DebugOverlay_MixPlotPoints(*block, 0, points);
        DebugOverlay_MixPlotLimits(lowest, highest);
    }
};

TEST_F(Ck47OvlAudioLimits, AFollowOnGameChartsOnlyItsOwnSamples)
{
    float lowest = 0, highest = 0;
    Plot({-5.0f, 7.0f}, &lowest, &highest);
    ASSERT_LE(lowest, -5.0f);
    ASSERT_GE(highest, 7.0f);

    NextGame();
    ASSERT_FALSE(HasFatalFailure());
    DebugOverlay_MixPlotLimits(&lowest, &highest);
    EXPECT_EQ(lowest, FLT_MAX) << "nothing plotted yet";
    EXPECT_EQ(highest, FLT_MIN);
    Plot({0.25f, 0.5f}, &lowest, &highest);
    EXPECT_EQ(lowest, 0.25f);
    EXPECT_EQ(highest, 0.5f);
}

}  // namespace Ck47OvlAudioLimits
