// What is heard when hostile or unlucky games drive the audio built-ins: loop
// points a voice before left on a sound's buffer, a sync group started after
// a voice for another listener, a play queue played before it was fed, sources
// handed out again with the settings of their last user, an Ogg voice's loop
// flag and listener mask, WAV data that cannot be read.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

struct AudioCheck7 : audiotest::Hearing<audiotest::SoundTest> {
    // A script buffer's bytes (0.1 s of 16-bit mono at a quarter of full
    // scale), kept until the device has stopped.
    std::vector<uint8_t> queueBytes = audiotest::Le16(std::vector<int16_t>(4800, 8192));

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    // A sound asset (before Start) whose quarters of one second hold the given
    // 16-bit values, at 48 kHz mono.
    int32_t AddQuarters(const char* fileName, const int16_t (&values)[4])
    {
        std::vector<int16_t> pcm;
        for (const int16_t v : values) pcm.insert(pcm.end(), 12000, v);
        const std::vector<uint8_t> wave = Pack_WaveImage(1, 16, 48000, audiotest::Le16(pcm));
        auto stored = std::make_unique<std::vector<uint8_t>>(4);
        const uint32_t n = static_cast<uint32_t>(wave.size());
        memcpy(stored->data(), &n, 4);
        stored->insert(stored->end(), wave.begin(), wave.end());
        data.push_back(std::move(stored));
        SoundDesc d;
        d.fileName = fileName;
        d.kind = 101;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = data.back()->data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
};

// A voice plays the loop its sound has now, whatever loop a voice before set
// on the sound's buffer: a loop start beyond the loop end left there is not
// cut back to it.
TEST_F(AudioCheck7, AVoiceLoopsBetweenItsOwnLoopPoints)
{
    const int32_t snd = AddQuarters("snd_quarters.wav", {4096, 8192, 12288, 16384});
    StartHearing();
    const int32_t first = PlaySound(snd);
    Call("audio_sound_loop_end", {N(first), N(0.25)});
    Call("audio_stop_all", {});
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    // The third quarter only, looped.
    Call("audio_sound_loop_end", {N(snd), N(0.75)});
    Call("audio_sound_loop_start", {N(snd), N(0.5)});
    ASSERT_GT(Number("audio_play_sound", {N(snd), N(1), N(1)}), 0);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 90; ++frame) Frame();  // 1.5 s
    ASSERT_GT(tap.Frames(), from + 60000);
    // Past the first pass (from 1 s on) only the third quarter sounds.
    const size_t looped = from + 48000;
    std::lock_guard<std::mutex> hold(tap.lock);
    size_t quarters[4] = {};
    for (size_t i = looped; i < tap.samples.size() / 2; ++i)
        for (int32_t q = 0; q < 4; ++q)
            quarters[q] += std::fabs(tap.samples[2 * i] - 0.125 * (q + 1) * 0.70710678) < 1e-3;
    EXPECT_EQ(quarters[0], 0u);
    EXPECT_EQ(quarters[1], 0u);
    EXPECT_GT(quarters[2], 10000u);
    EXPECT_EQ(quarters[3], 0u);
}

// A queue played before anything was queued takes the buffers queued then on
// the voice that plays it: they are heard and announced.
TEST_F(AudioCheck7, AQueuePlayedBeforeItsFirstBufferPlaysIt)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t buffer =
        Buffer_CreateFromMemory(queueBytes.data(), static_cast<int32_t>(queueBytes.size()), false, buffer_fixed, 1);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    const double voice = Number("audio_play_sound", {N(queue), N(1), N(0)});
    ASSERT_GT(voice, 0);
    Frame();
    EXPECT_EQ(Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(queueBytes.size())}), voice);
    EXPECT_EQ(Release().find("Can only play one instance"), std::string::npos);
    Frame();
    Frame();
    EXPECT_NEAR(tap.Level(0, 100), audiotest::kPlainVoiceLevel, 1e-3);
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    size_t announced = 0;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        announced += e.queueId == queue && e.bufferId == buffer && e.queueShutdown == 0;
    EXPECT_EQ(announced, 1u);
}

struct AudioCheck7Sync : audiotest::Hearing<audiotest::OggSoundTest> {};

// A sync group is heard by the listener its tracks play for, whatever
// listener mask the voice played before it had.
TEST_F(AudioCheck7Sync, AGroupStartedAfterAVoiceForAnotherListenerIsHeard)
{
    const int32_t wave = AddWave("snd_wave.wav", 4800);
    const std::vector<uint8_t> ogg =
        audiotest::EncodeOgg(audiotest::SinePcm(2 * 48000, 1, 48000), 1, 48000);
    const int32_t track = AddOgg("snd_track.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    // gain 1, offset 0, pitch 1, listener mask 2 (no device listens for it)
    ASSERT_GT(PlaySound(wave, 1, {N(1), N(0), N(1), N(2)}), 0);
    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(track), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 20; ++frame) Frame();
    ASSERT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0);
    const size_t frames = tap.Frames();
    ASSERT_GT(frames, 9600u);
    EXPECT_GT(tap.SoundingSince(frames - 9600), 4800u);
    // So does one resumed after a pause.
    Call("audio_pause_sync_group", {N(group)});
    Frame();
    ASSERT_GT(PlaySound(wave, 1, {N(1), N(0), N(1), N(2)}), 0);
    Call("audio_resume_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 4800), 2400u);
}

