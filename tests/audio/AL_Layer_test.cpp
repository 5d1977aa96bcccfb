// The audio library's object layer: source recycling, parameter ranges and
// their errors, offsets, buffer changes by state, queues, buffer data, loop
// points, the error word and the WAVE reader.
#include <cstdint>
#include <limits>
#include <vector>

#include "AudioTest.h"
#include "Pack_Audio.h"

namespace {

using audiotest::ALTest;

// Drives the audio library through its public al and alut calls, then checks the results both
// through the getters and in the records behind them, because the two can differ: a target gain or
// a stored play position is not what a getter reports. Reading the error word clears it, so each
// alGetError check covers the calls made since the previous read. The WAVE tests assemble their
// images from bytes with Chunk, Fmt and Riff, so that single parts can be left malformed.
struct ALLayer : ALTest {};

TEST_F(ALLayer, DeletedSourcesComeBackMostRecentFirstWithTheirSettings)
{
    uint32_t ids[3];
    alGenSources(3, ids);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[2], 3u);
    std::vector<int16_t> pcm(100);
    const uint32_t buffer = Buffer(AL_FORMAT_MONO16, pcm);
    alSourcef(ids[1], AL_GAIN, 0.25f);
    alSourcei(ids[1], AL_BUFFER, static_cast<int32_t>(buffer));
    // Deletes source 2 and then source 3; this order decides which one comes back first.
    alDeleteSources(2, ids + 1);

    uint32_t again[3];
    alGenSources(3, again);
    EXPECT_EQ(again[0], 3u);  // deleted last, so first off the free list
    EXPECT_EQ(again[1], 2u);
    EXPECT_EQ(again[2], 4u);  // a new identifier only once the free list is empty
    ALsource* recycled = Record(2);
    ASSERT_NE(recycled, nullptr);
    // The gain set before the delete is still there: neither deleting nor generating again resets
    // a source's record.
    EXPECT_EQ(recycled->targetGain, 0.25f);
    int32_t hasBuffer = 0;
    alGetSourcei(2, AL_BUFFER, &hasBuffer);
    EXPECT_EQ(hasBuffer, 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(ALLayer, SourceParametersAndTheirErrors)
{
    const uint32_t s = Source();
    // The rows share one source and run in order, so the pitch carries over from row to row. Pitch
    // 0 is accepted but stored as 0.001, -1 is refused and leaves 0.001, and after 2 is set none
    // of the later rows may disturb it.
    struct Case {
        uint32_t param;
        float value;
        uint32_t error;
        float pitchAfter;  // read back as AL_PITCH (NaN: not checked)
    } cases[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
        {AL_PITCH, 2.0f, AL_NO_ERROR, 2.0f},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 2.0f},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 2.0f},
        {AL_DOPPLER_FACTOR, 1.0f, AL_NO_ERROR, 2.0f},
        {AL_GAIN, std::numeric_limits<float>::quiet_NaN(), AL_INVALID_VALUE, 2.0f},
        {0x1234, 1.0f, AL_INVALID_ENUM, 2.0f},
    };
    for (const Case& c : cases) {
        alSourcef(s, c.param, c.value);
        // Read straight after the set, before the getter below can add an error of its own.
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param << " " << c.value;
        float pitch = 0;
        alGetSourcef(s, AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, c.pitchAfter) << std::hex << c.param;
    }
    // The gain set is the target; the gain read is the one in effect until a block is mixed.
    alSourcef(s, AL_GAIN, 0.5f);
    float gain = 0;
    alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_EQ(gain, 1.0f);
    // Getters name the unknown source; setters on it do nothing.
    alGetSourcef(999, AL_GAIN, &gain);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alSourcef(999, AL_GAIN, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The source is known here; it is the null output pointer that is refused.
    alGetSourcei(s, AL_GAIN, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // Integer reads of float fields saturate (the maximum distance starts at FLT_MAX).
    int32_t distance = 0;
    alGetSourcei(s, AL_MAX_DISTANCE, &distance);
    // FLT_MAX does not fit an int32_t, and a plain cast of it would be undefined in C++, so the
    // getter has to limit the value first.
    EXPECT_EQ(distance, INT32_MAX);
}

TEST_F(ALLayer, OffsetsClampToTheBufferAndReadZeroUnlessPlaying)
{
    const uint32_t s = Source();
    alSourcef(s, AL_SEC_OFFSET, 2.0f);  // no buffer: nothing changes, no error
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Record(s)->playPosition, 0u);

    // 50000 frames at 44100 Hz last about 1.13 seconds. An offset of 2 seconds would be frame
    // 88200, so it is cut to the buffer's end, 50000.
    std::vector<int16_t> pcm(50000);
    alSourcei(s, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, pcm, 44100)));
    alSourcef(s, AL_SEC_OFFSET, 2.0f);
    EXPECT_EQ(Record(s)->playPosition, 50000u);
    // A fractional sample offset is cut down, not rounded: 1234.9 gives frame 1234.
    alSourcef(s, AL_SAMPLE_OFFSET, 1234.9f);
    EXPECT_EQ(Record(s)->playPosition, 1234u);

    // Starts at -1 so that the 0 checked below must have been written by the getter.
    int32_t offset = -1;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 0);  // initial: stored position not reported
    // Playing from the initial state keeps the offset set beforehand, so the stored 1234 now
    // becomes visible.
    alSourcePlay(s);
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 1234);
    float seconds = 0;
    alGetSourcef(s, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 1234.0f / 44100.0f);
    alSourceStop(s);
    alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 0);
}

