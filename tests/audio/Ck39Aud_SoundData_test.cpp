// Sound assets at the edges of their data, read back through the built-ins:
// a WAV the loader refuses says so in its own words only, a WAV whose rate
// needs all 32 bits still has a length, and a sound without a name reads as
// none.
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace Ck39AudSoundData {

using audiotest::CountOf;

struct Ck39AudSoundData : audiotest::Hearing<audiotest::SoundTest> {
    // Adds a sound asset (before Start) over the WAV image.
    int32_t AddImage(const char* fileName, const std::vector<uint8_t>& wave)
    {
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
    static std::vector<uint8_t> Mono16(uint32_t rate, uint32_t frames)
    {
        return Pack_WaveImage(1, 16, rate, audiotest::Le16(std::vector<int16_t>(frames, 8192)));
    }
};

// A refused fill is the sound's fault alone: the frames after it report no
// library error, and the good sound beside it is heard.
TEST_F(Ck39AudSoundData, ARefusedWaveIsBlamedOnItselfOnly)
{
    // 16-bit samples in 9 bytes: no whole number of frames.
    AddImage("snd_odd.wav", Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(9, 0)));
    AddImage("snd_no_rate.wav", Mono16(0, 480));
    const int32_t plain = AddImage("snd_plain.wav", Mono16(48000, 4800));
    StartHearing();
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    for (const char* name : {"snd_odd", "snd_no_rate"})
        EXPECT_EQ(CountOf(Release(), std::string("Error: the WAV data of sound ") + name + ".wav cannot be read"), 1)
            << name;
    EXPECT_EQ(Release().find("Error setting listener"), std::string::npos) << Release();
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
    ASSERT_GT(PlaySound(plain), 0);
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 1600), 1000u);
}

// An error another step left before the sounds were made ready stays for its
// owner: the refusal neither takes it nor puts its own in its place.
TEST_F(Ck39AudSoundData, ARefusedWaveKeepsAnotherStepsError)
{
    AddImage("snd_odd.wav", Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(9, 0)));
    Audio_Startup();
    alGetError();
    alSetError(AL_INVALID_NAME);
    Audio_PrepareSounds();
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// The length is frames over rate for every rate the loader takes, those of
// 2^31 Hz and above too; the voices of the sound answer the same.
TEST_F(Ck39AudSoundData, LengthHoldsForRatesOfAll32Bits)
{
    const struct {
        uint32_t rate;
        uint32_t frames;
    } cases[] = {{48000, 4800}, {2147483647u, 4800}, {2147483648u, 4800}, {3000000000u, 96000}};
    std::vector<int32_t> sounds;
    for (const auto& c : cases) sounds.push_back(AddImage("snd.wav", Mono16(c.rate, c.frames)));
    StartHearing();
    for (size_t i = 0; i < sounds.size(); ++i) {
        const double expected = static_cast<double>(static_cast<float>(cases[i].frames) / static_cast<float>(cases[i].rate));
        EXPECT_DOUBLE_EQ(Number("audio_sound_length", {N(sounds[i])}), expected) << cases[i].rate;
        const int32_t voice = PlaySound(sounds[i]);
        ASSERT_GT(voice, 0) << cases[i].rate;
        EXPECT_DOUBLE_EQ(Number("audio_sound_length", {N(voice)}), expected) << cases[i].rate;
    }
}

// A play queue has no data of its own: its length, and its voices', cannot be
// had, before and after regions are queued and while it plays.
TEST_F(Ck39AudSoundData, APlayQueueHasNoLength)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    std::vector<uint8_t> bytes = audiotest::Le16(std::vector<int16_t>(4800, 8192));
    const int32_t buffer =
        Buffer_CreateFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), false, buffer_fixed, 1);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GE(queue, AUDIO_QUEUE_BASE);
    EXPECT_EQ(Number("audio_sound_length", {N(queue)}), -1);
    const double queued = Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(9600)});
    ASSERT_GT(queued, 0);
    EXPECT_EQ(Number("audio_sound_length", {N(queue)}), -1);
    const double voice = Number("audio_play_sound", {N(queue), N(1), N(0)});
    ASSERT_GT(voice, 0);
    Frame();
    EXPECT_EQ(Number("audio_sound_length", {N(voice)}), -1);
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
    EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
    Audio_ClearQueueEvents();
    Buffer_FreeAll();
}

// An entry without a file name makes a sound with no name: its name and its
// voices' read "<undefined>", as an id that names nothing does.
TEST_F(Ck39AudSoundData, ASoundWithoutANameReadsUndefined)
{
    const int32_t named = AddImage("snd_named.wav", Mono16(48000, 4800));
    const int32_t unnamed = AddImage(nullptr, Mono16(48000, 4800));
    StartHearing();
    auto name = [&](double id) {
        RValue r = Call("audio_get_name", {N(id)});
        const char* t = RValue_GetText(&r);
        std::string text = t ? t : "(not text)";
        RValue_Release(&r);
        return text;
    };
    EXPECT_EQ(name(named), "snd_named");
    EXPECT_EQ(name(unnamed), "<undefined>");
    EXPECT_EQ(name(99999), "<undefined>");
    const int32_t voice = PlaySound(unnamed);
    ASSERT_GT(voice, 0);
    EXPECT_EQ(name(voice), "<undefined>");
}

}  // namespace Ck39AudSoundData
