// Streams and compressed sounds told to seek, as game code does it, with the
// AL layer's error word watched: it is shared by every thread that runs the
// layer, and the main thread reads it as the success test of its own calls.
#include "OggSoundTest.h"
#include "library/Buffer_Manager.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::SinePcm;

struct StreamCheckStreams : audiotest::OggSoundTest {
    void SetUp() override
    {
        OggSoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        OggSoundTest::TearDown();
        Buffer_FreeAll();
    }
};

// A seek restarts the channel without leaving an AL error behind: the next
// call that tests the error word (here a buffer sound made in the same frame,
// after the channel's pass ran between two batches of events) succeeds.
TEST_F(StreamCheckStreams, ASeekLeavesNoErrorForTheNextCall)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100);
    const int32_t compressed = AddOgg("snd_c.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t streamed = AddOgg("snd_s.ogg", ogg, audiotest::KIND_STREAMED);
    std::vector<uint8_t> bytes(4800, 0);
    Start();
    Frame(0);
    const int32_t buffer = Buffer_CreateFromMemory(bytes.data(), 4800, false, buffer_fixed, 1);
    for (const int32_t snd : {compressed, streamed}) {
        SCOPED_TRACE(snd);
        const int32_t voice = PlaySound(snd);
        ASSERT_GT(voice, 0);
        Frame();
        Frame();
        Call("audio_sound_set_track_position", {N(voice), N(0.5)});
        clock.Advance(16666667);
        Audio_PollStreams();  // the channel's pass, due after a batch of events
        const double made =
            Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(4800), N(0)});
        EXPECT_NE(made, -1);
        Frame();
        EXPECT_NEAR(Position(voice), 0.5 + 1.0 / 60, 0.03);
        EXPECT_TRUE(Number("audio_free_buffer_sound", {N(made)}));
        Call("audio_stop_sound", {N(voice)});
        Frame();
    }
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
}

}  // namespace
