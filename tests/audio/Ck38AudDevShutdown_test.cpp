// A game's audio shut down while everything that runs beside it is busy: the
// channel threads decoding sounds and streams (more of them than there are
// voices), sync threads mixing groups of tracks of different lengths, a
// stream destroyed and a group destroyed as they play. Nothing of it is left
// running afterwards, and nothing runs on into freed records (the sanitizer
// build watches that).
#include <dirent.h>

#include <chrono>
#include <thread>

#include "OggSoundTest.h"

namespace Ck38AudDev {

int32_t Ck38AudDevThreadCount()
{
    int32_t n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

struct BusyShutdown : audiotest::SavedOggTest {};

TEST_F(BusyShutdown, NoThreadIsLeftAndNothingRunsOn)
{
    OggPlayer_SetMainThreadPolling(false);  // threads of their own, as a game runs
    const std::vector<uint8_t> tune = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 3, 2, 44100), 2, 44100);
    const std::vector<uint8_t> shot = audiotest::EncodeOgg(audiotest::SinePcm(8000, 2, 44100), 2, 44100);
    const int32_t music = AddOgg("mus_stage.ogg", tune, audiotest::KIND_STREAMED);
    const int32_t blast = AddOgg("snd_blast.ogg", shot, audiotest::KIND_COMPRESSED);
    SaveFile("mus_boss.ogg", tune);
    const int32_t before = Ck38AudDevThreadCount();
    Start();
    Frame(0);
    Call("audio_channel_num", {N(12)});  // three tracks a group
    std::vector<int32_t> groups;
    for (int32_t round = 0; round < 6; ++round) {
        for (int32_t i = 0; i < 16; ++i) PlaySound(i % 3 ? blast : music, i % 4);
        const double stream = Number("audio_create_stream", {testval::Str("mus_boss.ogg")});
        ASSERT_GE(stream, 0);
        const int32_t streamVoice = PlaySound(static_cast<int32_t>(stream), 9);
        const double group = Number("audio_create_sync_group", {N(round % 2)});
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(music), N(0), N(0)}), 0);
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(blast), N(0), N(0)}), 1);
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(stream), N(0), N(0)}), 2);
        Call("audio_start_sync_group", {N(group)});
        groups.push_back(static_cast<int32_t>(group));
        for (int32_t f = 0; f < 3; ++f) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Frame(20000000);
        }
        Call("audio_pause_sound", {N(blast)});
        Call("audio_pause_sync_group", {N(group)});
        EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), 1);
        EXPECT_EQ(Number("audio_is_playing", {N(streamVoice)}), 0);
        Frame(20000000);
        Call("audio_resume_sync_group", {N(group)});
        if (round % 2) Call("audio_destroy_sync_group", {N(group)});
    }
    EXPECT_GT(Ck38AudDevThreadCount(), before);
    Audio_Shutdown();
    EXPECT_EQ(Ck38AudDevThreadCount(), before);
    for (const int32_t group : groups) EXPECT_EQ(Number("audio_sync_group_is_playing", {N(group)}), 0);
}

}  // namespace Ck38AudDev
