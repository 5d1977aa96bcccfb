// The audio library's object layer heard through the mixer: a queue changed
// while it plays, a queued buffer deleted while it plays, and many sources at
// once in a context made twice.
#include <cmath>
#include <limits>
#include <vector>

#include "AudioTest.h"

namespace {

using audiotest::ALTest;

struct Check31AlLayer : ALTest {
    int32_t Int(uint32_t s, uint32_t param)
    {
        // A value no query here should give, so a call that leaves v unwritten fails the
        // comparison instead of passing as 0.
        int32_t v = -12345;
        alGetSourcei(s, param, &v);
        return v;
    }
    float Float(uint32_t s, uint32_t param)
    {
        float v = -12345;
        alGetSourcef(s, param, &v);
        return v;
    }
};

TEST_F(Check31AlLayer, QueuesWhilePlayingAndABufferDeletedWhileQueued)
{
    // Each buffer holds one constant level, so a mixed sample tells which buffer it came from.
    const std::vector<int16_t> a(64, 1000), b(64, 2000), c(64, 3000);
    const uint32_t s = Source();
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    const uint32_t ids[3] = {Buffer(AL_FORMAT_MONO16, a), Buffer(AL_FORMAT_MONO16, b), Buffer(AL_FORMAT_MONO16, c)};
    alSourceQueueBuffers(s, 2, ids);
    alSourcePlay(s);
    // 80 frames play all 64 of a and 16 of b, so one buffer counts as processed while b is under
    // way.
    Mix(80);
    EXPECT_EQ(Int(s, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(Int(s, AL_BUFFERS_PROCESSED), 1);
    uint32_t out = 0;
    alSourceUnqueueBuffers(s, 1, &out);
    EXPECT_EQ(out, ids[0]);
    alSourceQueueBuffers(s, 1, &ids[2]);
    std::vector<float> mixed = Mix(60);  // the rest of b, then c
    // The output is interleaved stereo, so 2 * i is the left sample of frame i. b has 64 - 16 = 48
    // frames left, heard as frames 0 to 47, and c must follow at frame 48 without a gap.
    EXPECT_FLOAT_EQ(mixed[0], 2000 / 32768.0f);
    EXPECT_FLOAT_EQ(mixed[2 * 47], 2000 / 32768.0f);
    EXPECT_FLOAT_EQ(mixed[2 * 48], 3000 / 32768.0f);
    EXPECT_EQ(Int(s, AL_BUFFERS_PROCESSED), 1);
    // c, still queued and playing, deleted: the source lets it go.
    alDeleteBuffers(1, &ids[2]);
    // Only b remains, already played out, so the next mix finds nothing to play: it is silent and
    // the source stops.
    EXPECT_EQ(Int(s, AL_BUFFERS_QUEUED), 1);
    mixed = Mix(32);
    EXPECT_EQ(Int(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_FLOAT_EQ(mixed[0], 0.0f);
    EXPECT_FALSE(alIsBuffer(ids[2]));
}

TEST_F(Check31AlLayer, ManySourcesAtOnceAndAContextMadeTwice)
{
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Open();
        std::vector<int16_t> pcm(256, 64);
        std::vector<uint32_t> sources(300);
        alGenSources(300, sources.data());
        // Source names must start from 1 again in the second round too.
        EXPECT_EQ(sources[0], 1u);
        EXPECT_EQ(sources[299], 300u);
        const uint32_t b = Buffer(AL_FORMAT_MONO16, pcm);
        for (uint32_t s : sources) {
            alSourcei(s, AL_BUFFER, static_cast<int32_t>(b));
            alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
            alSourcef(s, AL_GAIN, 0.5f);
            alSourcePlay(s);
        }
        const std::vector<float> out = Mix(128);
        for (float v : out) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_LE(std::fabs(v), 1.0f);
        }
        // 300 sources at half gain add up to about 300 * 0.5 * 64 / 32768 = 0.29, well above what
        // a few of them would give.
        EXPECT_GT(out[2 * 100], 0.1f);
        for (uint32_t s : sources) EXPECT_EQ(Record(s)->playPosition, 128u);
        // Each source has 128 of its 256 frames left, so this mix runs all of them past the end.
        Mix(256);
        for (uint32_t s : sources) EXPECT_EQ(Int(s, AL_SOURCE_STATE), AL_STOPPED);
    }
}

}  // namespace
