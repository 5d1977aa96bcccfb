// A frame long enough for an Ogg voice's source to run dry before its channel
// queues the next block (the channels fed on the main thread, a hitch of the
// game): the sound goes on where it was, and its end is announced once, when
// it really ends or is stopped.
#include "MixTap.h"
#include "OggSoundTest.h"

namespace {

struct AudCheck15Ends : audiotest::Hearing<audiotest::OggSoundTest> {
    size_t Aud15_EndEvents() const
    {
        size_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) n += e.sub == 80;
        return n;
    }
};

TEST_F(AudCheck15Ends, AnOggVoiceThatRunsDryInALongFrameEndsOnceWhenItEnds)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 2, 2, 44100), 2, 44100);
    const int32_t streamed = AddOgg("snd_streamed.ogg", ogg, audiotest::KIND_STREAMED);
    const int32_t compressed = AddOgg("snd_compressed.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    for (const int32_t snd : {streamed, compressed}) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(testing::Message() << (snd == streamed ? "streamed" : "compressed") << (stop ? " stopped" : ""));
            audiotest::SeenEvents().clear();
            const int32_t voice = PlaySound(snd);
            ASSERT_GE(voice, AUDIO_VOICE_BASE);
            for (int32_t frame = 0; frame < 10; ++frame) Frame();
            // Two blocks of 4096 frames hold 0.19 s of the sound.
            Frame(400000000);
            for (int32_t frame = 0; frame < 3; ++frame) Frame();
            EXPECT_EQ(Aud15_EndEvents(), 0u);
            EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
            const size_t from = tap.Frames();
            for (int32_t frame = 0; frame < 4; ++frame) Frame();
            EXPECT_GT(tap.SoundingSince(from), 800u);
            if (stop) Call("audio_stop_sound", {N(voice)});
            int32_t frames = 0;
            while (Aud15_EndEvents() == 0 && frames < 300) {
                Frame();
                ++frames;
            }
            ASSERT_EQ(Aud15_EndEvents(), 1u);
            const audiotest::SeenEvent& end = audiotest::SeenEvents().back();
            EXPECT_EQ(end.soundId, voice);
            EXPECT_EQ(end.assetId, snd);
            EXPECT_EQ(end.wasStopped, stop ? 1 : 0);
            // Stopped at once, or ended after the rest of its two seconds.
            if (stop) EXPECT_LE(frames, 4);
            else EXPECT_GT(frames, 60);
            for (int32_t frame = 0; frame < 10; ++frame) Frame();
            EXPECT_EQ(Aud15_EndEvents(), 1u);
            EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
        }
    }
}

}  // namespace
