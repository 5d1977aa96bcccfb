// The frame loop's rates on the virtual clock: `fps` counts the frames of each
// whole second of the clock, `fps_real` is 1,000,000 over the microseconds the
// frame's work took; and sound on the virtual clock lasts the same frames
// whatever the machine's speed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameHarness.h"
#include "ReplayGame.h"
#include "TestValues.h"
#include "runner/Run_Frame.h"

namespace {

using testval::Num;

// Microseconds of virtual time each step's work takes.
int64_t s_clockWork = 0;

void ReplayClock_Step(CInstance*, CInstance*)
{
    if (auto* clock = dynamic_cast<VirtualFrameClock*>(Run_GetFrameClock())) clock->now += s_clockWork;
}

class ReplayClock : public ::testing::Test {
protected:
    ReplayFiles files;
    GameHarness game{ReplayGame_FillLink};

    void SetUp() override
    {
        s_clockWork = 0;
        g_ReplayGameStep = ReplayClock_Step;
        ASSERT_TRUE(game.Start(ReplayGame_Write(files.dir, true), "-headless"));
    }
    void TearDown() override
    {
        game.Stop();
        g_ReplayGameStep = nullptr;
        EXPECT_EQ(game.ErrorLines(), "");
    }
    // Frames from the sound's start until it no longer plays (-1: not in 200).
    int32_t FramesPlaying(double sound)
    {
        GameHarness_Real("audio_play_sound", {Num(sound), Num(0), Num(0)});
        for (int32_t frames = 1; frames <= 200; ++frames) {
            game.Step();
            if (GameHarness_Real("audio_is_playing", {Num(sound)}) < 0.5) return frames;
        }
        return -1;
    }
};

TEST_F(ReplayClock, FpsCountsTheFramesOfEachWholeSecond)
{
    // Nothing counted before the first second has passed.
    game.Step(10);
    EXPECT_EQ(game.GlobalReal("fps"), 0);
    // At the room's 60 a second, each whole second holds 60 frames.
    game.Step(130);
    EXPECT_EQ(game.GlobalReal("fps"), 60);
    // Half the speed: the next whole second counts 30.
    game.SetGlobal("room_speed", 30);
    game.Step(70);
    EXPECT_EQ(game.GlobalReal("fps"), 30);
}

TEST_F(ReplayClock, FpsRealIsTheRateOfTheFramesWork)
{
    struct Case {
        int64_t workMicros;
        double fpsReal;
    } cases[] = {{4000, 250}, {1000, 1000}, {16000, 62.5}, {40000, 25}};
    for (const Case& c : cases) {
        s_clockWork = c.workMicros;
        game.Step(2);
        EXPECT_FLOAT_EQ(game.GlobalReal("fps_real"), c.fpsReal) << c.workMicros;
    }
    // A frame whose work took no time on the clock gives infinity.
    s_clockWork = 0;
    game.Step();
    EXPECT_TRUE(std::isinf(game.GlobalReal("fps_real")));
}

// The silent device consumes each frame's share of time in whole blocks of
// 1600 frames (1/30 s): a one-second sound ends in the frames just after its
// second, and a second run of the game ends it in the very same frames,
// however long the machine takes.
TEST_F(ReplayClock, ASoundLastsItsTimeInFrames)
{
    const auto plays = [&] {
        std::vector<int32_t> frames;
        game.Step(3);
        frames.push_back(FramesPlaying(0));
        game.Step(7);
        frames.push_back(FramesPlaying(0));
        game.SetGlobal("room_speed", 30);
        game.Step(2);
        frames.push_back(FramesPlaying(0));
        return frames;
    };
    const std::vector<int32_t> first = plays();
    ASSERT_EQ(first.size(), 3u);
    for (int32_t i : {0, 1}) {
        EXPECT_GE(first[i], 60);
        EXPECT_LE(first[i], 62);
    }
    // At 30 frames a second, half the frames.
    EXPECT_GE(first[2], 30);
    EXPECT_LE(first[2], 31);
    game.Stop();
    ASSERT_TRUE(game.Start(ReplayGame_Write(files.dir, true), "-headless"));
    EXPECT_EQ(plays(), first);
}

}  // namespace
