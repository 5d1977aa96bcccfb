// Changes the game thread makes to a playing source after a block was mixed
// and before the device moved the sources on by it: the next block plays
// what the change asks for, from where the mixed block left off.
#include "AudioTest.h"

namespace Ck40Aud {

using audiotest::ALTest;

constexpr int32_t kBlock = 256;

struct Ck40AudMixWindow : ALTest {
    std::vector<int16_t> ramp = std::vector<int16_t>(4096);
    uint32_t source = 0;

    // A mono ramp (frame i holds i * 8) playing at gain 1, one block heard.
    void PlayRamp()
    {
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 8);
        source = Source();
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, ramp)));
        alSourcef(source, AL_PITCH, 1.0f);  // a recycled source keeps its settings
        alSourcePlay(source);
        Mix(kBlock);
    }
    // Mixes a block, runs the change, then moves the sources on by the block.
    void MixThen(const std::function<void()>& change)
    {
        std::vector<float> out(static_cast<size_t>(kBlock) * device->channels);
        Mixer_MixBlock(device, out.data(), kBlock, true);
        change();
        Mixer_AdvanceSources(device, kBlock);
    }
    // The ramp frame the first frame of a block holds (left channel).
    double FrameHeard(const std::vector<float>& block)
    {
        return static_cast<double>(block[0]) * 32768.0 / 8.0 / Record(source)->mixerState.gain[0];
    }
};

TEST_F(Ck40AudMixWindow, ATrackPositionSetBetweenMixAndAdvancePlaysFromThereInTheNextBlock)
{
    struct Case {
        uint32_t param;
        float value;
        uint32_t frame;
    };
    const Case cases[] = {{AL_SAMPLE_OFFSET, 3000.0f, 3000}, {AL_SEC_OFFSET, 0.0625f, 3000},
                          {AL_SAMPLE_OFFSET, 10.0f, 10}, {AL_SEC_OFFSET, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        PlayRamp();
        MixThen([&] { alSourcef(source, c.param, c.value); });
        EXPECT_EQ(Record(source)->playPosition, c.frame);
        const std::vector<float> heard = Mix(64);
        if (c.frame > 0) EXPECT_NEAR(FrameHeard(heard), c.frame, 1e-2);
        else EXPECT_EQ(heard[0], 0.0f);
        EXPECT_NEAR(FrameHeard({heard[2 * 10]}), c.frame + 10, 1e-2);
        EXPECT_EQ(Record(source)->playPosition, c.frame + 64);
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
}

// The block was rendered at the old pitch; it moves the source on by what it
// played, and the new pitch holds from the next block.
TEST_F(Ck40AudMixWindow, APitchSetBetweenMixAndAdvanceTakesHoldFromTheNextBlock)
{
    for (float pitch : {2.0f, 0.5f}) {
        SCOPED_TRACE(pitch);
        PlayRamp();
        MixThen([&] { alSourcef(source, AL_PITCH, pitch); });
        EXPECT_EQ(Record(source)->playPosition, 2u * kBlock);
        const std::vector<float> heard = Mix(64);
        EXPECT_NEAR(FrameHeard(heard), 2.0 * kBlock, 1e-2);
        EXPECT_NEAR(FrameHeard({heard[2 * 8]}), 2.0 * kBlock + 8 * pitch, 1e-2);
        EXPECT_EQ(Record(source)->playPosition, 2u * kBlock + static_cast<uint32_t>(64 * pitch));
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
}

// A gain change does not move the position: the next block goes on from where
// the mixed one ended (its last frame at about the new gain), and a stop holds.
TEST_F(Ck40AudMixWindow, AGainOrStopBetweenMixAndAdvanceKeepsThePlace)
{
    PlayRamp();
    MixThen([&] { alSourcef(source, AL_GAIN, 0.5f); });
    EXPECT_EQ(Record(source)->playPosition, 2u * kBlock);
    const std::vector<float> heard = Mix(kBlock);
    // Ramped to half over the block: the last frame is within a step of it.
    EXPECT_NEAR(FrameHeard({heard[2 * (kBlock - 1)]}), 3.0 * kBlock - 1, 4.0);

    MixThen([&] { alSourceStop(source); });
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    for (float x : Mix(kBlock)) EXPECT_EQ(x, 0.0f);
}

// A source paused after it was mixed into a block was heard through that
// block: it is moved on by it, so a resume does not play the block again.
TEST_F(Ck40AudMixWindow, APauseBetweenMixAndAdvanceResumesAfterTheHeardBlock)
{
    struct Case {
        bool resumeInWindow;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.resumeInWindow);
        PlayRamp();
        MixThen([&] {
            alSourcePause(source);
            if (c.resumeInWindow) alSourcePlay(source);
        });
        EXPECT_EQ(Record(source)->playPosition, 2u * kBlock);
        if (!c.resumeInWindow) {
            for (float x : Mix(kBlock)) EXPECT_EQ(x, 0.0f);
            EXPECT_EQ(Record(source)->playPosition, 2u * kBlock);
            alSourcePlay(source);
        }
        const std::vector<float> heard = Mix(64);
        EXPECT_NEAR(FrameHeard(heard), 2.0 * kBlock, 1e-2);
        EXPECT_EQ(Record(source)->playPosition, 2u * kBlock + 64);
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
}

// A sound shorter than the block, paused after the block that played it
// whole: it has ended (once), and a resume does not play it again.
TEST_F(Ck40AudMixWindow, ASoundPausedAfterTheBlockThatEndedItHasEnded)
{
    std::vector<int16_t> tone(100, 8000);
    source = Source();
    alSourcei(source, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, tone)));
    g_PlaybackEndTracker.VoiceStarted(source, 400001, 1);
    alSourcePlay(source);
    MixThen([&] { alSourcePause(source); });
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    g_PlaybackEndTracker.Collect(nullptr);
    EXPECT_EQ(g_PlaybackEndTracker.TakeOutput().size(), 1u);
}

// A source stopped and played again with another sound after the mix (a voice
// stolen for a new play): the new sound starts at its first frame next block.
TEST_F(Ck40AudMixWindow, ASourceReusedBetweenMixAndAdvanceStartsItsNewSoundAtTheStart)
{
    PlayRamp();
    std::vector<int16_t> other(1024);
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<int16_t>(i * 8);
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, other);
    MixThen([&] {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcePlay(source);
    });
    EXPECT_EQ(Record(source)->playPosition, 0u);
    const std::vector<float> heard = Mix(64);
    EXPECT_NEAR(FrameHeard({heard[2 * 5]}), 5.0, 1e-2);
}

