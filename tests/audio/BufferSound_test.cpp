// Buffer sounds: regions of script buffers played in place, their argument
// checks, slot reuse, and the hold they keep on their script buffer.
#include "SoundTest.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace {

using audiotest::SoundTest;

// The tests call the script functions by name and then check three things: the number returned,
// the g_AudioBufferSounds table, and the state of the script buffer behind the sound. A sound made
// over a region puts a hold on its buffer, and freeing the sound ends that hold, so the order of
// create, free and delete is what the cases turn on.
struct BufferSounds : SoundTest {
    // Buffers point straight into these blocks. Growth of the outer vector moves the inner ones
    // but keeps their heap storage, so earlier pointers stay valid; resizing an inner block would
    // break them.
    std::vector<std::vector<uint8_t>> blocks;

    void SetUp() override
    {
        SoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        // The base teardown runs while the buffers still exist, and the blocks outlive both
        // because they are a member.
        SoundTest::TearDown();
        Buffer_FreeAll();
    }
    // A fixed buffer over bytes of silence, all of them used.
    int32_t ScriptBuffer(int32_t bytes)
    {
        blocks.emplace_back(static_cast<size_t>(bytes), 0);
        return Buffer_CreateFromMemory(blocks.back().data(), bytes, false, buffer_fixed, 1);
    }
    double Create(double buffer, double format, double rate, double offset, double length, double channels)
    {
        return Number("audio_create_buffer_sound", {N(buffer), N(format), N(rate), N(offset), N(length), N(channels)});
    }
};

TEST_F(BufferSounds, SlotsAreReusedAndLengthsFollowTheFormat)
{
    Start();
    const int32_t buffer = ScriptBuffer(44100 * 4);
    // A channels value of 1 means stereo here: 176400 bytes / (44100 * 2 channels * 2 bytes) is 1
    // second.
    const double stereo = Create(buffer, buffer_s16, 44100, 0, 44100 * 4, 1);
    EXPECT_EQ(stereo, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_NEAR(Number("audio_sound_length", {N(stereo)}), 1.0, 1e-6);
    EXPECT_TRUE(Number("audio_free_buffer_sound", {N(stereo)}));
    EXPECT_FALSE(Number("audio_free_buffer_sound", {N(stereo)}));
    // One byte per sample, so 22050 bytes at 22050 Hz is again 1 second, whatever the offset. The
    // id equals the first one because the freed slot is taken again.
    const double mono8 = Create(buffer, buffer_u8, 22050, 100, 22050, 0);
    EXPECT_EQ(mono8, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_NEAR(Number("audio_sound_length", {N(mono8)}), 1.0, 1e-6);
    const int32_t voice = PlaySound(static_cast<int32_t>(mono8));
    EXPECT_GT(voice, 0);
    // Freeing a sound that is playing also ends its voice.
    EXPECT_TRUE(Number("audio_free_buffer_sound", {N(mono8)}));
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
}

TEST_F(BufferSounds, BadArgumentsAreRefused)
{
    Start();
    const int32_t buffer = ScriptBuffer(1000);
    const int32_t grow = Buffer_Create(16, buffer_grow, 1);
    // Sixteen bytes are allocated but none written, and the row using it expects a refusal
    // although 10 bytes would fit.
    const int32_t empty = Buffer_Create(16, buffer_fixed, 1);
    struct {
        double buffer, format, rate, offset, length, channels;
        // Printed when a row fails; the error text itself is not compared.
        const char* message;
    } rows[] = {
        {77, buffer_u8, 8000, 0, 10, 0, "invalid buffer id: 77"},
        {static_cast<double>(grow), buffer_u8, 8000, 0, 10, 0, "unsupported buffer type (buffer_grow)"},
        {static_cast<double>(empty), buffer_u8, 8000, 0, 10, 0, "buffer with index"},
        {static_cast<double>(buffer), buffer_s32, 8000, 0, 10, 0, "unsupported format"},
        {static_cast<double>(buffer), buffer_u8, 7999, 0, 10, 0, "unsupported sample rate"},
        {static_cast<double>(buffer), buffer_u8, 48001, 0, 10, 0, "unsupported sample rate"},
        {static_cast<double>(buffer), buffer_u8, 8000, -1, 10, 0, "offset cannot be a negative value"},
        {static_cast<double>(buffer), buffer_u8, 8000, 1, 2147483647, 0, "not enough data in buffer"},
        {static_cast<double>(buffer), buffer_u8, 8000, 0, 10, 3, "channels should be"},
        {static_cast<double>(buffer), buffer_u8, 8000, 0, 0, 0, "length must be greater than zero"},
    };
    g_ErrorSuppress = true;  // each refusal is a script error
    for (const auto& r : rows) {
        // Cleared for each row, so an error raised by an earlier row cannot satisfy this one.
        g_ErrorFlag = false;
        EXPECT_EQ(Create(r.buffer, r.format, r.rate, r.offset, r.length, r.channels), -1) << r.message;
        EXPECT_TRUE(g_ErrorFlag) << r.message;
    }
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_AudioBufferSounds.empty());
    // A refused call must leave no hold behind, or the buffer could not be deleted later.
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

TEST_F(BufferSounds, AHeldBufferIsNeitherDeletedNorResized)
{
    Start();
    const int32_t buffer = ScriptBuffer(4800);
    const double sound = Create(buffer, buffer_s16, 48000, 0, 4800, 0);
    ASSERT_NE(sound, -1);
    g_ErrorSuppress = true;
    Call("buffer_resize", {N(buffer), N(10)});
    Call("buffer_delete", {N(buffer)});
    g_ErrorSuppress = false;
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(Buffer_Get(buffer)->Size(), 4800);
    EXPECT_TRUE(Number("audio_free_buffer_sound", {N(sound)}));
    // The same delete that was refused above now succeeds, which shows that the sound was what
    // held the buffer.
    Call("buffer_delete", {N(buffer)});
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

}  // namespace