// A source comes back from the layer's free list with what its last user set
// (after a change of the channel count, or a sync group destroyed): a sync
// group on a looping voice's source at pitch 2 plays on at its own pace, and
// a voice on a sync group's source is panned.
TEST_F(AudioCheck7Sync, SourcesHandedOutAgainStartFromTheirOwnSettings)
{
    const int32_t wave = AddWave("snd_wave.wav", 480000);
    const std::vector<uint8_t> ogg =
        audiotest::EncodeOgg(audiotest::SinePcm(2 * 48000, 1, 48000), 1, 48000);
    const int32_t track = AddOgg("snd_track.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    for (int32_t i = 0; i < 7; ++i) ASSERT_GT(PlaySound(wave), 0);
    // gain 1, offset 0, pitch 2, looping: the eighth voice slot
    ASSERT_GT(Number("audio_play_sound", {N(wave), N(1), N(1), N(1), N(0), N(2)}), 0);
    // 120 sources: the eighth slot's is the first of those left over.
    Call("audio_channel_num", {N(120)});
    int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(track), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 40; ++frame) Frame();
    EXPECT_NEAR(Number("audio_sync_group_get_track_pos", {N(group)}), 40 / 60.0, 0.2);

    // A sync group's source, let go and handed to the fifth voice slot.
    Call("audio_channel_num", {N(4)});
    group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    Call("audio_destroy_sync_group", {N(group)});
    Call("audio_channel_num", {N(8)});
    for (int32_t i = 0; i < 4; ++i) ASSERT_GT(PlaySound(wave, 1, {N(0)}), 0);
    ASSERT_GT(Number("audio_play_sound_at", {N(wave), N(10), N(0), N(0), N(1), N(100), N(1), N(0), N(1)}), 0);
    ASSERT_EQ(g_AudioVoices.back()->sourceIndex, 4);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    const double left = tap.Level(0), right = tap.Level(1);
    EXPECT_NEAR(std::max(left, right), 0.25, 1e-3);
    EXPECT_NEAR(std::min(left, right), 0.0, 1e-3);
}

// An Ogg-driven voice keeps what it is given: a loop flag set before its
// channel took the play, and a listener mask when the channel plays its
// source again (after a seek, as after running dry).
TEST_F(AudioCheck7Sync, AnOggVoiceKeepsTheSettingsItIsGiven)
{
    const std::vector<uint8_t> ogg =
        audiotest::EncodeOgg(audiotest::SinePcm(24000, 1, 48000), 1, 48000);  // 0.5 s
    const int32_t snd = AddOgg("snd_music.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    const int32_t plain = PlaySound(snd);
    const int32_t onEmitter = static_cast<int32_t>(Number("audio_play_sound_on", {N(emitter), N(snd), N(1), N(1)}));
    ASSERT_GT(plain, 0);
    ASSERT_GT(onEmitter, 0);
    Call("audio_sound_loop", {N(plain), N(1)});
    Call("audio_sound_loop", {N(onEmitter), N(0)});
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    ASSERT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
    Call("audio_sound_set_listener_mask", {N(plain), N(2)});
    Call("audio_emitter_set_listener_mask", {N(emitter), N(2)});
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(tap.SoundingSince(tap.Frames() - 1600), 0u);
    for (const int32_t voice : {plain, onEmitter}) Call("audio_sound_set_track_position", {N(voice), N(0.25)});
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_EQ(tap.SoundingSince(tap.Frames() - 1600), 0u);
    for (int32_t frame = 0; frame < 54; ++frame) Frame();  // 1 s after the seeks
    EXPECT_EQ(Number("audio_is_playing", {N(plain)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(onEmitter)}), 0);
}

// A sound whose WAV data is cut short says so when the sounds are made ready
// and cannot play; whole WAV and Ogg data are made ready although an error
// another call left in the library's error word is still pending (as the
// group loader meets it beside the game).
TEST_F(AudioCheck7Sync, SoundDataIsReadOnItsOwnMerits)
{
    const int32_t whole = AddWave("snd_whole.wav", 4800);
    const int32_t cut = AddWave("snd_cut.wav", 4800);
    // The stored byte count stays; the RIFF data chunk claims more than is there.
    std::vector<uint8_t>& stored = *data.back();
    const uint32_t claimed = 4800 * 2 + 100;
    memcpy(stored.data() + 4 + 40, &claimed, 4);
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    const int32_t decoded = AddOgg("snd_decoded.ogg", ogg, audiotest::KIND_DECODED_AT_LOAD);
    tap.Attach();
    Audio_Startup();
    audiotest::MixTap::Detach();
    alSetError(AL_INVALID_VALUE);
    Audio_PrepareSounds();
    alGetError();
    Frame(0);
    EXPECT_GT(PlaySound(whole), 0);
    EXPECT_EQ(PlaySound(cut), -1);
    EXPECT_EQ(audiotest::CountOf(Release(), "Error: the WAV data of sound snd_cut.wav cannot be read"), 1);
    Call("audio_stop_all", {});
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    // The decoded PCM stays with its buffer and is heard.
    EXPECT_EQ(Release().find("DecompressOgg"), std::string::npos);
    ASSERT_GT(PlaySound(decoded), 0);
    for (int32_t frame = 0; frame < 4; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
}

}  // namespace
