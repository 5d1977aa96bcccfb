// The mixer rendered into blocks on a test device: resampling frame for frame
// and at half rate, loops and queues, the sample-accurate start, gain ramps,
// stereo sources on surround layouts, the 16-bit conversion, and the sources
// it stops.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <utility>

#include "AudioTest.h"
#include "ConsoleCapture.h"
#include "audio/Mixer_Limiter.h"

namespace {

using audiotest::ALTest;

constexpr float Q = 1.0f / 32768.0f;

struct Mixer : ALTest {
    // A playing, non-spatial source over the buffer (full gain on each channel).
    uint32_t Play(uint32_t buffer, bool looping = false)
    {
        const uint32_t s = Source();
        alSourcei(s, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
        alSourcei(s, AL_LOOPING, looping ? 1 : 0);
        alSourcePlay(s);
        return s;
    }
};

std::vector<int16_t> Ramp(int32_t n, int16_t step = 100)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>((i + 1) * step);
    return v;
}

TEST_F(Mixer, Mono16FrameForFrameOnBothChannels)
{
    const std::vector<int16_t> pcm = Ramp(64);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm));
    const std::vector<float> out = Mix(32);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], pcm[i] * Q) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], pcm[i] * Q) << i;
    }
    EXPECT_EQ(Record(s)->playPosition, 32u);
    EXPECT_EQ(Record(s)->positionFraction, 0u);
}

TEST_F(Mixer, HalfRateBufferInterpolatesEveryOtherFrame)
{
    const std::vector<int16_t> pcm = Ramp(64);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm, 24000));
    EXPECT_EQ(Mixer_Step(Record(s), Record(s)->currentBuffer, device), 8192);
    const std::vector<float> out = Mix(16);
    for (int32_t i = 0; i < 16; ++i) {
        const float expect = i % 2 == 0 ? pcm[i / 2] * Q : (pcm[i / 2] + pcm[i / 2 + 1]) * 0.5f * Q;
        EXPECT_FLOAT_EQ(out[2 * i], expect) << i;
    }
    EXPECT_EQ(Record(s)->playPosition, 8u);
}

TEST_F(Mixer, LastFrameInterpolatesTowardsItselfAndTheSourceStopsOnce)
{
    const std::vector<int16_t> pcm = Ramp(10);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm, 24000));
    g_PlaybackEndTracker.VoiceStarted(s, 400001, 3);
    std::vector<float> out = Mix(32);
    // Frame 18 is the last frame itself; frame 19 would lie half-way past it
    // and is not produced; after it the block is silent.
    EXPECT_FLOAT_EQ(out[2 * 18], pcm[9] * Q);
    EXPECT_FLOAT_EQ(out[2 * 19], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 31], 0.0f);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
    EXPECT_EQ(Record(s)->playPosition, 0u);
    Mix(32);  // a stopped source is reported once
    g_PlaybackEndTracker.Collect();
    const std::vector<PlaybackEndRecord> ended = g_PlaybackEndTracker.TakeOutput();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].voiceId, 400001);
    EXPECT_FALSE(ended[0].stopped);
}

TEST_F(Mixer, LoopingSourceWrapsToLoopStartPlusTheOvershoot)
{
    const std::vector<int16_t> pcm = Ramp(100);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm, 1000), true);
    alSourced(s, AL_SOURCE_LOOP_START, 0.020);  // frame 20
    alSourced(s, AL_SOURCE_LOOP_END, 0.050);    // frame 50
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    Record(s)->playPosition = 45;
    // Three frames per output frame (3000 Hz against 1000... via pitch).
    alSourcef(s, AL_PITCH, 144.0f);  // 144 x 1000 / 48000 = 3 frames per output frame
    const std::vector<float> out = Mix(4);
    // 45, 48, then 51 wraps to 21, then 24; the source ends at 27.
    EXPECT_FLOAT_EQ(out[0], pcm[45] * Q);
    EXPECT_FLOAT_EQ(out[2], pcm[48] * Q);
    EXPECT_FLOAT_EQ(out[4], pcm[21] * Q);
    EXPECT_FLOAT_EQ(out[6], pcm[24] * Q);
    EXPECT_EQ(Record(s)->playPosition, 27u);
    EXPECT_EQ(Record(s)->state, AL_PLAYING);
    // The frame before the loop end interpolates towards the loop start.
    Record(s)->playPosition = 49;
    Record(s)->positionFraction = 8192;
    alSourcef(s, AL_PITCH, 1.0f);
    const std::vector<float> half = Mix(1);
    EXPECT_FLOAT_EQ(half[0], (pcm[49] + pcm[20]) * 0.5f * Q);
}

