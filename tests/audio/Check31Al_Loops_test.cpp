// A looping source that plays from past its loop end, heard in the mixed
// samples: it plays on to its buffer's end and goes back to the loop start
// there, instead of stopping.
#include <vector>

#include "AudioTest.h"

namespace {

using audiotest::ALTest;

constexpr float kCheck31AlQ = 1.0f / 32768.0f;

struct Check31AlLoops : ALTest {
    std::vector<int16_t> pcm;

    // A looping mono source over 100 frames (sample i is 100 x (i + 1)) at
    // the device rate, its loop from frame 20 to frame 50, not started yet.
    uint32_t LoopingSource()
    {
        pcm.resize(100);
        for (int32_t i = 0; i < 100; ++i) pcm[static_cast<size_t>(i)] = static_cast<int16_t>((i + 1) * 100);
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, pcm, 48000)));
        alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
        alSourcei(s, AL_LOOPING, 1);
        alSourced(s, AL_SOURCE_LOOP_START, 20.0 / 48000.0);
        alSourced(s, AL_SOURCE_LOOP_END, 50.0 / 48000.0);
        return s;
    }
    int32_t State(uint32_t s)
    {
        int32_t v = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &v);
        return v;
    }
};

TEST_F(Check31AlLoops, PlayedFromPastTheLoopEndItWrapsAtTheBufferEnd)
{
    struct Case {
        const char* name;
        uint32_t param;
        float value;
        uint32_t firstFrame;  // the frame the first output frame plays
    };
    const Case cases[] = {
        {"sample offset past the loop end", AL_SAMPLE_OFFSET, 90.0f, 90},
        {"seconds past the buffer's end (clamped to it)", AL_SEC_OFFSET, 5.0f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t s = LoopingSource();
        alSourcef(s, c.param, c.value);
        alSourcePlay(s);
        const std::vector<float> out = Mix(40);
        // Frame for frame from the first frame to the buffer's end, then the
        // loop start onwards: 40 output frames in all, none silent.
        uint32_t frame = c.firstFrame;
        for (int32_t i = 0; i < 40; ++i) {
            EXPECT_FLOAT_EQ(out[2 * i], pcm[frame] * kCheck31AlQ) << "output frame " << i;
            const bool intoLoopEnd = frame < 50 && frame + 1 >= 50;
            frame = intoLoopEnd || frame + 1 >= 100 ? 20 : frame + 1;
        }
        EXPECT_EQ(State(s), AL_PLAYING);
        Mix(200);  // many laps later it still loops
        EXPECT_EQ(State(s), AL_PLAYING);
        EXPECT_GE(Record(s)->playPosition, 20u);
        EXPECT_LT(Record(s)->playPosition, 50u);
        alSourceStop(s);
    }
}

TEST_F(Check31AlLoops, ALoopEndMovedBeforeThePositionWhilePlayingKeepsLooping)
{
    const uint32_t s = LoopingSource();
    alSourced(s, AL_SOURCE_LOOP_END, 0.0);  // the whole buffer
    alSourcePlay(s);
    Mix(60);
    EXPECT_EQ(Record(s)->playPosition, 60u);
    alSourced(s, AL_SOURCE_LOOP_END, 50.0 / 48000.0);
    // The last frame leads into the loop start, not into itself.
    Record(s)->playPosition = 99;
    Record(s)->positionFraction = 8192;
    const std::vector<float> half = Mix(1);
    EXPECT_FLOAT_EQ(half[0], (pcm[99] + pcm[20]) * 0.5f * kCheck31AlQ);
    Mix(100);
    EXPECT_EQ(State(s), AL_PLAYING);
}

TEST_F(Check31AlLoops, ANonLoopingSourcePastItsLoopEndStillStopsAtTheEnd)
{
    const uint32_t s = LoopingSource();
    alSourcei(s, AL_LOOPING, 0);
    alSourcef(s, AL_SAMPLE_OFFSET, 90.0f);
    alSourcePlay(s);
    const std::vector<float> out = Mix(20);
    // The frame that runs into the end is not produced.
    EXPECT_FLOAT_EQ(out[2 * 8], pcm[98] * kCheck31AlQ);
    EXPECT_FLOAT_EQ(out[2 * 9], 0.0f);
    EXPECT_EQ(State(s), AL_STOPPED);
}

}  // namespace

#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct Check31AlLoopHeard : audiotest::Hearing<audiotest::SoundTest> {
    size_t Check31AlEnds() const
    {
        size_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) n += e.sub == 80;
        return n;
    }
};

TEST_F(Check31AlLoopHeard, ALoopingSoundSetPastItsLoopEndGoesOnLooping)
{
    const int32_t snd = AddWave("snd_check31al_loop.wav", 48000);  // one second
    StartHearing();
    Call("audio_sound_loop_start", {N(snd), N(0.1)});
    Call("audio_sound_loop_end", {N(snd), N(0.5)});
    audiotest::SeenEvents().clear();
    const double voice = Number("audio_play_sound", {N(snd), N(1), N(1)});
    ASSERT_GE(voice, AUDIO_VOICE_BASE);
    Frame();
    Call("audio_sound_set_track_position", {N(voice), N(0.8)});
    for (int32_t frame = 0; frame < 120; ++frame) Frame();  // two seconds
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Check31AlEnds(), 0u);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(from), 4000u);
    const double at = Number("audio_sound_get_track_position", {N(voice)});
    EXPECT_GE(at, 0.1);
    EXPECT_LT(at, 0.5);
}

}  // namespace
