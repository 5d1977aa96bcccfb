// An audio group loaded, heard, unloaded and loaded again round after round:
// every kind of sound it holds (a WAV, an Ogg decoded at load, a compressed
// Ogg) is heard from the side file each time, and none can play while the
// group is unloaded.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace {

struct Check29MixGroups : audiotest::WithGroupFile<audiotest::Hearing<audiotest::OggSoundTest>> {
    // A sound asset of group 1 whose data is entry `entry` of the side file.
    void MoveToGroup1(int32_t sound, uint32_t entry)
    {
        CSound* s = g_AudioSoundAssets[static_cast<size_t>(sound)];
        s->audioGroup = 1;
        s->audioIndex = entry;
        s->storedData = nullptr;
    }
    // Frames until the group reaches the state (the loader runs on its own thread).
    bool WaitFor(CAudioGroup::State state)
    {
        for (int32_t i = 0; i < 2000 && Audio_GetGroup(1)->state != state; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Audio_GetGroup(1)->state == state;
    }
    // The loudness (RMS) of the left channel over the last frame after `frames` frames.
    double Loudness(int32_t frames)
    {
        for (int32_t frame = 0; frame < frames; ++frame) Frame();
        std::lock_guard<std::mutex> hold(tap.lock);
        const size_t end = tap.samples.size() / 2;
        double sum = 0;
        size_t n = 0;
        for (size_t i = end > 800 ? end - 800 : 0; i < end; ++i, ++n) sum += tap.samples[2 * i] * tap.samples[2 * i];
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
    }
};

TEST_F(Check29MixGroups, AGroupLoadedAgainIsHeardFromItsSideFileEachTime)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000 * 4, 1, 48000), 1, 48000);
    const int32_t wave = AddWave("snd_level.wav", 10);
    MoveToGroup1(wave, 0);
    const int32_t decoded = AddOgg("snd_decoded.ogg", ogg, audiotest::KIND_DECODED_AT_LOAD);
    MoveToGroup1(decoded, 1);
    const int32_t compressed = AddOgg("snd_compressed.ogg", ogg, audiotest::KIND_COMPRESSED);
    MoveToGroup1(compressed, 2);
    StartHearing();
    const std::vector<int16_t> pcm(48000 * 4, 8192);
    WriteGroupFile({Pack_WaveImage(1, 16, 48000, audiotest::Le16(pcm)), ogg, ogg});

    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Number("audio_group_load", {N(1)}));
        ASSERT_TRUE(WaitFor(CAudioGroup::LOADED));
        for (const int32_t sound : {wave, decoded, compressed}) {
            SCOPED_TRACE(sound);
            EXPECT_NEAR(Number("audio_sound_length", {N(sound)}), 4, 1e-3);
            const int32_t voice = PlaySound(sound);
            ASSERT_GE(voice, AUDIO_VOICE_BASE);
            // The WAV's constant quarter scale, and the sine of amplitude
            // 12000 (its RMS that / sqrt 2), each at cos(pi/4) on the left.
            const double expected = sound == wave ? audiotest::kPlainVoiceLevel : 12000.0 / 32768.0 * 0.5;
            EXPECT_NEAR(Loudness(10), expected, expected * 0.05);
            Call("audio_stop_sound", {N(voice)});
            EXPECT_LT(Loudness(5), 1e-6);
        }
        // Unloaded while two of them play: they fade, then nothing of the
        // group plays until it is loaded again.
        ASSERT_GE(PlaySound(compressed), AUDIO_VOICE_BASE);
        ASSERT_GE(PlaySound(wave), AUDIO_VOICE_BASE);
        Loudness(3);
        ASSERT_TRUE(Number("audio_group_unload", {N(1)}));
        ASSERT_TRUE(WaitFor(CAudioGroup::UNLOADED));
        EXPECT_LT(Loudness(5), 1e-6);
        for (const int32_t sound : {wave, decoded, compressed}) EXPECT_EQ(PlaySound(sound), -1);
    }
    EXPECT_NE(Release().find("Error: Audio group for snd_level (1) is not loaded\n"), std::string::npos);
}

}  // namespace