// The loop the block was rendered with moves the source on: loop points or
// the loop flag changed after the mix hold from the next block, which goes on
// from the frame after the mixed block's last.
TEST_F(Ck40AudMixWindow, ALoopChangedBetweenMixAndAdvanceGoesOnFromTheMixedBlock)
{
    // 375 frames at 48 kHz: 2^-7 seconds, exact.
    constexpr double kLoopEnd = 0.0078125;
    struct Case {
        const char* what;
        double loopEndBefore;  // 0: the buffer's end
        std::function<void(uint32_t)> change;
        uint32_t next;  // the first frame of the next block
    };
    const Case cases[] = {
        {"loop end moved to the end", kLoopEnd, [](uint32_t s) { alSourced(s, AL_SOURCE_LOOP_END, 0); }, 137},
        {"loop flag cleared", kLoopEnd, [](uint32_t s) { alSourcei(s, AL_LOOPING, 0); }, 137},
        {"loop end moved before", 0, [](uint32_t s) { alSourced(s, AL_SOURCE_LOOP_END, kLoopEnd); }, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 8);
        source = Source();
        alSourcei(source, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, ramp)));
        alSourcef(source, AL_PITCH, 1.0f);
        alSourcei(source, AL_LOOPING, 1);
        alSourced(source, AL_SOURCE_LOOP_START, 0);
        alSourced(source, AL_SOURCE_LOOP_END, c.loopEndBefore);
        alSourcePlay(source);
        Mix(kBlock);
        MixThen([&] { c.change(source); });
        EXPECT_EQ(Record(source)->playPosition, c.next);
        const std::vector<float> heard = Mix(64);
        EXPECT_NEAR(FrameHeard({heard[2 * 4]}), c.next + 4, 1e-2);
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
}

}  // namespace Ck40Aud
