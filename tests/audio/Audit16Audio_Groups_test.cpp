// A group's sounds while its loader runs: the loader thread writes their data
// fields (AL buffers, Ogg pointers), so the queries leave them alone until the
// group counts as loaded (the tick that joins the loader); and the loader
// tells its own buffers' faults from the game thread's AL errors.
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/AL.h"
#include "audio/Audio_Group.h"
#include "platform/LoadSave.h"

namespace {

struct Audit16AudioGroups : audiotest::Hearing<audiotest::OggSoundTest> {
    std::string folder;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::OggSoundTest>::SetUp();
        char name[] = "/tmp/ostrel_audit16_XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        LoadSave_SetBundleFolder(folder.c_str());
    }
    void TearDown() override
    {
        audiotest::Hearing<audiotest::OggSoundTest>::TearDown();
        unlink((folder + "/audiogroup1.dat").c_str());
        rmdir(folder.c_str());
        LoadSave_SetBundleFolder("");
    }
    void WriteGroupFile(uint32_t frames) { WriteGroupFile({Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(frames * 2, 1))}); }
    void WriteGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteAudioGroupFile(entries, bytes, &error)) << error;
        std::ofstream out(folder + "/audiogroup1.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// Even once the loader has written everything (its progress is 100), the
// sound of a group still Loading... answers as before the load: its length is
// not known, and neither loop points nor a start position are bounded by it.
// From the first tick after the load it answers the length of its data.
TEST_F(Audit16AudioGroups, QueriesWaitForTheGroupToCountAsLoaded)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const int32_t snd = AddWave("snd_level.wav", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;  // its data is the side file's
    Start();
    WriteGroupFile(4800);
    const double before = Number("audio_sound_length", {N(snd)});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int32_t i = 0; i < 1000000 && Audio_GetGroup(1)->progress.load() < 100; ++i) std::this_thread::yield();
    ASSERT_EQ(Audio_GetGroup(1)->progress.load(), 100u);
    ASSERT_TRUE(Audio_GroupIsLoading(1));
    EXPECT_EQ(Number("audio_sound_length", {N(snd)}), before);
    Call("audio_sound_loop_end", {N(snd), N(5)});
    EXPECT_EQ(Number("audio_sound_get_loop_end", {N(snd)}), 5);
    Call("audio_sound_set_track_position", {N(snd), N(3)});
    EXPECT_EQ(Number("audio_sound_get_track_position", {N(snd)}), 3);
    for (int32_t i = 0; i < 1000 && !Audio_GroupIsLoaded(1); ++i) Frame();
    ASSERT_TRUE(Audio_GroupIsLoaded(1));
    EXPECT_NEAR(Number("audio_sound_length", {N(snd)}), 0.1, 1e-6);
    Call("audio_sound_loop_end", {N(snd), N(5)});
    EXPECT_NEAR(Number("audio_sound_get_loop_end", {N(snd)}), 0.1, 1e-6);
}

// The AL error word is shared by every thread: errors the game thread makes
// while the group loads (here set over and over until the loader is done)
// are not the loader's. Every sound of the group still gets its data: the
// WAV sounds their buffers, and the Ogg sound decoded at load its samples,
// which stay in its buffer and are heard when it plays.
TEST_F(Audit16AudioGroups, TheGameThreadsALErrorsDoNotFailTheLoader)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    constexpr int32_t kWaves = 6;
    std::vector<std::optional<std::vector<uint8_t>>> entries;
    std::vector<int32_t> sounds;
    for (int32_t i = 0; i < kWaves; ++i) {
        sounds.push_back(AddWave("snd_level.wav", 10, 1));
        entries.push_back(Pack_WaveImage(1, 16, 48000, audiotest::Le16(std::vector<int16_t>(4800, 8192))));
    }
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    sounds.push_back(AddOgg("snd_level.ogg", ogg, audiotest::KIND_DECODED_AT_LOAD));
    g_AudioSoundAssets.back()->audioGroup = 1;
    entries.push_back(ogg);
    for (int32_t i = 0; i < static_cast<int32_t>(sounds.size()); ++i) {
        CSound* s = Audio_GetSound(sounds[static_cast<size_t>(i)]);
        s->audioIndex = static_cast<uint32_t>(i);
        s->storedData = nullptr;  // the side file's
    }
    StartHearing();
    WriteGroupFile(entries);
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int64_t i = 0; i < 100000000 && !Audio_GetGroup(1)->loadDone.load(); ++i) alSetError(AL_INVALID_VALUE);
    alGetError();
    for (int32_t i = 0; i < 1000 && !Audio_GroupIsLoaded(1); ++i) Frame();
    ASSERT_TRUE(Audio_GroupIsLoaded(1));
    EXPECT_EQ(Release().find("cannot be read"), std::string::npos) << Release();
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
    for (int32_t i = 0; i < kWaves; ++i)
        EXPECT_NEAR(Number("audio_sound_length", {N(sounds[static_cast<size_t>(i)])}), 0.1, 1e-6) << i;
    const int32_t decoded = sounds.back();
    EXPECT_NEAR(Number("audio_sound_length", {N(decoded)}), 1.0, 1e-6);
    ASSERT_GT(PlaySound(decoded), 0);
    const size_t from = tap.Frames();
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(from), 4000u);
}

}  // namespace