TEST_F(ALLayer, BufferChangesOnlyWhenStoppedOrInitial)
{
    const uint32_t s = Source();
    std::vector<int16_t> pcm(10);
    const int32_t b = static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, pcm));
    alSourcei(s, AL_BUFFER, b);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The second pass pauses the source that the first pass left playing, so both states are
    // covered. In each, detaching the buffer is an error and the buffer stays attached.
    for (void (*change)(uint32_t) : {alSourcePlay, alSourcePause}) {
        change(s);
        alSourcei(s, AL_BUFFER, 0);
        EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
        EXPECT_EQ(Record(s)->currentBuffer->id, static_cast<uint32_t>(b));
    }
    // Stopping is what makes the detach below legal; the same call was refused while playing and
    // while paused.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Record(s)->currentBuffer, nullptr);
}

TEST_F(ALLayer, UnqueueNeedsEnoughProcessedBuffers)
{
    const uint32_t s = Source();
    std::vector<int16_t> pcm(10);
    uint32_t queue[2] = {Buffer(AL_FORMAT_MONO16, pcm), Buffer(AL_FORMAT_MONO16, pcm)};
    alSourceQueueBuffers(s, 2, queue);
    EXPECT_EQ(Record(s)->currentBuffer->id, queue[0]);
    // The source is never played in this test, so the processed count is set by hand: one of the
    // two queued buffers counts as finished.
    Record(s)->buffersProcessed = 1;
    uint32_t out[2] = {0, 0};
    // Asking for two when one is processed fails as a whole: the queue still holds both, not one.
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Record(s)->buffersQueued, 2u);
    alSourceUnqueueBuffers(s, 1, out);
    EXPECT_EQ(out[0], queue[0]);
    EXPECT_EQ(Record(s)->buffersQueued, 1u);
    // The unqueued one was current: the next one queued takes its place.
    ASSERT_NE(Record(s)->currentBuffer, nullptr);
    EXPECT_EQ(Record(s)->currentBuffer->id, queue[1]);
    // A buffer already queued is not queued twice (the queue would loop).
    alSourceQueueBuffers(s, 1, queue + 1);
    EXPECT_EQ(Record(s)->buffersQueued, 1u);
}

