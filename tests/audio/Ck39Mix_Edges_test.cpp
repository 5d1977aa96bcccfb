// The mixer at its edges: many loud voices, hostile pitches and gains, odd
// buffer rates, and sources that end exactly at a block's end.
#include <cmath>
#include <limits>

#include "AudioTest.h"

namespace Ck39Mix_Edges {

using audiotest::ALTest;

struct Ck39MixEdges : ALTest {
    std::vector<PlaybackEndRecord> Ended()
    {
        g_PlaybackEndTracker.Collect(nullptr);
        return g_PlaybackEndTracker.TakeOutput();
    }
};

TEST_F(Ck39MixEdges, ManyFullScaleVoicesStayUnderTheCeilingAndFinite)
{
    std::vector<int16_t> square(4800);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? 32767 : -32768;
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, square);
    for (int i = 0; i < 64; ++i) {
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcef(s, AL_GAIN, 1.0f);
        alSourcePlay(s);
    }
    for (int block = 0; block < 8; ++block) {
        const std::vector<float> out = Mix(512);
        for (float x : out) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::fabs(x), 0.951f) << "block " << block;
        }
    }
}

TEST_F(Ck39MixEdges, HostilePitchesAndGainsGiveFiniteOutputAndEnd)
{
    std::vector<int16_t> tone(480, 16000);
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, tone);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float pitch, gain;
    };
    const Case cases[] = {{1e30f, 1.0f}, {inf, 1.0f}, {nan, 1.0f}, {1.0f, nan}, {1.0f, inf}, {1.0f, 1e30f},
                          {1e-30f, 1.0f}, {-1.0f, 1.0f}};
    for (const Case& c : cases) {
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcef(s, AL_PITCH, c.pitch);
        alSourcef(s, AL_GAIN, c.gain);
        alGetError();
        alSourcePlay(s);
        for (int block = 0; block < 4; ++block)
            for (float x : Mix(256)) ASSERT_TRUE(std::isfinite(x)) << c.pitch << " " << c.gain;
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
}

TEST_F(Ck39MixEdges, EndingExactlyAtTheBlocksEndIsReportedOnceInThatBlock)
{
    // Rates whose step is a whole number: 12 kHz on 48 kHz, 100 frames last 400 output frames.
    struct Case {
        uint32_t rate;
        int32_t frames;
        int32_t block;
    };
    const Case cases[] = {{12000, 100, 400}, {24000, 256, 512}, {48000, 300, 300}, {96000, 600, 300}, {192000, 1200, 150}};
    for (const Case& c : cases) {
        std::vector<int16_t> tone(static_cast<size_t>(c.frames), 8000);
        const uint32_t buffer = Buffer(AL_FORMAT_MONO16, tone, c.rate);
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        g_PlaybackEndTracker.VoiceStarted(s, 400001, 1);
        alSourcePlay(s);
        int32_t state = 0;
        int blocks = 0;
        do {
            Mix(c.block);
            ++blocks;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
        } while (state == AL_PLAYING && blocks < 10);
        const int64_t outputFrames = static_cast<int64_t>(c.frames) * 48000 / c.rate;
        EXPECT_EQ(blocks, (outputFrames + c.block - 1) / c.block) << c.rate;
        EXPECT_EQ(Ended().size(), 1u) << c.rate;
        Mix(c.block);
        EXPECT_TRUE(Ended().empty()) << c.rate;
        alDeleteSources(1, &s);
    }
}


// Loops at the very ends of the buffer, loops shorter than one output frame's
// step, and every sample format at odd rates: the mix reads only the buffer,
// stays finite, and the source keeps playing.
TEST_F(Ck39MixEdges, LoopsAtTheBuffersEndsPlayOnWithinTheData)
{
    struct Case {
        uint32_t format;
        uint32_t rate;
        int32_t loopStart, loopEnd;
        float pitch;
    };
    const Case cases[] = {
        {AL_FORMAT_MONO16, 48000, 99, 100, 1.0f},     {AL_FORMAT_MONO16, 48000, 0, 1, 1.0f},
        {AL_FORMAT_STEREO16, 11025, 98, 100, 3.0f},   {AL_FORMAT_MONO8, 7999, 0, 100, 256.0f},
        {AL_FORMAT_STEREO8, 192000, 50, 51, 256.0f},  {AL_FORMAT_MONO_FLOAT32, 8000, 0, 2, 1e6f},
        {AL_FORMAT_STEREO_FLOAT32, 44100, 97, 100, 0.0039f},
    };
    for (const Case& c : cases) {
        const int32_t channels = static_cast<int32_t>(alFormatChannels(c.format));
        const int32_t bytes = static_cast<int32_t>(alFormatBytes(c.format));
        // 100 frames whose last one is loud and the rest quieter.
        std::vector<uint8_t> data(static_cast<size_t>(100 * channels * bytes));
        for (int32_t f = 0; f < 100; ++f)
            for (int32_t ch = 0; ch < channels; ++ch) {
                uint8_t* p = data.data() + (f * channels + ch) * bytes;
                const float v = f == 99 ? 0.5f : 0.25f;
                if (bytes == 1) *p = static_cast<uint8_t>(128 + v * 127);
                else if (bytes == 2) {
                    const int16_t x = static_cast<int16_t>(v * 32767);
                    memcpy(p, &x, 2);
                } else memcpy(p, &v, 4);
            }
        const uint32_t buffer = Buffer(c.format, data, c.rate);
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        // In seconds, half a frame in so that the frame is not lost to rounding.
        alSourced(s, AL_SOURCE_LOOP_END, (c.loopEnd + 0.5) / c.rate);
        alSourced(s, AL_SOURCE_LOOP_START, (c.loopStart + 0.5) / c.rate);
        ASSERT_EQ(Record(s)->currentBuffer->loopEnd, static_cast<uint32_t>(c.loopEnd));
        ASSERT_EQ(Record(s)->currentBuffer->loopStart, static_cast<uint32_t>(c.loopStart));
        alSourcei(s, AL_LOOPING, 1);
        alSourcef(s, AL_PITCH, c.pitch);
        alSourcePlay(s);
        for (int block = 0; block < 6; ++block) {
            for (float x : Mix(333)) {
                ASSERT_TRUE(std::isfinite(x)) << c.format << " " << c.rate;
                ASSERT_LE(std::fabs(x), 0.51f);
            }
            int32_t state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            ASSERT_EQ(state, AL_PLAYING) << c.format << " " << c.rate;
            ASSERT_LT(Record(s)->playPosition, 100u);
        }
        alSourceStop(s);
        alDeleteSources(1, &s);
    }
}

}  // namespace Ck39Mix_Edges

