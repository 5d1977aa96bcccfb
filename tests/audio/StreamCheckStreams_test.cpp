// Streams and compressed sounds as game code plays them: seeks, with the AL
// layer's error word watched (it is shared by every thread that runs the
// layer, and the main thread reads it as the success test of its own calls),
// Ogg data of more channels than the layer plays, a play queue on a voice an
// Ogg sound left, and streams made by name whose files are missing, damaged
// or destroyed while they are heard.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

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

// Ogg data of more channels than the layer plays (the fixture encoder leaks
// inside the Vorbis library for such streams, which is no concern here).
std::vector<uint8_t> SixChannelOgg()
{
    const std::vector<int16_t> pcm = SinePcm(4410, 6, 44100);
    const std::string raw = audiotest::WriteTempFile(
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(pcm.data()),
                             reinterpret_cast<const uint8_t*>(pcm.data() + pcm.size())),
        ".raw");
    const std::string out = raw + ".ogg";
    const std::string command = std::string("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 '") +
                                OSTREL_OGG_ENCODER + "' '" + raw + "' '" + out + "' 6 44100";
    std::vector<uint8_t> ogg;
    if (std::system(command.c_str()) == 0) {
        FILE* f = fopen(out.c_str(), "rb");
        for (int c = f ? fgetc(f) : EOF; c != EOF; c = fgetc(f)) ogg.push_back(static_cast<uint8_t>(c));
        if (f) fclose(f);
    }
    unlink(raw.c_str());
    unlink(out.c_str());
    return ogg;
}

// A stream or compressed sound of six channels says why it cannot play, and
// its play ends once.
TEST_F(StreamCheckStreams, OggDataOfMoreThanTwoChannelsIsReported)
{
    const std::vector<uint8_t> ogg = SixChannelOgg();
    ASSERT_FALSE(ogg.empty());
    const int32_t compressed = AddOgg("snd_six.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t streamed = AddOgg("snd_six_s.ogg", ogg, audiotest::KIND_STREAMED);
    Start();
    Frame(0);
    for (const int32_t snd : {compressed, streamed}) {
        SCOPED_TRACE(snd);
        audiotest::SeenEvents().clear();
        capture->release.Clear();
        const int32_t voice = PlaySound(snd);
        ASSERT_GT(voice, 0);
        for (int32_t frame = 0; frame < 4; ++frame) Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
        EXPECT_NE(Release().find("Error (thread index 0): Cannot play "), std::string::npos) << Release();
        EXPECT_NE(Release().find(": 6 channels (only mono and stereo Ogg data can be played)\n"), std::string::npos);
        int32_t ended = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) ended += e.sub == 80 && e.soundId == voice;
        EXPECT_EQ(ended, 1);
    }
}

// A play queue that takes the voice an Ogg-driven sound played on is no Ogg
// voice: a change of the channel count stops it and gives its buffers back.
TEST_F(StreamCheckStreams, AQueueOnTheVoiceOfAnEndedOggSoundGivesItsBuffersBack)
{
    const int32_t snd = AddOgg("snd_c.ogg", EncodeOgg(SinePcm(4410, 1, 44100), 1, 44100), audiotest::KIND_COMPRESSED);
    std::vector<uint8_t> bytes(4800, 0);
    Start();
    Frame(0);
    const int32_t played = PlaySound(snd);
    ASSERT_GT(played, 0);
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    ASSERT_EQ(Number("audio_is_playing", {N(played)}), 0);
    ASSERT_EQ(g_AudioVoices.size(), 1u);
    const int32_t buffer = Buffer_CreateFromMemory(bytes.data(), 4800, false, buffer_fixed, 1);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(4800)}), 0);
    ASSERT_EQ(g_AudioVoices.size(), 1u);  // the Ogg sound's voice
    audiotest::SeenEvents().clear();
    Call("audio_channel_num", {N(8)});
    Frame();
    int32_t released = 0;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) {
        if (e.sub != 74) continue;
        ++released;
        EXPECT_EQ(e.queueId, queue);
        EXPECT_EQ(e.bufferId, buffer);
        EXPECT_EQ(e.queueShutdown, 1);
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    for (const CSound* s : g_AudioBufferSounds) EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
}