TEST_F(ALLayer, BufferDataChecksFormatAndFrameSize)
{
    uint32_t b = 0;
    alGenBuffers(1, &b);
    // 1001 bytes is no whole number of frames for 16-bit stereo (4 bytes each, 1 left over) or for
    // double stereo (16 bytes each, 9 left over), while 1000 bytes is exactly 250 frames of 16-bit
    // stereo.
    std::vector<uint8_t> bytes(1001);
    struct Case {
        uint32_t id, format;
        int32_t size;
        uint32_t error;
    } cases[] = {
        {b, AL_FORMAT_STEREO16, 1001, AL_INVALID_VALUE},
        {b, AL_FORMAT_QUAD16, 1001, AL_INVALID_ENUM},
        {0, AL_FORMAT_MONO8, 10, AL_INVALID_VALUE},
        {b, AL_FORMAT_MONO8, 0, AL_INVALID_VALUE},
        {b, AL_FORMAT_STEREO_DOUBLE_EXT, 1001, AL_INVALID_VALUE},
        {b, AL_FORMAT_STEREO16, 1000, AL_NO_ERROR},
    };
    // The one good fill is the last row, so the size, bits and channels read after the loop come
    // from it and not from a refused call.
    for (const Case& c : cases) {
        alBufferData(c.id, c.format, bytes.data(), c.size, 22050);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.format << std::dec << " " << c.size;
    }
    int32_t v = 0;
    alGetBufferi(b, AL_SIZE, &v);
    EXPECT_EQ(v, 1000);
    alGetBufferi(b, AL_BITS, &v);
    EXPECT_EQ(v, 16);
    alGetBufferi(b, AL_CHANNELS, &v);
    EXPECT_EQ(v, 2);
    // An identifier that was never generated; the value in v is not looked at, only the error.
    alGetBufferi(b + 7, AL_SIZE, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

TEST_F(ALLayer, DistanceModelsAcceptedAndRefused)
{
    for (uint32_t model : {AL_NONE, AL_INVERSE_DISTANCE, AL_EXPONENT_DISTANCE_FADE}) {
        alDistanceModel(model);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        EXPECT_EQ(context->distanceModel, model);
    }
    // A refused model leaves the last accepted one in force.
    alDistanceModel(0xD009);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, AL_EXPONENT_DISTANCE_FADE);
}

TEST_F(ALLayer, LoopPointsBelongToTheBufferAndStayOrdered)
{
    const uint32_t s = Source();
    std::vector<int16_t> pcm(1000);
    alSourcei(s, AL_BUFFER, static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, pcm, 100)));
    // The loop points are read from the buffer's record although they are set through the source.
    const ALbuffer* b = Record(s)->currentBuffer;
    // At 100 Hz one second is 100 frames, so the buffer lasts 10 seconds. A loop end of 0 gives
    // the whole length, frame 1000.
    alSourced(s, AL_SOURCE_LOOP_END, 0.0);
    EXPECT_EQ(b->loopEnd, 1000u);
    alSourced(s, AL_SOURCE_LOOP_START, 5.0);
    EXPECT_EQ(b->loopStart, 500u);
    // 3 seconds is frame 300, before the start at 500, so the end is put one frame after the
    // start, at 501.
    alSourced(s, AL_SOURCE_LOOP_END, 3.0);  // never at or before the start
    EXPECT_EQ(b->loopEnd, 501u);
    // Frame 900 lies past the loop end of 501, so the start is held at 500.
    alSourced(s, AL_SOURCE_LOOP_START, 9.0);
    EXPECT_EQ(b->loopStart, 500u);  // loop end - 1
    alSourced(s, AL_SOURCE_LOOP_START, -1.0);  // a negative time wraps to a huge frame: clamped
    EXPECT_EQ(b->loopStart, 500u);
    // The double setter does not take every parameter that the float setter does: gain is an
    // unknown name to it.
    alSourced(s, AL_GAIN, 1.0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(ALLayer, TheErrorWordIsReadOnce)
{
    alSourcef(Source(), 0x1234, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(ALLayer, DeletingABufferLetsEverySourceGoOfIt)
{
    const uint32_t s = Source();
    std::vector<int16_t> pcm(10);
    const uint32_t b = Buffer(AL_FORMAT_MONO16, pcm);
    alSourcei(s, AL_BUFFER, static_cast<int32_t>(b));
    alSourcePlay(s);
    // The source is still playing here, so the delete has to detach the buffer and stop the
    // source; otherwise its record would point at a buffer that is gone.
    alDeleteBuffers(1, &b);
    EXPECT_EQ(Record(s)->currentBuffer, nullptr);
    EXPECT_EQ(Record(s)->state, AL_STOPPED);
    EXPECT_FALSE(alIsBuffer(b));
}

// Buffers are never recycled: a deleted identifier is not given again, and
// identifiers a delete does not know (0 included) are passed over.
TEST_F(ALLayer, BufferIdentifiersAreNotReused)
{
    uint32_t ids[3];
    alGenBuffers(3, ids);
    EXPECT_EQ(ids[1], ids[0] + 1);
    // A known identifier comes first, then one never given out, then 0: the unknown ones must
    // neither undo the first delete nor raise an error.
    const uint32_t doomed[] = {ids[1], ids[2] + 100, 0};
    alDeleteBuffers(3, doomed);
    uint32_t again = 0;
    alGenBuffers(1, &again);
    // The freed middle identifier is not handed out; numbering goes on after the highest one
    // given.
    EXPECT_EQ(again, ids[2] + 1);
    std::vector<uint32_t> live;
    // The list runs in order of creation: the deleted buffer is unlinked from the middle and the
    // new one joins at the end.
    for (const ALbuffer* b = alcGetCurrentContext()->buffersHead; b; b = b->next) live.push_back(b->id);
    EXPECT_EQ(live, (std::vector<uint32_t>{ids[0], ids[2], again}));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// --- the WAVE reader ---

std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body, bool pad = true)
{
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    // The chunk length is written low byte first, as RIFF wants it: a body of 300 bytes gives 2C
    // 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets. The pad byte is not part of the stored length: a 3-byte
    // body is written with length 3 but takes up 4 bytes.
    if (pad && (n & 1)) out.push_back(0);
    return out;
}

// Builds a fmt body of 16 bytes plus any extra ones. Byte rate and block align stay zero, and
// images built this way are still accepted, so the reader must work without them. Only the low
// byte of format, channels and bits is written, so these must stay below 256; the rate is copied
// in host order, which suits a little-endian machine.
std::vector<uint8_t> Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0)
{
    std::vector<uint8_t> f(16 + extra, 0);
    f[0] = static_cast<uint8_t>(format);
    f[2] = static_cast<uint8_t>(channels);
    memcpy(&f[4], &rate, 4);
    f[14] = static_cast<uint8_t>(bits);
    return f;
}

// The RIFF length after the first tag stays 0 whatever the chunks hold, so the accepted images
// also show that the reader does not rely on it.
std::vector<uint8_t> Riff(std::initializer_list<std::vector<uint8_t>> chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

TEST_F(ALLayer, WaveImagesMakeBuffersOnlyFromWellFormedIntegerPcm)
{
    const std::vector<uint8_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> truncatedData = Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", samples)});
    // The data chunk still claims 8 bytes, but only 5 are left in the image.
    truncatedData.erase(truncatedData.end() - 3, truncatedData.end());
    std::vector<uint8_t> hugeLength = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8))});
    // The length bytes read as 0x7FFFFFF0 with 2 bytes behind them. The chunk's body starts at
    // offset 44, and 44 plus that length no longer fits a signed 32-bit integer, so a bounds check
    // done by such a sum would wrap.
    const std::vector<uint8_t> huge = {'d', 'a', 't', 'a', 0xF0, 0xFF, 0xFF, 0x7F, 1, 2};
    hugeLength.insert(hugeLength.end(), huge.begin(), huge.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        bool makesBuffer;
    } cases[] = {
        {"stereo 16-bit", Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", samples)}), true},
        {"odd chunk with a pad byte before fmt",
         Riff({Chunk("LIST", {9, 9, 9}), Chunk("fmt ", Fmt(1, 2, 22050, 16, 2)), Chunk("data", samples)}), true},
        {"float samples", Riff({Chunk("fmt ", Fmt(3, 2, 22050, 32)), Chunk("data", samples)}), false},
        {"24-bit samples", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 24)), Chunk("data", {1, 2, 3, 4, 5, 6})}), false},
        {"data before fmt", Riff({Chunk("data", samples), Chunk("fmt ", Fmt(1, 2, 22050, 16))}), false},
        {"short fmt", Riff({Chunk("fmt ", {1, 0, 1, 0}), Chunk("data", samples)}), false},
        {"data past the end", truncatedData, false},
        {"length past the whole image", hugeLength, false},
        {"no data chunk", Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16))}), false},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"too short", {'R', 'I'}, false},
    };
    for (const Case& c : cases) {
        const uint32_t id = alutCreateBufferFromFileImage(c.image.data(), static_cast<int32_t>(c.image.size()));
        EXPECT_EQ(id != 0, c.makesBuffer) << c.name;
        // Drops any error a refused image left, so it does not carry over into later checks.
        alGetError();
        if (!id) continue;
        int32_t size = 0, rate = 0;
        alGetBufferi(id, AL_SIZE, &size);
        alGetBufferi(id, AL_FREQUENCY, &rate);
        // Each accepted image holds the same 8 sample bytes at 22050 Hz, so one pair of expected
        // values serves them all, whatever chunks come before the data.
        EXPECT_EQ(size, 8) << c.name;
        EXPECT_EQ(rate, 22050) << c.name;
    }
    // The packer's images are read back as written.
    const std::vector<uint8_t> wave = Pack_WaveImage(1, 8, 11025, {128, 129, 130});
    const uint32_t id = alutCreateBufferFromFileImage(wave.data(), static_cast<int32_t>(wave.size()));
    ASSERT_NE(id, 0u);
    int32_t size = 0;
    alGetBufferi(id, AL_SIZE, &size);
    // Three 8-bit samples make an odd-sized body; the size read back is the 3 sample bytes, with
    // no padding counted.
    EXPECT_EQ(size, 3);
}