TEST_F(Mixer, AZeroLengthLoopPlaysToTheEnd)
{
    const std::vector<int16_t> pcm = Ramp(8);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm), true);
    ALbuffer* b = Record(s)->currentBuffer;
    b->loopStart = 4;
    b->loopEnd = 4;
    Mix(16);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
}

TEST_F(Mixer, QueuedBuffersHandOverWithoutAGap)
{
    const std::vector<int16_t> a = Ramp(4, 100), b = Ramp(4, 1000);
    const uint32_t s = Source();
    alSourcei(s, AL_SOURCE_NONSPATIAL, 1);
    uint32_t queue[2] = {Buffer(AL_FORMAT_MONO16, a, 24000), Buffer(AL_FORMAT_MONO16, b, 24000)};
    alSourceQueueBuffers(s, 2, queue);
    alSourcePlay(s);
    const std::vector<float> out = Mix(10);
    // Output frame 7 lies half-way between a's last frame and b's first.
    EXPECT_FLOAT_EQ(out[2 * 7], (a[3] + b[0]) * 0.5f * Q);
    EXPECT_FLOAT_EQ(out[2 * 8], b[0] * Q);
    EXPECT_EQ(Record(s)->currentBuffer->id, queue[1]);
    EXPECT_EQ(Record(s)->buffersProcessed, 1u);
    EXPECT_EQ(Record(s)->playPosition, 1u);
    Mix(10);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
    EXPECT_EQ(Record(s)->buffersProcessed, 2u);
}

TEST_F(Mixer, ASourcePlayedAfterTheLastBlockStartsPartWayIn)
{
    std::vector<int16_t> pcm(4800, 1000);
    Mixer_LastMixTime.store(1'000'000'000);
    alSetTickTime(1'010'000'000);  // the tick 10 ms after the previous block ended
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm));
    const std::vector<float> out = Mix(1600);
    EXPECT_FLOAT_EQ(out[2 * 479], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 480], 1000 * Q);
    EXPECT_EQ(Record(s)->startDelay, 1120);
    EXPECT_EQ(Record(s)->playPosition, 1120u);  // advanced by the frames it was mixed
    // The delay is measured in output frames: a 24 kHz buffer starts at the same frame.
    const uint32_t t = Play(Buffer(AL_FORMAT_MONO16, pcm, 24000));
    Mixer_LastMixTime.store(1'000'000'000);
    alSourcePlay(t);
    Mix(1600);
    EXPECT_EQ(Record(t)->startDelay, 1120);
    EXPECT_EQ(Record(t)->playPosition, 560u);
    alSetTickTime(0);
}

TEST_F(Mixer, GainChangesRampOverTheBlockButNotOnTheFirstOne)
{
    std::vector<int16_t> pcm(1000, 16384);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm));
    alSourcef(s, AL_GAIN, 0.5f);
    std::vector<float> out = Mix(100);
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // the first block starts at its target
    EXPECT_FLOAT_EQ(out[2 * 99], 0.25f);
    float gain = 0;
    alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.5f);
    alSourcef(s, AL_GAIN, 1.0f);
    out = Mix(100);
    for (int32_t ch = 0; ch < 2; ++ch) {
        EXPECT_FLOAT_EQ(out[ch], 0.25f);
        EXPECT_NEAR(out[2 * 50 + ch], 0.5f * (0.5f + 0.5f * 50 / 100), 1e-6);
        EXPECT_NEAR(out[2 * 99 + ch], 0.5f * (0.5f + 0.5f * 99 / 100), 1e-6);
    }
    out = Mix(100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);  // the ramp ended at its target
}

