// A group's sounds while its loader runs: the loader thread writes their data
// fields (AL buffers, Ogg pointers), so the queries leave them alone until the
// group counts as loaded (the tick that joins the loader).
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "SoundTest.h"
#include "audio/Audio_Group.h"
#include "platform/LoadSave.h"

namespace {

struct Audit16AudioGroups : audiotest::SoundTest {
    std::string folder;

    void SetUp() override
    {
        SoundTest::SetUp();
        char name[] = "/tmp/ostrel_audit16_XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        LoadSave_SetBundleFolder(folder.c_str());
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        unlink((folder + "/audiogroup1.dat").c_str());
        rmdir(folder.c_str());
        LoadSave_SetBundleFolder("");
    }
    void WriteGroupFile(uint32_t frames)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteAudioGroupFile({Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(frames * 2, 1))},
                                             bytes, &error))
            << error;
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

}  // namespace
