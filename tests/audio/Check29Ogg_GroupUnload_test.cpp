// Compressed Ogg voices of an audio group that unloads while their channel
// threads still decode them: the group's side file stays until no channel
// reads it any more, also when a new sound takes a fading voice at once.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "GroupFileTest.h"
#include "OggSoundTest.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Ogg.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace {

// Holds the channel thread that starts the given block (counted from 1) of
// one sound, until let go.
struct Check29OggHold {
    std::mutex lock;
    std::condition_variable changed;
    const CSound* sound = nullptr;
    int32_t block = 1, seen = 0;
    bool held = false, released = false;
};
Check29OggHold* s_check29OggHold = nullptr;

void Check29OggDecodeHook(const CSound* sound)
{
    Check29OggHold* h = s_check29OggHold;
    if (!h) return;
    std::unique_lock<std::mutex> guard(h->lock);
    if (sound != h->sound || ++h->seen != h->block) return;
    h->held = true;
    h->changed.notify_all();
    h->changed.wait(guard, [h] { return h->released; });
}

// Noise on both channels: data of a high bit rate, so that the decoder reads
// more of it for every block it decodes.
std::vector<int16_t> Check29OggNoise(int32_t frames)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    uint32_t x = 12345;
    for (int16_t& s : pcm) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>(x >> 16) - 32768) / 3;
    }
    return pcm;
}

struct Check29OggGroupUnload : audiotest::WithGroupFile<audiotest::OggSoundTest> {
    Check29OggHold hold;

    void TearDown() override
    {
        // A held thread goes on; the hook is taken away once the threads have ended.
        LetGo();
        WithGroupFile::TearDown();
        g_pOggBlockDecodeHook = nullptr;
        s_check29OggHold = nullptr;
    }
    // Frames (with a little real time for the threads) until the condition holds.
    template <class Condition>
    bool FramesUntil(Condition done, int32_t limit = 2000)
    {
        for (int32_t i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame(4000000);
        }
        return done();
    }
    // Holds the channel thread that starts that block of the sound.
    void HoldBlockOf(const CSound* sound, int32_t block)
    {
        hold.sound = sound;
        hold.block = block;
        s_check29OggHold = &hold;
        g_pOggBlockDecodeHook = Check29OggDecodeHook;
    }
    bool Held()
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        return hold.held;
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        hold.released = true;
        hold.changed.notify_all();
    }
    CAudioGroup::State GroupState() { return Audio_GetGroup(1)->state; }
};

// Four voices, all taken: a compressed sound of group 1 on the first, one of
// group 0 on the others. Group 1 unloads while the first voice's channel
// thread is decoding a block of its sound; a new sound takes that fading
// voice at once. The side file stays until that channel has let go of the
// group's sound; then the group unloads and the new sound plays on.
TEST_F(Check29OggGroupUnload, AFadingVoiceTakenByANewSoundKeepsItsGroupUntilItsChannelLetsGo)
{
    OggPlayer_SetMainThreadPolling(false);  // channel threads of their own, as a game runs
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(Check29OggNoise(48000 * 8), 2, 48000);
    ASSERT_FALSE(ogg.empty());
    const int32_t level = AddOgg("snd_level.ogg", ogg, audiotest::KIND_COMPRESSED);
    CSound* levelSound = g_AudioSoundAssets.back();
    levelSound->audioGroup = 1;
    levelSound->storedData = nullptr;  // the side file's
    const int32_t shot = AddOgg("snd_shot.ogg", ogg, audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);
    Call("audio_channel_num", {N(4)});
    WriteGroupFile({ogg});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    ASSERT_TRUE(FramesUntil([] { return Audio_GroupIsLoaded(1); }));

    // The level sound's channel thread is held as it starts its fourth block:
    // by then the decoder has used up what it read ahead while opening the
    // sound, and it reads that block's data from the side file.
    HoldBlockOf(levelSound, 4);
    ASSERT_GE(PlaySound(level), AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 3; ++i) ASSERT_GE(PlaySound(shot), AUDIO_VOICE_BASE);
    ASSERT_EQ(g_AudioVoices.size(), 4u);
    ASSERT_EQ(g_AudioVoices[0]->soundId, static_cast<uint32_t>(level));
    ASSERT_TRUE(FramesUntil([this] { return Held(); }));
    ASSERT_TRUE(Number("audio_group_unload", {N(1)}));
    for (int32_t i = 0; i < 3; ++i) Frame();
    // The fading voice is the one of lowest priority: the new sound takes it.
    ASSERT_GE(PlaySound(shot), AUDIO_VOICE_BASE);
    ASSERT_EQ(g_AudioVoices[0]->soundId, static_cast<uint32_t>(shot));
    Frame();
    Frame();
    // The channel thread is still in its block of the group's sound.
    EXPECT_EQ(GroupState(), CAudioGroup::UNLOADING);
    EXPECT_NE(levelSound->oggBytes, nullptr);

    LetGo();
    EXPECT_TRUE(FramesUntil([this] { return GroupState() == CAudioGroup::UNLOADED; }));
    EXPECT_EQ(levelSound->oggBytes, nullptr);
    EXPECT_TRUE(Number("audio_is_playing", {N(shot)}));
    EXPECT_EQ(Release().find("Error (thread index"), std::string::npos) << Release();
}

}  // namespace