TEST_F(Mixer, StereoSourcesOnSurroundLayouts)
{
    // Left channel 0.5, right channel 0.25.
    const std::vector<int16_t> pcm = {16384, 8192, 16384, 8192};
    struct Case {
        uint32_t format;
        std::vector<float> frame;  // in the device's channel order
    } cases[] = {
        {AL_FORMAT_STEREO_FLOAT32, {0.5f, 0.25f}},
        {AL_FORMAT_MONO_FLOAT32, {0.707f * 0.75f}},
        {AL_FORMAT_QUAD32, {0.5f, 0.25f, 0.5f, 0.25f}},
        // FL FR FC LFE BL BR: the centre gets both at 0.707, the LFE nothing.
        {AL_FORMAT_51CHN32, {0.5f, 0.25f, 0.707f * 0.75f, 0.0f, 0.5f, 0.25f}},
        // FL FR FC LFE BC SL SR: the side speakers get nothing.
        {AL_FORMAT_61CHN32, {0.5f, 0.25f, 0.707f * 0.75f, 0.0f, 0.707f * 0.75f, 0.0f, 0.0f}},
        {AL_FORMAT_71CHN32, {0.5f, 0.25f, 0.707f * 0.75f, 0.0f, 0.5f, 0.25f, 0.25f, 0.125f}},
    };
    for (const Case& c : cases) {
        Open(c.format);
        Play(Buffer(AL_FORMAT_STEREO16, pcm));
        const std::vector<float> out = Mix(1);
        ASSERT_EQ(out.size(), c.frame.size()) << std::hex << c.format;
        for (size_t k = 0; k < c.frame.size(); ++k) EXPECT_NEAR(out[k], c.frame[k], 1e-6) << std::hex << c.format << " " << k;
    }
}

// Samples inside full scale become 16-bit by truncation; a loud source is
// turned down by the output limiter, so even 1.5 never reaches 32767.
TEST_F(Mixer, SixteenBitOutputTruncatesAndStaysUnderFullScale)
{
    Open(AL_FORMAT_STEREO16);
    const std::vector<float> quiet = {0.5f, -0.25f, 0.3f, -0.3f, 0.0f, 0.0f};
    Play(Buffer(AL_FORMAT_STEREO_FLOAT32, quiet));
    int16_t out[4] = {};
    Mixer_MixBlock(device, out, 2, true);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -8192);
    EXPECT_EQ(out[2], 9830);
    EXPECT_EQ(out[3], -9830);

    Open(AL_FORMAT_STEREO16);
    const std::vector<float> loud = {1.5f, -1.5f, 0.5f, -0.25f, 0.0f, 0.0f};
    Play(Buffer(AL_FORMAT_STEREO_FLOAT32, loud));
    int16_t turned[6] = {};
    Mixer_MixBlock(device, turned, 3, true);
    const int16_t ceiling = static_cast<int16_t>(MIXER_LIMIT_CEILING * 32768.0f);
    EXPECT_GT(turned[0], 0);
    EXPECT_LE(turned[0], ceiling);
    EXPECT_LT(turned[1], 0);
    EXPECT_GE(turned[1], -ceiling);
}

