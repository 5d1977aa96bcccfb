// Buffer sounds, play queues and audio groups as the player hears them: each
// sample layout of a script buffer reaches the channels it names, a group's
// gain fades its own sounds over the time asked, and a side file with a
// damaged entry loads the rest of the group.
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "GroupFileTest.h"
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

constexpr uint32_t CHECK32AUD_RATE = 48000;
constexpr size_t CHECK32AUD_FRAME = CHECK32AUD_RATE / 60;  // mixed frames per game frame

struct Check32AudHeard : audiotest::WithGroupFile<audiotest::Hearing<audiotest::SoundTest>> {
    std::vector<std::vector<uint8_t>> blocks;

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::WithGroupFile<audiotest::Hearing<audiotest::SoundTest>>::TearDown();
    }
    int32_t ScriptBuffer(std::vector<uint8_t> bytes)
    {
        blocks.push_back(std::move(bytes));
        return Buffer_CreateFromMemory(blocks.back().data(), static_cast<int32_t>(blocks.back().size()), false,
                                       buffer_fixed, 1);
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    // The left and right means over the last game frame mixed.
    std::pair<double, double> Heard() { return {tap.Level(0, CHECK32AUD_FRAME), tap.Level(1, CHECK32AUD_FRAME)}; }
    bool WaitForGroup(CAudioGroup::State state)
    {
        for (int32_t i = 0; i < 2000 && Audio_GetGroup(1)->state != state; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Audio_GetGroup(1)->state == state;
    }
    // A sound asset of group 1 whose data is entry `entry` of the side file.
    int32_t GroupSound(const char* name, uint32_t entry)
    {
        const int32_t sound = AddWave(name, 10);
        CSound* s = g_AudioSoundAssets[static_cast<size_t>(sound)];
        s->audioGroup = 1;
        s->audioIndex = entry;
        s->storedData = nullptr;
        return sound;
    }
};

// Left +0.5 and right -0.25 of full scale in each layout; a mono or 3-D layout
// reads one channel of that, every sample in turn, so it is heard on both sides
// alike. Played as a buffer sound and queued on a play queue of that layout,
// the levels are the same.
TEST_F(Check32AudHeard, EachLayoutReachesTheChannelsItNames)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const size_t frames = CHECK32AUD_RATE / 2;
    std::vector<uint8_t> u8;
    std::vector<int16_t> s16;
    for (size_t i = 0; i < frames; ++i) {
        u8.insert(u8.end(), {192, 96});
        s16.insert(s16.end(), {16384, -8192});
    }
    const int32_t buffer8 = ScriptBuffer(u8), buffer16 = ScriptBuffer(audiotest::Le16(s16));
    struct Case {
        const char* name;
        int32_t buffer, format, channels;
        double seconds;  // the sound's length: frames of the layout in the buffer
    } cases[] = {
        {"u8 mono", buffer8, buffer_u8, 0, 1.0},      {"u8 stereo", buffer8, buffer_u8, 1, 0.5},
        {"u8 3d", buffer8, buffer_u8, 2, 1.0},        {"s16 mono", buffer16, buffer_s16, 0, 1.0},
        {"s16 stereo", buffer16, buffer_s16, 1, 0.5}, {"s16 3d", buffer16, buffer_s16, 2, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t bytes = static_cast<int32_t>(Buffer_Get(c.buffer)->UsedSize());
        const double sound = Number("audio_create_buffer_sound",
                                    {N(c.buffer), N(c.format), N(CHECK32AUD_RATE), N(0), N(bytes), N(c.channels)});
        ASSERT_GE(sound, AUDIO_BUFFER_SOUND_BASE);
        EXPECT_NEAR(Number("audio_sound_length", {N(sound)}), c.seconds, 1e-6);
        const double queue = Number("audio_create_play_queue", {N(c.format), N(CHECK32AUD_RATE), N(c.channels)});
        ASSERT_GT(Number("audio_queue_sound", {N(queue), N(c.buffer), N(0), N(bytes)}), 0);

        for (const double played : {sound, queue}) {
            const int32_t voice = PlaySound(static_cast<int32_t>(played));
            ASSERT_GE(voice, AUDIO_VOICE_BASE);
            Frames(4);
            const std::pair<double, double> heard = Heard();
            if (c.channels == 1) {
                EXPECT_GT(heard.first, 0.1);
                EXPECT_NEAR(heard.second, -heard.first / 2, 1e-3);
            } else {
                // Alternating +0.5 and -0.25: a mean of +0.125 on both sides.
                EXPECT_GT(heard.first, 0.05);
                EXPECT_NEAR(heard.second, heard.first, 1e-4);
            }
            Call("audio_stop_sound", {N(voice)});
            Frames(6);  // the fade, and the mixer's block that lags the clock
            EXPECT_EQ(Heard().first, 0) << (played == queue ? "queue" : "sound");
        }
        EXPECT_TRUE(Number("audio_free_play_queue", {N(queue)}));
        EXPECT_TRUE(Number("audio_free_buffer_sound", {N(sound)}));
    }
    Frames(1);
    EXPECT_EQ(Buffer_Get(buffer8)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_Get(buffer16)->m_pendingOperations, 0);
}

// Group 1's side file holds a damaged WAV and a good one: the load still
// finishes and the good sound plays. Its gain fades to 0 over one second while
// a sound of group 0 plays on at full level, and stopping group 0 leaves the
// other group sounding.
TEST_F(Check32AudHeard, AGroupFadesAndStopsOnlyItsOwnSounds)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    const int32_t base = AddWave("snd_base.wav", CHECK32AUD_RATE * 4);
    const int32_t damaged = GroupSound("snd_damaged.wav", 0);
    const int32_t level = GroupSound("snd_level.wav", 1);
    StartHearing();
    const std::vector<int16_t> pcm(CHECK32AUD_RATE * 4, -16384);
    WriteGroupFile({std::vector<uint8_t>{'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W'},
                    Pack_WaveImage(1, 16, CHECK32AUD_RATE, audiotest::Le16(pcm))});
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    ASSERT_TRUE(WaitForGroup(CAudioGroup::LOADED));
    EXPECT_EQ(Number("audio_group_load_progress", {N(1)}), 100);
    EXPECT_NE(Release().find("Error: the WAV data of sound snd_damaged.wav cannot be read"), std::string::npos);
    EXPECT_EQ(PlaySound(damaged), -1);

    // Base at +0.25 of full scale, the group's sound at -0.5: -0.25 together.
    const int32_t baseVoice = PlaySound(base), levelVoice = PlaySound(level);
    ASSERT_GE(baseVoice, AUDIO_VOICE_BASE);
    ASSERT_GE(levelVoice, AUDIO_VOICE_BASE);
    Frames(3);
    const double baseLevel = audiotest::kPlainVoiceLevel;
    EXPECT_NEAR(Heard().first, -baseLevel, 1e-3);

    Call("audio_group_set_gain", {N(1), N(0), N(1000)});
    Frames(30);  // half way: the group's sound at about half its level
    EXPECT_NEAR(Number("audio_group_get_gain", {N(1)}), 0.5, 0.05);
    EXPECT_NEAR(Heard().first, baseLevel - 2 * baseLevel * 0.5, 0.05 * 2 * baseLevel);
    EXPECT_EQ(Number("audio_group_get_gain", {N(0)}), 1);
    Frames(35);
    EXPECT_EQ(Number("audio_group_get_gain", {N(1)}), 0);
    EXPECT_NEAR(Heard().first, baseLevel, 1e-3);

    Call("audio_group_set_gain", {N(1), N(1), N(0)});
    Call("audio_group_stop_all", {N(0)});
    Frames(6);
    EXPECT_EQ(Number("audio_is_playing", {N(baseVoice)}), 0);
    EXPECT_EQ(Number("audio_is_playing", {N(levelVoice)}), 1);
    EXPECT_NEAR(Heard().first, -2 * baseLevel, 1e-3);
}

}  // namespace
