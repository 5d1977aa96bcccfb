// Sync groups take mono and stereo tracks whose Ogg data can be read: a sound
// whose data is no Ogg Vorbis, or of more channels, is refused as it is
// added, and the group it was offered to takes its format from the next
// track and plays.
#include <cstdlib>
#include <string>

#include "OggSoundTest.h"
#include "audio/Audio_SyncGroup.h"

namespace {

constexpr int32_t CK36EMIT_RATE = 44100;

struct Ck36EmitSyncChannels : audiotest::OggSoundTest {
    double Add(int32_t group, int32_t sound)
    {
        return Number("audio_play_in_sync_group", {N(group), N(sound), N(0), N(0)});
    }
    bool Playing(int32_t group) { return Number("audio_sync_group_is_playing", {N(group)}) != 0; }
    // A tone of more than two channels: the encoder, built with the leak
    // checker, would fail on what its encoder keeps of such a stream.
    std::vector<uint8_t> SurroundTone(int32_t channels)
    {
        const char* old = getenv("ASAN_OPTIONS");
        const std::string saved = old ? old : "";
        setenv("ASAN_OPTIONS", (saved.empty() ? std::string("detect_leaks=0") : saved + ":detect_leaks=0").c_str(), 1);
        std::vector<uint8_t> ogg =
            audiotest::EncodeOgg(audiotest::SinePcm(CK36EMIT_RATE, channels, CK36EMIT_RATE), channels, CK36EMIT_RATE);
        if (old) setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");
        return ogg;
    }
};

TEST_F(Ck36EmitSyncChannels, ATrackWhoseOggDataCannotBeReadIsRefusedAsItIsAdded)
{
    const std::vector<uint8_t> broken(600, 0x5A);
    const int32_t bad = AddOgg("snd_broken", broken, audiotest::KIND_COMPRESSED);
    const int32_t stereo = AddOgg(
        "snd_stereo", audiotest::EncodeOgg(audiotest::SinePcm(CK36EMIT_RATE, 2, CK36EMIT_RATE), 2, CK36EMIT_RATE),
        audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);

    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    EXPECT_EQ(Add(group, bad), -1);
    EXPECT_NE(Release().find("cannot read the Ogg data of asset snd_broken"), std::string::npos) << Release();
    // The group's format is still open: the stereo track fixes it.
    EXPECT_EQ(Add(group, stereo), 0);
    EXPECT_EQ(Release().find("differing channel formats"), std::string::npos) << Release();
    EXPECT_EQ(Add(group, bad), -1);

    Call("audio_start_sync_group", {N(group)});
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Audio_SyncGroupCount(), 1);
    EXPECT_TRUE(Playing(group));
    EXPECT_GT(Number("audio_sync_group_get_track_pos", {N(group)}), 0);
    EXPECT_EQ(Release().find("failed to open stream file!"), std::string::npos) << Release();
    Call("audio_destroy_sync_group", {N(group)});
}

TEST_F(Ck36EmitSyncChannels, ATrackOfMoreThanTwoChannelsIsRefusedAsItIsAdded)
{
    const int32_t surround = AddOgg("snd_surround", SurroundTone(6), audiotest::KIND_COMPRESSED);
    const int32_t mono =
        AddOgg("snd_mono", audiotest::EncodeOgg(audiotest::SinePcm(CK36EMIT_RATE, 1, CK36EMIT_RATE), 1, CK36EMIT_RATE),
               audiotest::KIND_COMPRESSED);
    Start();
    Frame(0);

    const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
    EXPECT_EQ(Add(group, surround), -1);
    EXPECT_NE(Release().find("asset snd_surround has 6 channel(s)"), std::string::npos) << Release();
    EXPECT_EQ(Add(group, mono), 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Audio_SyncGroupCount(), 1);
    EXPECT_TRUE(Playing(group));
    EXPECT_EQ(Release().find("failed to open stream file!"), std::string::npos) << Release();
    Call("audio_destroy_sync_group", {N(group)});
}

}  // namespace
