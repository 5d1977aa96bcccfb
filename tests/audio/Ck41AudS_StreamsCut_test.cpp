// Streams whose file or play is cut short, heard: a file cut in the middle of
// its audio plays the part that is there and ends once; a stream paused with
// its last block queued holds silent and plays the rest when resumed; a
// paused stream moved past its end ends; a folder is no stream, an empty file
// plays nothing, and a stream is destroyed once.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck41AudS {

using audiotest::EncodeOgg;
using audiotest::SinePcm;

struct Ck41AudSStreamsCut : audiotest::Hearing<audiotest::SavedOggTest> {
    int32_t Ended()
    {
        int32_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 80) ++n;
        return n;
    }
    // Frames heard over the next frames of the game.
    size_t HeardOver(int32_t frames)
    {
        const size_t from = tap.Frames();
        for (int32_t i = 0; i < frames; ++i) Frame();
        return tap.SoundingSince(from);
    }
};

TEST_F(Ck41AudSStreamsCut, AFileCutInItsAudioPlaysWhatIsThere)
{
    const std::vector<uint8_t> whole = EncodeOgg(SinePcm(48000 * 12, 1, 48000), 1, 48000);
    ASSERT_FALSE(whole.empty());
    SaveFile("cut.ogg", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 5)));
    StartHearing();
    const double cut = Number("audio_create_stream", {testval::Str("cut.ogg")});
    ASSERT_GE(cut, AUDIO_STREAM_BASE);
    const double length = Number("audio_sound_length", {N(cut)});
    EXPECT_GT(length, 1.0);
    EXPECT_LT(length, 12.0);
    ASSERT_GE(PlaySound(static_cast<int32_t>(cut)), AUDIO_VOICE_BASE);
    const size_t heard = HeardOver(60 * 12);
    EXPECT_NEAR(static_cast<double>(heard), length * 48000, 2000);
    EXPECT_EQ(Ended(), 1);
}

TEST_F(Ck41AudSStreamsCut, APausedStreamHoldsItsLastBlockUntilResumed)
{
    SaveFile("short.ogg", EncodeOgg(SinePcm(48000 / 2, 1, 48000), 1, 48000));
    StartHearing();
    const double s = Number("audio_create_stream", {testval::Str("short.ogg")});
    ASSERT_GE(s, AUDIO_STREAM_BASE);
    int32_t v = PlaySound(static_cast<int32_t>(s));
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    const size_t before = HeardOver(24);  // past the start of its last block
    Call("audio_pause_sound", {N(v)});
    EXPECT_EQ(HeardOver(60), 0u);
    EXPECT_EQ(Ended(), 0);
    EXPECT_TRUE(Number("audio_is_paused", {N(v)}));
    Call("audio_resume_sound", {N(v)});
    const size_t after = HeardOver(60);
    EXPECT_NEAR(static_cast<double>(before + after), 24000, 1200);
    EXPECT_EQ(Ended(), 1);

    // Moved past its end while paused: it ends, heard no more.
    v = PlaySound(static_cast<int32_t>(s));
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    HeardOver(5);
    Call("audio_pause_sound", {N(v)});
    Frame();
    Call("audio_sound_set_track_position", {N(v), N(10)});
    EXPECT_EQ(HeardOver(10), 0u);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
    EXPECT_EQ(Ended(), 2);
}

TEST_F(Ck41AudSStreamsCut, FoldersEmptyFilesAndSecondDestroys)
{
    ASSERT_EQ(mkdir((folder + "/folder.ogg").c_str(), 0700), 0);
    FILE* empty = fopen((folder + "/empty.ogg").c_str(), "wb");
    ASSERT_NE(empty, nullptr);
    fclose(empty);
    files.push_back(folder + "/empty.ogg");
    SaveFile("tune.ogg", EncodeOgg(SinePcm(48000, 1, 48000), 1, 48000));
    StartHearing();
    EXPECT_EQ(Number("audio_create_stream", {testval::Str("folder.ogg")}), -1);
    rmdir((folder + "/folder.ogg").c_str());
    EXPECT_NE(Release().find("audio_create_stream: could not find file 'folder.ogg'\n"), std::string::npos);

    const double e = Number("audio_create_stream", {testval::Str("empty.ogg")});
    ASSERT_GE(e, AUDIO_STREAM_BASE);
    EXPECT_EQ(Number("audio_sound_length", {N(e)}), 0);
    const int32_t v = PlaySound(static_cast<int32_t>(e));
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    EXPECT_EQ(HeardOver(5), 0u);
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0);
    EXPECT_EQ(Ended(), 1);
    EXPECT_NE(Release().find("Error (thread index 0): ov_open returned -132"), std::string::npos);

    // A looping stream moved to no number or before its start plays on from
    // its start.
    const double t = Number("audio_create_stream", {testval::Str("tune.ogg")});
    const int32_t tune = static_cast<int32_t>(Number("audio_play_sound", {N(t), N(1), N(1)}));
    ASSERT_GE(tune, AUDIO_VOICE_BASE);
    for (const double to : {std::nan(""), -3.0}) {
        HeardOver(20);
        Call("audio_sound_set_track_position", {N(tune), N(to)});
        EXPECT_GT(HeardOver(6), 3200u) << to;
        EXPECT_LT(Number("audio_sound_get_track_position", {N(tune)}), 0.2) << to;
    }
    EXPECT_EQ(Number("audio_destroy_stream", {N(t)}), 1);
    EXPECT_EQ(Number("audio_destroy_stream", {N(t)}), -1);
    EXPECT_EQ(Number("audio_destroy_stream", {N(e)}), 1);
    Frame();
    EXPECT_EQ(HeardOver(4), 0u);
    EXPECT_EQ(Ended(), 2);
}

}  // namespace Ck41AudS