namespace Ck39Mix_Edges {

// Positions, velocities and orientations that are no number or infinite,
// on the source or the listener, give gains and a Doppler ratio that are
// numbers: a bus effect fed a NaN keeps it in its state for good.
TEST_F(Ck39MixEdges, NonFinite3DSettingsGiveFiniteGains)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {nan, inf, -inf, 3e38f, -3e38f, 0.0f};
    const uint32_t distanceModels[] = {AL_NONE, AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
                                       AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE,
                                       AL_EXPONENT_DISTANCE_CLAMPED};
    const uint32_t s = Source();
    for (uint32_t model : distanceModels) {
        alSourcei(s, AL_DISTANCE_MODEL, static_cast<int32_t>(model));
        for (float a : values)
            for (float b : values)
                for (int what = 0; what < 4; ++what) {
                    alSource3f(s, AL_POSITION, 1, 0, 0);
                    alSource3f(s, AL_VELOCITY, 0, 0, 0);
                    alListener3f(AL_POSITION, 0, 0, 0);
                    alListener3f(AL_VELOCITY, 0, 0, 0);
                    if (what == 0) alSource3f(s, AL_POSITION, a, b, 1);
                    if (what == 1) alSource3f(s, AL_VELOCITY, a, b, 1);
                    if (what == 2) alListener3f(AL_POSITION, a, b, 1);
                    if (what == 3) alListener3f(AL_VELOCITY, a, 1, b);
                    alGetError();
                    ALgains g;
                    AL_ComputeSourceGains(Record(s), context, device, 1.0f, true, &g);
                    for (int k = 0; k < 9; ++k)
                        ASSERT_TRUE(std::isfinite(g.gain[k])) << model << " " << a << " " << b << " " << what;
                    ASSERT_TRUE(std::isfinite(g.doppler)) << model << " " << a << " " << b << " " << what;
                }
    }
}

}  // namespace Ck39Mix_Edges

namespace Ck39Mix_Edges {

// A source played after a block was mixed and before the device moved the
// sources on by it: it was not in that block, so it starts at its first frame
// in the next one instead of a block into the sound (a sound shorter than a
// block would end unheard).
TEST_F(Ck39MixEdges, ASourcePlayedBetweenMixAndAdvanceStartsAtItsFirstFrame)
{
    std::vector<int16_t> ramp(2048);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 16);
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, ramp);
    for (int32_t frames : {256, 4096}) {
        SCOPED_TRACE(frames);
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        g_PlaybackEndTracker.VoiceStarted(s, 400001, 1);
        std::vector<float> out(static_cast<size_t>(frames) * device->channels);
        Mixer_MixBlock(device, out.data(), frames, true);
        alSourcePlay(s);
        Mixer_AdvanceSources(device, frames);
        EXPECT_EQ(Record(s)->playPosition, 0u);
        int32_t state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
        const std::vector<float> heard = Mix(64);
        // Frame 1 of the ramp on both channels (frame 0 is silence).
        EXPECT_NEAR(heard[2], 16.0f / 32768.0f * Record(s)->mixerState.gain[0], 1e-6f);
        EXPECT_GT(heard[2], 0.0f);
        EXPECT_EQ(Record(s)->playPosition, 64u);
        alSourceStop(s);
        alDeleteSources(1, &s);
        g_PlaybackEndTracker.Clear();
    }
}

// A source that this device does not hear was never in a block: it moves on
// by every block all the same, from the block after it was played, and ends.
TEST_F(Ck39MixEdges, ASourceNotHeardHereStillMovesOnAndEnds)
{
    std::vector<int16_t> tone(1000, 1000);
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, tone);
    const uint32_t s = Source();
    alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
    g_PlaybackEndTracker.VoiceStarted(s, 400001, 1);
    alSourcePlayMask(2);
    alSourcePlay(s);
    alSourcePlayMask(1);
    Mix(500);
    EXPECT_EQ(Record(s)->playPosition, 500u);
    Mix(500);
    int32_t state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    g_PlaybackEndTracker.Collect(nullptr);
    EXPECT_EQ(g_PlaybackEndTracker.TakeOutput().size(), 1u);
}

}  // namespace Ck39Mix_Edges