TEST_F(Mixer, SourcesWithoutAResamplerAreReportedButStillAdvance)
{
    ConsoleCapture capture;
    std::vector<double> pcm(8, 0.5);
    const uint32_t s = Play(Buffer(AL_FORMAT_STEREO_DOUBLE_EXT, pcm));
    const std::vector<float> out = Mix(2);
    EXPECT_NE(std::string(capture.release.Text()).find("no mixing function for 2 source channels 8 source bytes\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_EQ(Record(s)->playPosition, 2u);
}

TEST_F(Mixer, ListenerMasksChooseTheDevice)
{
    std::vector<int16_t> pcm(10, 8192);
    const uint32_t s = Play(Buffer(AL_FORMAT_MONO16, pcm));
    alSourceListenerMask(s, 2);
    const std::vector<float> out = Mix(2);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_EQ(Record(s)->playPosition, 2u);  // advanced all the same
}

TEST_F(Mixer, WithoutABusManagerTheBlockIsLeftAsItWas)
{
    delete g_pAudioBusManager;
    g_pAudioBusManager = nullptr;
    std::vector<int16_t> pcm(10, 8192);
    Play(Buffer(AL_FORMAT_MONO16, pcm));
    const std::vector<float> out = Mix(2);
    EXPECT_EQ(out[0], -99.0f);
}

// The resampling rules frame by frame, as plainly as they can be written.
int32_t ReferenceResample(float* out, int32_t n, const ALbuffer* b, const ALsource* s, uint32_t step)
{
    uint32_t p = s->playPosition, f = s->positionFraction;
    auto loops = [&](const ALbuffer* x) { return s->looping && x->loopEnd > x->loopStart; };
    // A looping static buffer goes back to its loop start at the end of its data.
    const bool queued = s->queueFirst != nullptr;
    auto sample = [](const ALbuffer* x, uint32_t at) {
        int16_t v;
        memcpy(&v, x->data + 2 * at, 2);
        return v * Q;
    };
    for (int32_t i = 0; i < n; ++i) {
        const ALbuffer* qb = b;
        uint32_t q = p + 1;
        if (loops(b) && p < b->loopEnd && p + 1 >= b->loopEnd) {
            q = b->loopStart;
        } else if (p + 1 >= b->frameCount && loops(b) && !queued) {
            q = b->loopStart;
        } else if (p + 1 >= b->frameCount) {
            qb = b->queueNext ? b->queueNext : b;
            q = b->queueNext ? 0 : p;
        }
        const float t = f / 16384.0f;
        out[i] = sample(b, p) * (1.0f - t) + sample(qb, q) * t;
        const uint32_t before = p;
        f += step;
        p += f >> 14;
        f &= 16383;
        if (loops(b) && before < b->loopEnd && p >= b->loopEnd) {
            p = (p - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
        } else if (p >= b->frameCount && loops(b) && !queued) {
            p = (p - b->frameCount) % (b->loopEnd - b->loopStart) + b->loopStart;
        } else {
            while (p >= b->frameCount) {
                if (!b->queueNext) return i;
                p -= b->frameCount;
                b = b->queueNext;
            }
        }
    }
    return n;
}

TEST_F(Mixer, RunsOfFramesMatchTheFrameByFrameRules)
{
    uint32_t seed = 12345;
    auto next = [&](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const std::vector<int16_t> a = Ramp(40, 300), b = Ramp(40, -200);
    std::deque<std::vector<int16_t>> kept;  // the buffers' samples
    auto part = [&](const std::vector<int16_t>& from) -> const std::vector<int16_t>& {
        return kept.emplace_back(from.begin(), from.begin() + 1 + next(39));
    };
    for (int32_t round = 0; round < 300; ++round) {
        const uint32_t s = Source();
        const uint32_t first = Buffer(AL_FORMAT_MONO16, part(a));
        if (next(3) == 0) {
            const uint32_t second = Buffer(AL_FORMAT_MONO16, part(b));
            const uint32_t queue[2] = {first, second};
            alSourceQueueBuffers(s, 2, queue);
        } else {
            alSourcei(s, AL_BUFFER, static_cast<int32_t>(first));
            alSourcei(s, AL_LOOPING, next(2));
        }
        ALsource* r = Record(s);
        ALbuffer* buffer = r->currentBuffer;
        buffer->loopStart = next(buffer->frameCount);
        buffer->loopEnd = buffer->loopStart + 1 + next(buffer->frameCount - buffer->loopStart);
        r->playPosition = next(buffer->frameCount);
        r->positionFraction = next(16384);
        r->pitch = 0.05f * static_cast<float>(1 + next(120));
        r->dopplerRatio = 1.0f;
        const uint32_t step = static_cast<uint32_t>(Mixer_Step(r, buffer, device));
        const int32_t frames = 1 + static_cast<int32_t>(next(64));
        std::vector<float> fast(static_cast<size_t>(frames), -9), plain(static_cast<size_t>(frames), -9);
        const int32_t produced = Mixer_ResampleMono16(fast.data(), frames, buffer, r, device);
        const int32_t expected = ReferenceResample(plain.data(), frames, buffer, r, step);
        ASSERT_EQ(produced, expected) << "round " << round;
        for (int32_t i = 0; i < produced; ++i) ASSERT_FLOAT_EQ(fast[i], plain[i]) << "round " << round << " frame " << i;
    }
}

TEST(MixerParts, AccumulateRampsEachPairFromItsOwnStart)
{
    ALCdevice_struct device;
    AL_SetupPanning(&device);
    const float src[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float dst[8] = {};
    const float previous[9] = {0.0f, 1.0f};
    const float target[9] = {1.0f, 1.0f};
    Mixer_AccumulateRamped(&device, 1, src, 2, dst, previous, target, 4, 0, 4);
    EXPECT_FLOAT_EQ(dst[0], 0.0f);
    EXPECT_FLOAT_EQ(dst[2], 0.25f);
    EXPECT_FLOAT_EQ(dst[6], 0.75f);
    EXPECT_FLOAT_EQ(dst[7], 1.0f);  // no change: constant
    // Gains at or below 0.001 add nothing.
    float quiet[2] = {};
    const float tiny[9] = {0.001f, 0.001f};
    Mixer_AccumulateRamped(&device, 1, src, 2, quiet, tiny, tiny, 0, 0, 1);
    EXPECT_EQ(quiet[0], 0.0f);
}

// The block log keeps its own copy of each block of the latest round: the
// device's buffer may be overwritten or freed once the block is logged.
TEST_F(Mixer, BlockLogCopiesTheLatestRound)
{
    Mixer_BlockLog.count = 0;
    Mixer_BlockLog.restart = false;
    const std::vector<int16_t> pcm = Ramp(64);
    Play(Buffer(AL_FORMAT_MONO16, pcm));
    auto* out = new float[64];
    Mixer_MixBlock(device, out, 32, true);
    const std::vector<float> mixed(out, out + 64);
    std::fill(out, out + 64, 7.0f);
    delete[] out;
    std::vector<float> second(64);
    Mixer_MixBlock(device, second.data(), 32, true);  // no advance between: the same round

    auto log = std::make_unique<MixerBlockLogRecord>();
    Mixer_CopyBlockLog(*log);
    ASSERT_EQ(log->count, 2);
    const MixerBlock& b = log->blocks[0];
    EXPECT_EQ(b.samples, 64);
    EXPECT_EQ(b.channels, 2);
    EXPECT_EQ(b.bytesPerSample, 4);
    std::vector<float> copied(64);
    memcpy(copied.data(), b.data, 64 * sizeof(float));
    EXPECT_EQ(copied, mixed);
    EXPECT_FLOAT_EQ(copied[2], pcm[1] * Q);

    // The advance ends the round; its blocks stay readable until the next one.
    Mixer_AdvanceSources(device, 32);
    Mixer_CopyBlockLog(*log);
    EXPECT_EQ(log->count, 2);
    const std::vector<float> next = Mix(32);
    Mixer_CopyBlockLog(*log);
    ASSERT_EQ(log->count, 1);
    memcpy(copied.data(), log->blocks[0].data, 64 * sizeof(float));
    EXPECT_EQ(copied, next);
    EXPECT_FLOAT_EQ(copied[0], pcm[32] * Q);
}

TEST(MixerBlockLog, BoundsBlocksAndSamples)
{
    std::vector<uint8_t> source(MIXER_LOG_BLOCK_BYTES * 2);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
    const struct {
        int32_t frames, channels, bytes, samples;
        bool copied;
    } cases[] = {
        {100, 2, 2, 200, true},     // fits
        {8192, 2, 4, 8192, true},   // 64 KiB of floats cut to the capacity
        {8192, 6, 4, 8190, true},   // cut to whole frames
        {16384, 2, 2, 16384, true}, // 16-bit: twice the samples in the same bytes
        {100, 2, 3, 200, false},    // an unknown width copies no data
        {0, 2, 4, 0, false},
        {100, 0, 4, 0, false},
    };
    for (const auto& c : cases) {
        Mixer_BlockLog.restart = true;
        Mixer_LogBlock(source.data(), c.frames, c.channels, c.bytes);
        const MixerBlock& b = Mixer_BlockLog.blocks[0];
        ASSERT_EQ(Mixer_BlockLog.count, 1);
        EXPECT_EQ(b.samples, c.samples) << c.frames << "x" << c.channels << "x" << c.bytes;
        EXPECT_EQ(b.channels, c.channels);
        EXPECT_EQ(b.bytesPerSample, c.bytes);
        if (c.copied) {
            EXPECT_EQ(memcmp(b.data, source.data(), static_cast<size_t>(c.samples * c.bytes)), 0);
        }
    }
    // More blocks in one round than the log holds: the first ones are kept.
    Mixer_BlockLog.restart = true;
    for (int32_t i = 0; i < MIXER_LOG_BLOCKS + 3; ++i) Mixer_LogBlock(source.data(), 10 + i, 1, 2);
    EXPECT_EQ(Mixer_BlockLog.count, MIXER_LOG_BLOCKS);
    for (int32_t i = 0; i < MIXER_LOG_BLOCKS; ++i) EXPECT_EQ(Mixer_BlockLog.blocks[i].samples, 10 + i);
    Mixer_BlockLog.restart = true;
    Mixer_LogBlock(nullptr, 10, 1, 2);  // a null buffer logs an empty block, never reads
    EXPECT_EQ(Mixer_BlockLog.blocks[0].samples, 0);
}

}  // namespace
