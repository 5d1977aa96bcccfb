// Streams heard on emitters: a stream destroyed while it sounds on one, and
// the sound played next, which may be given the voice the stream left. Ogg
// sounds under a voice count that the channel threads do not wholly serve.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "platform/LoadSave.h"

namespace {

struct Check19SndStreams : audiotest::Hearing<audiotest::SavedOggTest> {
    void SaveTune() { SaveFile("tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(44100, 1, 44100), 1, 44100)); }
};

// The stream's channel takes its stop on its next pass: until then the voice
// is the channel's, on an emitter too. A sound played before that pass (here
// within a millisecond of the destroy) gets a voice of its own and plays on.
TEST_F(Check19SndStreams, ASoundPlayedAsAStreamOnAnEmitterIsDestroyedPlaysOn)
{
    SaveTune();
    const int32_t wave = AddWave("snd_after", 48000);  // one second
    StartHearing();
    const double tune = Number("audio_create_stream", {testval::Str("tune.ogg")});
    ASSERT_GE(tune, AUDIO_STREAM_BASE);
    const double emitter = Number("audio_emitter_create", {});
    const double streamVoice = Number("audio_play_sound_on", {N(emitter), N(tune), N(0), N(1)});
    ASSERT_GT(streamVoice, 0);
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    ASSERT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);

    EXPECT_EQ(Number("audio_destroy_stream", {N(tune)}), 1);
    Frame(1000000);
    const int32_t voice = PlaySound(wave);
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
    // The stream's play ended once, stopped.
    int32_t ends = 0;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.sub == 80 && e.soundId == streamVoice) {
            ++ends;
            EXPECT_EQ(e.wasStopped, 1);
        }
    EXPECT_EQ(ends, 1);
}

// Five channels make six voices, of which the channel threads serve the
// first four. With those four busy, a compressed sound of higher priority
// takes one of them (the two voices past them cannot play it), and sounds.
TEST_F(Check19SndStreams, AnOggSoundTakesAVoiceAChannelThreadServes)
{
    const int32_t ogg =
        AddOgg("snd_tune.ogg", audiotest::EncodeOgg(audiotest::SinePcm(22050, 1, 22050), 1, 22050),
               audiotest::KIND_COMPRESSED);
    const int32_t wave = AddWave("snd_busy", 48000);
    StartHearing();
    Call("audio_channel_num", {N(5)});
    Frame();
    std::vector<int32_t> busy;
    for (int32_t i = 0; i < 4; ++i) busy.push_back(PlaySound(wave, 5));
    for (const int32_t v : busy) ASSERT_GT(v, 0);
    const int32_t voice = PlaySound(ogg, 10);
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    int32_t stillBusy = 0;
    for (const int32_t v : busy) stillBusy += Number("audio_is_playing", {N(v)}) == 1;
    EXPECT_EQ(stillBusy, 3);
    // A sine, not the busy sounds' constant level: the Ogg sound is heard.
    std::lock_guard<std::mutex> hold(tap.lock);
    float low = 1, high = -1;
    for (size_t i = tap.samples.size() / 2 - 800; i < tap.samples.size() / 2; ++i) {
        low = std::min(low, tap.samples[2 * i]);
        high = std::max(high, tap.samples[2 * i]);
    }
    EXPECT_GT(high - low, 0.1f);
}

}  // namespace
