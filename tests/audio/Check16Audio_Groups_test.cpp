// A group's sounds while its loader runs: the loader thread writes their data
// fields (AL buffers, Ogg pointers), so the queries leave them alone until the
// group counts as loaded (the tick that joins the loader); the loader tells
// its own buffers' faults from the game thread's AL errors; and an unload
// waits for a sync group that is starting on the group's data.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/AL.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_SyncGroup.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace {

struct Check16AudioGroups : audiotest::WithGroupFile<audiotest::Hearing<audiotest::OggSoundTest>> {
    using WithGroupFile::WriteGroupFile;
    void WriteGroupFile(uint32_t frames) { WriteGroupFile({Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(frames * 2, 1))}); }
};

// Even once the loader has written everything (its progress is 100), the
// sound of a group still Loading... answers as before the load: its length is
// not known, and neither loop points nor a start position are bounded by it.
// From the first tick after the load it answers the length of its data.
TEST_F(Check16AudioGroups, QueriesWaitForTheGroupToCountAsLoaded)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const int32_t snd = AddWave("snd_level.wav", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;  // its data is the side file's
    Start();
    WriteGroupFile(4800);
    const double before = Number("audio_sound_length", {N(snd)});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int64_t i = 0; i < 100000000 && Audio_GetGroup(1)->progress.load() < 100; ++i) std::this_thread::yield();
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
TEST_F(Check16AudioGroups, TheGameThreadsALErrorsDoNotFailTheLoader)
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

// A damaged sound of the group leaves the loader's refusal in the shared AL
// error word until the next tick reads it. The game's calls meanwhile do not
// fail for it: the length of a sound already loaded, and a buffer sound,
// each ask their own results.
TEST_F(Check16AudioGroups, ALoaderErrorLeftInTheWordFailsNoOtherCall)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const int32_t plain = AddWave("snd_plain.wav", 2400);
    const int32_t damaged = AddWave("snd_damaged.wav", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;  // the side file's
    Start();
    // Nine bytes of 16-bit samples: half a sample over, which no buffer takes.
    WriteGroupFile({Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(9, 1))});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int64_t i = 0; i < 100000000 && !Audio_GetGroup(1)->loadDone.load(); ++i) std::this_thread::yield();
    ASSERT_TRUE(Audio_GetGroup(1)->loadDone.load());
    EXPECT_NEAR(Number("audio_sound_length", {N(plain)}), 0.05, 1e-6);
    std::vector<uint8_t> pcm(4800, 0);
    const int32_t buffer = Buffer_CreateFromMemory(pcm.data(), static_cast<int32_t>(pcm.size()), false, buffer_fixed, 1);
    const double made = Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(4800), N(0)});
    EXPECT_GE(made, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_NEAR(Number("audio_sound_length", {N(made)}), 0.05, 1e-6);
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 1);
    // The damaged sound was refused, and says so, once the group is loaded.
    for (int32_t i = 0; i < 1000 && !Audio_GroupIsLoaded(1); ++i) Frame();
    EXPECT_NE(Release().find("Error: the WAV data of sound snd_damaged.wav cannot be read"), std::string::npos) << Release();
    EXPECT_FALSE(Number("audio_sound_length", {N(damaged)}) > 0);
}

// A sync group whose thread has taken its start (and is held, here by the AL
// lock, before it opens its tracks) while the group of its sound unloads: the
// group's data stays until the start is over and the stop that the unload
// asked for has closed the track. The sync group opens its track from live
// data (no error, no abort that would destroy it), stops, and the group is
// Unloaded after that.
TEST_F(Check16AudioGroups, ASyncGroupStartingWhileItsGroupUnloadsKeepsItsData)
{
    OggPlayer_SetMainThreadPolling(false);  // the sync thread of a running game
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_music");
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    const int32_t snd = AddOgg("mus_level.ogg", ogg, audiotest::KIND_COMPRESSED);
    g_AudioSoundAssets.back()->audioGroup = 1;
    g_AudioSoundAssets.back()->storedData = nullptr;  // the side file's
    Start();
    WriteGroupFile({ogg});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    for (int32_t i = 0; i < 100000 && !Audio_GroupIsLoaded(1); ++i) Frame();
    ASSERT_TRUE(Audio_GroupIsLoaded(1));
    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    ASSERT_GE(group, 0);
    ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(snd), N(0), N(0)}), 0);
    Call("audio_start_sync_group", {N(group)});
    {
        // The thread's next pass (every 16 ms) takes the start, then waits
        // for the lock before it opens the track. (A thread held up for
        // longer finds the unload's stop in place of the start: the same
        // outcome.) Nothing here takes the lock.
        std::lock_guard<std::mutex> hold(alcGetCurrentContext()->lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        ASSERT_TRUE(Number("audio_group_unload", {N(1)}));
        Audio_UpdateGroups();
    }
    // A few of the thread's passes, then until the group has gone.
    for (int32_t i = 0; i < 500 && (i < 30 || Audio_GetGroup(1)->state != CAudioGroup::UNLOADED); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame();
    }
    EXPECT_EQ(Audio_GetGroup(1)->state, CAudioGroup::UNLOADED);
    EXPECT_EQ(Release().find("failed to open"), std::string::npos) << Release();
    EXPECT_EQ(Audio_SyncGroupCount(), 1);
    EXPECT_FALSE(Number("audio_sync_group_is_playing", {N(group)}));
}

}  // namespace
