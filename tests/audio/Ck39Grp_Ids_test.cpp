// Ids and numbers past the int32 range given to the audio-group, sync-group
// and recording built-ins: they name nothing, where their low word named a
// group, a sync group, a capture device or a recorder that the game did not
// mean.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "GroupFileTest.h"
#include "OggSoundTest.h"
#include "audio/AL_Capture.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Array.h"
#include "core/Error.h"

namespace Ck39GrpIds {

// Adding this to a small id leaves the id as the low 32 bits: kWrap + 1 is 4294967297, whose low
// word is 1. A double holds such sums exactly.
constexpr double kWrap = 4294967296.0;  // 2^32
// NaN is unequal even to itself, so the loop over the calls tests for it with std::isnan instead
// of comparing.
constexpr double kAny = NAN;            // a result not looked at

// Capture devices without an endpoint.
struct Ck39GrpCapture : ALCdevice_capture {
    // Only the ring is made, at twice the size asked for, and nothing here fills it. Opening
    // succeeds, so a recorder can start on a machine without a microphone.
    bool CaptureOpen(const char*, uint32_t, uint32_t ringSamples) override
    {
        ring = new CaptureRing(ringSamples * 2);
        return true;
    }
    void CaptureClose() override {}
};
std::vector<std::string> Ck39GrpCaptureNames() { return {"Mic A", "Mic B"}; }
ALCdevice_capture* Ck39GrpMakeCapture() { return new Ck39GrpCapture(); }
// Has static storage, so the pointer given to alcSetCaptureDriver holds until TearDown sets it
// back to null.
const ALCcaptureDriver kCk39GrpCaptureDriver = {Ck39GrpCaptureNames, Ck39GrpMakeCapture};

// Sets up a fake capture driver with two devices and a second group file beside the one the base
// handles, so that every small id the test wraps has something real behind it. The short helpers
// read and change sync groups by their true ids.
struct Ck39GrpIds : audiotest::WithGroupFile<audiotest::OggSoundTest> {
    void SetUp() override
    {
        WithGroupFile::SetUp();
        alcSetCaptureDriver(&kCk39GrpCaptureDriver);
    }
    void TearDown() override
    {
        unlink((folder + "/audiogroup2.dat").c_str());
        WithGroupFile::TearDown();
        alcSetCaptureDriver(nullptr);
    }
    // Group 2's side file, beside group 1's.
    void WriteSecondGroupFile(const std::vector<uint8_t>& wave)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(Pack_WriteAudioGroupFile({wave}, bytes, &error)) << error;
        std::ofstream out(folder + "/audiogroup2.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    int32_t Add(int32_t group, int32_t sound)
    {
        // The result is the track's place in the group, 0 for the first and 1 for the second, or
        // -1 when it is refused. The test uses it to tell how many tracks a group already had.
        return static_cast<int32_t>(Number("audio_play_in_sync_group", {N(group), N(sound), N(0), N(0)}));
    }
    bool Playing(int32_t group) { return Number("audio_sync_group_is_playing", {N(group)}) != 0; }
    bool Paused(int32_t group) { return Number("audio_sync_group_is_paused", {N(group)}) != 0; }
};

// First builds a state in which each low word names something a wrong call would visibly change,
// then makes the calls with 2^32 added, then checks that state piece by piece.
TEST_F(Ck39GrpIds, NumbersPastTheInt32RangeNameNothing)
{
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_level");
    Audio_AddGroup("audiogroup_boss");
    const int32_t music = AddOgg("snd_music.ogg", audiotest::EncodeOgg(audiotest::SinePcm(2 * 44100, 1, 44100), 1, 44100),
                                 audiotest::KIND_COMPRESSED);
    const int32_t shortTrack = AddOgg("snd_short.ogg", audiotest::EncodeOgg(audiotest::SinePcm(11025, 1, 44100), 1, 44100),
                                      audiotest::KIND_COMPRESSED);
    const int32_t level = AddWave("snd_level", 10, 1);
    g_AudioSoundAssets.back()->storedData = nullptr;  // the side file's
    const int32_t hum = AddWave("snd_hum", 48000 * 4);
    AddWave("snd_boss", 10, 2);
    g_AudioSoundAssets.back()->storedData = nullptr;
    const std::vector<uint8_t> wave =
        Pack_WaveImage(1, 16, 48000, audiotest::Le16(std::vector<int16_t>(48000 * 4, 8192)));
    WriteGroupFile({wave});
    WriteSecondGroupFile(wave);
    Start();
    Frame(0);

    // Group 1 loaded at half gain with a voice playing, a voice of group 0
    // playing, group 2 unloaded.
    ASSERT_TRUE(Number("audio_group_load", {N(1)}));
    // Loading finishes at its own pace, so frames are run until it reports done. The limit turns a
    // load that never ends into a failure below instead of a hang.
    for (int32_t i = 0; i < 100000 && !Number("audio_group_is_loaded", {N(1)}); ++i) {
        std::this_thread::yield();
        Frame(0);
    }
    ASSERT_TRUE(Number("audio_group_is_loaded", {N(1)}));
    // Half gain makes the later query telling: audio_group_get_gain for kWrap + 1 must give 1,
    // while group 1 itself would give 0.5.
    Call("audio_group_set_gain", {N(1), N(0.5), N(0)});
    const double voice = PlaySound(level);
    const double humming = PlaySound(hum);
    ASSERT_GT(voice, 0);
    ASSERT_GT(humming, 0);
    // Sync group 0 playing, 1 paused, 2 with a track but not started, 3
    // empty, 4 with a track.
    for (int32_t g = 0; g < 5; ++g) ASSERT_EQ(Number("audio_create_sync_group", {N(0)}), g);
    // Group 3 is left out so that it stays empty for the wrapped audio_play_in_sync_group call.
    for (int32_t g : {0, 1, 2, 4}) ASSERT_EQ(Add(g, music), 0);
    Call("audio_start_sync_group", {N(0)});
    Call("audio_start_sync_group", {N(1)});
    Frame();
    Call("audio_pause_sync_group", {N(1)});
    Frame();
    ASSERT_TRUE(Playing(0));
    ASSERT_TRUE(Paused(1));
    // Recorder 0 records device 0; device 1 is free.
    ASSERT_EQ(Number("audio_get_recorder_count", {}), 2);
    ASSERT_EQ(Number("audio_start_recording", {N(0)}), 0);

    g_ErrorSuppress = true;
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } calls[] = {
        {"audio_group_load", {kWrap + 2}, 0},
        {"audio_group_unload", {kWrap + 1}, 0},
        {"audio_group_is_loaded", {kWrap}, 0},
        {"audio_group_load_progress", {kWrap}, 0},
        {"audio_group_stop_all", {kWrap}, kAny},
        {"audio_group_set_gain", {kWrap, 0.25, 0}, kAny},
        {"audio_group_get_gain", {kWrap + 1}, 1},
        {"audio_destroy_sync_group", {kWrap + 4}, kAny},
        {"audio_stop_sync_group", {kWrap}, kAny},
        {"audio_pause_sync_group", {kWrap}, kAny},
        {"audio_resume_sync_group", {kWrap + 1}, kAny},
        {"audio_start_sync_group", {kWrap + 2}, kAny},
        {"audio_play_in_sync_group", {kWrap + 3, static_cast<double>(music), 0, 0}, -1},
        {"audio_sync_group_get_track_pos", {kWrap}, -1},
        {"audio_sync_group_is_playing", {kWrap}, 0},
        {"audio_sync_group_is_paused", {kWrap + 1}, 0},
        {"audio_sync_group_debug", {kWrap + 1}, 0},
        {"audio_create_sync_group", {kWrap}, 5},
        {"audio_start_recording", {kWrap + 1}, -1},
        {"audio_stop_recording", {kWrap}, -1},
        {"audio_get_recorder_info", {kWrap + 1}, -1},
    };
    for (const auto& c : calls) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        const double got = Number(c.name, std::move(args));
        if (!std::isnan(c.result)) {
            EXPECT_EQ(got, c.result) << c.name;
        }
    }
    RValue name = Call("audio_group_name", {N(kWrap + 1)});
    RValue assets = Call("audio_group_get_assets", {N(kWrap + 1)});
    g_ErrorSuppress = false;
    EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
    EXPECT_EQ(Array_Length(assets.pRefArray), 0);
    RValue_Release(&name);
    RValue_Release(&assets);
    // Gives any wrongly accepted call time to take effect before the state is read.
    Frames(3);