TEST_F(ALLayer, PcmBuffersNeedOneOrTwoChannelsOf8Or16Bits)
{
    const std::vector<uint8_t> bytes(8);
    // 8 bytes are two frames of 16-bit stereo. The fractional rate is accepted and cut to 44100,
    // as checked at the end.
    EXPECT_NE(alutCreateBufferFromPCM(bytes.data(), 8, 2, 16, 44100.7f), 0u);
    EXPECT_EQ(alutCreateBufferFromPCM(bytes.data(), 8, 3, 16, 44100.0f), 0u);
    EXPECT_EQ(alutCreateBufferFromPCM(bytes.data(), 8, 1, 24, 44100.0f), 0u);
    // Channels and bits are fine here, but 7 bytes is not a whole number of 4-byte frames, so it
    // is the fill itself that fails.
    EXPECT_EQ(alutCreateBufferFromPCM(bytes.data(), 7, 2, 16, 44100.0f), 0u);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);  // the failed fill is reported
    // No buffer is left behind by a failed fill: only the first call made one.
    int32_t buffers = 0;
    // Counts the context's own list, because a return value of 0 would not show a buffer that was
    // generated and then left there.
    for (const ALbuffer* b = context->buffersHead; b; b = b->next) ++buffers;
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(context->buffersHead->frequency, 44100u);
}

}  // namespace