// A part of a play queue is a buffer sound the game never made: freeing its
// id (a stale one of the game's own, reused by the queue) is refused, and the
// queue plays the part and gives its buffer back as before.
TEST_F(StreamCheckStreams, APartOfAPlayQueueIsNotFreedByItsId)
{
    std::vector<uint8_t> bytes(4800, 0);
    Start();
    Frame(0);
    const int32_t buffer = Buffer_CreateFromMemory(bytes.data(), 4800, false, buffer_fixed, 1);
    const double own = Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(4800), N(0)});
    ASSERT_EQ(own, AUDIO_BUFFER_SOUND_BASE);
    ASSERT_TRUE(Number("audio_free_buffer_sound", {N(own)}));
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GT(Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(4800)}), 0);
    ASSERT_NE(g_AudioBufferSounds.at(0), nullptr);  // the queue's part took the freed slot
    EXPECT_FALSE(Number("audio_free_buffer_sound", {N(own)}));
    EXPECT_NE(g_AudioBufferSounds.at(0), nullptr);
    audiotest::SeenEvents().clear();
    ASSERT_GT(PlaySound(static_cast<int32_t>(queue)), 0);
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    int32_t released = 0;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.sub == 74 && e.queueId == queue && e.bufferId == buffer && e.queueShutdown == 0) ++released;
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
}

// Streams made by name from the save area, as a game makes them, and heard.
struct StreamCheckHeard : audiotest::Hearing<audiotest::SavedOggTest> {
    std::vector<audiotest::SeenEvent> Ended() const
    {
        std::vector<audiotest::SeenEvent> out;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 80) out.push_back(e);
        return out;
    }
};

TEST_F(StreamCheckHeard, MissingDamagedAndDestroyedStreams)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100);
    std::vector<uint8_t> garbage(ogg.size());
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7);
    SaveFile("tune.ogg", ogg);
    SaveFile("noise.ogg", garbage);
    StartHearing();

    EXPECT_EQ(Number("audio_create_stream", {testval::Str("nowhere.ogg")}), -1);
    EXPECT_NE(Release().find("audio_create_stream: could not find file 'nowhere.ogg'\n"), std::string::npos);

    // Data that is not Ogg Vorbis: the channel says so and the play ends once.
    const double noise = Number("audio_create_stream", {testval::Str("noise.ogg")});
    ASSERT_GE(noise, AUDIO_STREAM_BASE);
    EXPECT_EQ(Number("audio_sound_length", {N(noise)}), 0);
    const int32_t refused = PlaySound(static_cast<int32_t>(noise));
    ASSERT_GT(refused, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(refused)}), 0);
    EXPECT_NE(Release().find("Error (thread index 0): ov_open returned -132 -> Bitstream/page/packet is not Vorbis "
                             "data.\n"),
              std::string::npos);
    ASSERT_EQ(Ended().size(), 1u);
    EXPECT_EQ(Ended()[0].soundId, refused);
    EXPECT_EQ(Ended()[0].assetId, noise);
    EXPECT_EQ(Ended()[0].wasStopped, 0);

    // A stream destroyed while it sounds falls silent at once and ends stopped.
    const double tune = Number("audio_create_stream", {testval::Str("tune.ogg")});
    EXPECT_NEAR(Number("audio_sound_length", {N(tune)}), 1.0, 1e-6);
    const int32_t voice = PlaySound(static_cast<int32_t>(tune));
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
    EXPECT_EQ(Number("audio_destroy_stream", {N(tune)}), 1);
    Frame();
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_GT(tap.Frames(), from);
    EXPECT_EQ(tap.SoundingSince(from), 0u);
    ASSERT_EQ(Ended().size(), 2u);
    EXPECT_EQ(Ended()[1].soundId, voice);
    EXPECT_EQ(Ended()[1].assetId, tune);
    EXPECT_EQ(Ended()[1].wasStopped, 1);
    EXPECT_EQ(Number("audio_exists", {N(tune)}), 0);
    // Its id names no sound any more: a play of it is a script error.
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    EXPECT_EQ(PlaySound(static_cast<int32_t>(tune)), -1);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
}

}  // namespace