    // The groups the low words named are as they were.
    EXPECT_EQ(Number("audio_group_is_loaded", {N(2)}), 0);
    EXPECT_EQ(Number("audio_group_load_progress", {N(2)}), 0);
    // A load that had begun but not finished would still read as not loaded, so the log is
    // searched for its start too.
    EXPECT_EQ(Release().find("Audio group 2 -> Loading..."), std::string::npos);
    EXPECT_EQ(Number("audio_group_is_loaded", {N(1)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_is_playing", {N(humming)}), 1);
    // Would be 0.25 had the wrapped audio_group_set_gain reached group 0.
    EXPECT_EQ(Number("audio_group_get_gain", {N(0)}), 1);
    EXPECT_TRUE(Playing(0));
    EXPECT_FALSE(Paused(0));
    EXPECT_TRUE(Paused(1));
    EXPECT_FALSE(Playing(2));
    // Place 0 shows that the wrapped play added nothing to group 3; place 1 on the next line shows
    // that group 4 was not destroyed and kept its one track.
    EXPECT_EQ(Add(3, music), 0);
    EXPECT_EQ(Add(4, music), 1);
    AudioSyncDebug info;
    EXPECT_FALSE(Audio_SyncGroupDebugInfo(&info, nullptr, 0));
    // Device 1 can still be started, so the wrapped start did not take it; stopping 0 next
    // succeeds only because the wrapped stop left it recording.
    EXPECT_EQ(Number("audio_start_recording", {N(1)}), 1);
    EXPECT_EQ(Number("audio_stop_recording", {N(0)}), 0);
    // 2^32 is greater than 0: the group made with it loops.
    ASSERT_EQ(Add(5, shortTrack), 0);
    Call("audio_start_sync_group", {N(5)});
    // shortTrack is 11025 samples at 44100 Hz, a quarter of a second. The check means something
    // only while these frames last longer than that.
    Frames(60);
    EXPECT_TRUE(Playing(5));
}

}  // namespace Ck39GrpIds
