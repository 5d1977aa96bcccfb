// Sample data whose rate no source can move through: a WAV sound that says
// 0 Hz (or a rate too large to hold) is refused when it loads, rather than
// holding its first frame for good on a voice that never ends.
#include "MixTap.h"
#include "SoundTest.h"

namespace {

struct AudQueue8Rates : audiotest::Hearing<audiotest::SoundTest> {
    // A WAV sound asset of 2400 frames at a quarter of full scale.
    int32_t AddWaveAt(const char* fileName, uint32_t rate)
    {
        data.push_back(std::make_unique<std::vector<uint8_t>>(audiotest::StoredWave(2400, 8192, rate)));
        SoundDesc d;
        d.fileName = fileName;
        d.kind = 101;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = data.back()->data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
};

TEST_F(AudQueue8Rates, AWaveAtNoRateIsRefusedAndOnlyPlayableSoundsSound)
{
    const int32_t none = AddWaveAt("snd_no_rate.wav", 0);
    const int32_t huge = AddWaveAt("snd_huge_rate.wav", UINT32_MAX);
    const int32_t plain = AddWaveAt("snd_plain.wav", 48000);
    StartHearing();
    for (const char* name : {"snd_no_rate.wav", "snd_huge_rate.wav"})
        EXPECT_NE(Release().find(std::string("Error: the WAV data of sound ") + name + " cannot be read"),
                  std::string::npos)
            << name;
    EXPECT_EQ(Release().find("snd_plain.wav cannot be read"), std::string::npos);
    for (const int32_t sound : {none, huge}) EXPECT_EQ(PlaySound(sound), -1) << sound;
    const int32_t voice = PlaySound(plain);
    ASSERT_GT(voice, 0);
    clock.Advance(500000000);
    Frame(0);
    // The plain sound has ended; nothing is left sounding.
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_EQ(tap.Level(0, 1600), 0);

    // The layer refuses the rate itself and leaves the buffer as it was.
    const std::vector<int16_t> pcm(8, 1000);
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), 16, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    int32_t size = -1;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(size, 0);
    alDeleteBuffers(1, &buffer);
}

}  // namespace
