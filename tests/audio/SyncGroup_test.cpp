// Sync groups: the block mixing (clamping, the gain fade across a block), the
// group table and the checks before a track joins, and groups playing Ogg
// tracks together on the silent device, stepped on the virtual clock or on a
// thread of their own.
#include <thread>

#include "OggSoundTest.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_SyncGroup.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::KIND_COMPRESSED;
using audiotest::KIND_STREAMED;
using audiotest::SinePcm;

TEST(SyncGroupMix, SumsAreClampedSymmetricallyAndGainFadesAcrossTheBlock)
{
    struct {
        int16_t out, track;
        float g0, g1;
        int16_t expected;
    } rows[] = {
        {20000, 20000, 1, 1, 32767}, {-20000, -20000, 1, 1, -32767}, {-32767, -32767, 1, 1, -32767},
        {100, 50, 0.5f, 0.5f, 125},  {0, 1001, 1, 1, 1001},           {0, -3, 0.5f, 0.5f, -1},
    };
    for (const auto& r : rows) {
        int16_t out = r.out;
        SyncGroup_MixSamples(&out, &r.track, 1, r.g0, r.g1);
        EXPECT_EQ(out, r.expected) << r.out << " + " << r.track;
    }
    // From gain 1 to 0 over one block: a straight line down, not a step.
    std::vector<int16_t> out(8192, 0), track(8192, 10000);
    SyncGroup_MixSamples(out.data(), track.data(), 8192, 1.0f, 0.0f);
    EXPECT_EQ(out[0], 10000);
    EXPECT_NEAR(out[4096], 5000, 1);
    EXPECT_NEAR(out[8191], 1, 1);
    for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]);
}

struct SyncGroups : audiotest::OggSoundTest {
    int32_t Create(bool loop = false) { return static_cast<int32_t>(Number("audio_create_sync_group", {N(loop)})); }
    int32_t Add(int32_t group, int32_t sound)
    {
        return static_cast<int32_t>(Number("audio_play_in_sync_group", {N(group), N(sound), N(0), N(0)}));
    }
    bool Playing(int32_t group) { return Number("audio_sync_group_is_playing", {N(group)}) != 0; }
    bool Paused(int32_t group) { return Number("audio_sync_group_is_paused", {N(group)}) != 0; }
    double TrackPos(int32_t group) { return Number("audio_sync_group_get_track_pos", {N(group)}); }
    // The samples of the block playing on the group's source.
    std::vector<int16_t> PlayingBlock(int32_t group)
    {
        ALCcontext* c = alcGetCurrentContext();
        std::lock_guard<std::mutex> guard(c->lock);
        for (ALsource* s = c->sourcesHead; s; s = s->next) {
            if (s->id != Audio_SyncGroupSource(group) || !s->queueFirst) continue;
            const ALbuffer* b = s->queueFirst;
            const auto* p = reinterpret_cast<const int16_t*>(b->data);
            return std::vector<int16_t>(p, p + b->size / 2);
        }
        return {};
    }
};

TEST_F(SyncGroups, TracksStartPauseAndStopTogether)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(2 * 44100, 2, 44100), 2, 44100);
    const int32_t a = AddOgg("snd_a.ogg", ogg, KIND_COMPRESSED);
    const int32_t b = AddOgg("snd_b.ogg", ogg, KIND_STREAMED);
    Start();
    Frame(0);
    const int32_t group = Create();
    EXPECT_EQ(group, 0);
    // Without tracks a start leaves the group stopped.
    Call("audio_start_sync_group", {N(group)});
    Frame();
    EXPECT_FALSE(Playing(group));
    EXPECT_EQ(TrackPos(group), -1);

    EXPECT_EQ(Add(group, a), 0);
    EXPECT_EQ(Add(group, b), 1);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    EXPECT_TRUE(Playing(group));
    EXPECT_FALSE(Paused(group));
    // Two equal tracks at full gain: twice one track's samples.
    const std::vector<int16_t> block = PlayingBlock(group);
    ASSERT_EQ(block.size(), 8192u);
    int16_t peak = 0;
    for (int16_t s : block) peak = std::max<int16_t>(peak, s);
    EXPECT_GT(peak, 20000);
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(TrackPos(group), 0.5, 0.05);
    // What the debug display shows of the group.
    Call("audio_sync_group_debug", {N(group)});
    ASSERT_EQ(Audio_SyncGroupDebugTrackCount(), 2);
    AudioSyncDebug info;
    AudioSyncDebugTrack tracks[2];
    ASSERT_TRUE(Audio_SyncGroupDebugInfo(&info, tracks, 2));
    EXPECT_EQ(info.groupCount, 1);
    EXPECT_EQ(info.sourceState, 1);
    EXPECT_EQ(info.buffersQueued, 2);
    EXPECT_GE(info.fraction, 0.0f);
    EXPECT_LT(info.fraction, 1.0f);
    EXPECT_STREQ(tracks[1].name, "snd_b.ogg");
    EXPECT_EQ(tracks[1].channels, 2);
    EXPECT_EQ(tracks[0].streamBytes, 2 * 44100 * 2 * 2);
    Call("audio_sync_group_debug", {N(5)});
    EXPECT_FALSE(Audio_SyncGroupDebugInfo(&info, tracks, 2));

    Call("audio_pause_sync_group", {N(group)});
    Frame();
    EXPECT_TRUE(Paused(group));
    EXPECT_TRUE(Playing(group));
    const double held = TrackPos(group);
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_NEAR(TrackPos(group), held, 1e-9);
    // A start while paused is ignored; a resume goes on.
    Call("audio_start_sync_group", {N(group)});
    Frame();
    EXPECT_TRUE(Paused(group));
    Call("audio_resume_sync_group", {N(group)});
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(Paused(group));
    EXPECT_NEAR(TrackPos(group), held + 0.5, 0.05);

    // A gain of 0 on one track halves the next blocks.
    Call("audio_sound_gain", {N(b), N(0), N(0)});
    for (int32_t i = 0; i < 20; ++i) Frame();
    peak = 0;
    for (int16_t s : PlayingBlock(group)) peak = std::max<int16_t>(peak, s);
    EXPECT_LT(peak, 13000);
    EXPECT_GT(peak, 10000);

    Call("audio_stop_sync_group", {N(group)});
    Frame();
    EXPECT_FALSE(Playing(group));
}

TEST_F(SyncGroups, UnloopedTracksEndOnceTheLastBlockHasPlayed)
{
    const int32_t a = AddOgg("snd_short.ogg", EncodeOgg(SinePcm(22050, 1, 44100), 1, 44100), KIND_COMPRESSED);
    const int32_t b = AddOgg("snd_shorter.ogg", EncodeOgg(SinePcm(11025, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t group = Create();
    Add(group, a);
    Add(group, b);
    Call("audio_start_sync_group", {N(group)});
    int32_t frames = 0;
    Frame();
    while (Playing(group) && frames < 200) {
        Frame();
        ++frames;
    }
    // 0.5 s of the longer track in blocks of 8,192 samples (0.19 s each).
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 45);

    // A looping group goes on; its position wraps on the longest track.
    const int32_t looping = Create(true);
    EXPECT_EQ(looping, 1);
    Add(looping, a);
    Add(looping, b);
    Call("audio_start_sync_group", {N(looping)});
    for (int32_t i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(Playing(looping));
    const double pos = TrackPos(looping);
    EXPECT_GE(pos, 0.0);
    EXPECT_LT(pos, 0.5);
}

// A stream destroyed while it is a group's track is held for the group (its
// tracks are never removed) and released only when the group goes.
TEST_F(SyncGroups, AStreamDestroyedWhileATrackIsHeldUntilTheGroupGoes)
{
    const std::string path = audiotest::WriteTempFile(EncodeOgg(SinePcm(2 * 44100, 1, 44100), 1, 44100), ".ogg");
    files.push_back(path);
    Start();
    Frame(0);
    const int32_t stream = Audio_CreateStream(path.c_str());
    const int32_t group = Create();
    ASSERT_EQ(Add(group, stream), 0);
    Call("audio_start_sync_group", {N(group)});
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(Playing(group));
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), 1);
    EXPECT_EQ(Number("audio_exists", {N(stream)}), 0);
    for (int32_t i = 0; i < 10; ++i) Frame();
    Call("audio_sync_group_debug", {N(group)});
    AudioSyncDebug info;
    AudioSyncDebugTrack tracks[1];
    ASSERT_TRUE(Audio_SyncGroupDebugInfo(&info, tracks, 1));
    EXPECT_STREQ(tracks[0].name, path.c_str());
    // Its slot stays taken while the group holds it, and is free after.
    EXPECT_NE(Audio_CreateStream(path.c_str()), stream);
    Call("audio_destroy_sync_group", {N(group)});
    Frame();
    EXPECT_EQ(Audio_CreateStream(path.c_str()), stream);
}

TEST_F(SyncGroups, TracksThatCannotJoinAreRefused)
{
    const int32_t wave = AddWave("snd_wave.wav", 4800);
    const int32_t at44 = AddOgg("snd_44.ogg", EncodeOgg(SinePcm(4410, 1, 44100), 1, 44100), KIND_COMPRESSED);
    const int32_t at48 = AddOgg("snd_48.ogg", EncodeOgg(SinePcm(4800, 1, 48000), 1, 48000), KIND_COMPRESSED);
    const int32_t stereo = AddOgg("snd_st.ogg", EncodeOgg(SinePcm(4410, 2, 44100), 2, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t group = Create();
    EXPECT_EQ(Add(group, wave), -1);
    EXPECT_NE(Release().find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_EQ(Add(group, at44), 0);
    EXPECT_EQ(Add(group, at48), -1);
    EXPECT_NE(Release().find("Error: Cannot mix assets of differing sample rates in a sync group.\nNote: Sync group 0 "
                             "uses assets with a sample rate of 44100Hz, but asset snd_48 has a sample rate of "
                             "48000Hz\n"),
              std::string::npos);
    EXPECT_EQ(Add(group, stereo), -1);
    EXPECT_NE(Release().find("Note: Sync group 0 uses assets with 1 channel(s), but asset snd_st has 2 channel(s)\n"),
              std::string::npos);
    // A group that does not exist, and a full group (32 tracks with 128 sources).
    EXPECT_EQ(Add(7, at44), -1);
    for (int32_t i = 1; i < 32; ++i) ASSERT_EQ(Add(group, at44), i);
    EXPECT_EQ(Add(group, at44), -1);
    EXPECT_NE(Release().find("Warning: Audio sync groups cannot contain more than 32 tracks.\n"), std::string::npos);
    // Queries of groups that do not exist give their defaults.
    EXPECT_FALSE(Playing(7));
    EXPECT_EQ(TrackPos(-1), -1);
    EXPECT_EQ(Number("audio_sync_group_debug", {N(3)}), 0);
    EXPECT_EQ(Audio_DebugWindowFlags(), 0x40000020u);
    EXPECT_EQ(Number("audio_sync_group_debug", {N(-1)}), 0);
    EXPECT_EQ(Audio_DebugWindowFlags(), 0u);
}

TEST_F(SyncGroups, FreedEntriesAreReusedAndBrokenGroupsDestroyed)
{
    Start();
    Frame(0);
    EXPECT_EQ(Create(), 0);
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(Create(), 2);
    Call("audio_destroy_sync_group", {N(1)});
    EXPECT_EQ(Audio_SyncGroupCount(), 2);
    EXPECT_EQ(Create(), 1);

    // A streamed track whose file is gone aborts its group at the start.
    const int32_t stream = Audio_CreateStream("/tmp/ostrel-no-such-sync.ogg");
    g_AudioStreams[0]->sampleRate = 44100;
    EXPECT_EQ(Add(2, stream), 0);
    Call("audio_start_sync_group", {N(2)});
    Frame();
    Frame();
    EXPECT_NE(Release().find("Error (thread index 2): failed to open stream file!"), std::string::npos);
    EXPECT_EQ(Audio_SyncGroupCount(), 2);
    EXPECT_FALSE(Playing(2));
}

TEST_F(SyncGroups, AnAudioGroupUnloadsOnlyOnceItsTracksAreClosed)
{
    const int32_t snd = AddOgg("snd_music.ogg", EncodeOgg(SinePcm(3 * 44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    g_AudioSoundAssets[static_cast<size_t>(snd)]->audioGroup = 1;
    Audio_AddGroup("audiogroup_default");
    Audio_AddGroup("audiogroup_music");
    Start();
    Frame(0);
    // The group's data as a load would have left it.
    Audio_LoadSoundData(g_AudioSoundAssets[static_cast<size_t>(snd)], 1);
    Audio_GetGroup(1)->SetState(CAudioGroup::LOADED);
    const int32_t group = Create();
    ASSERT_EQ(Add(group, snd), 0);
    Call("audio_start_sync_group", {N(group)});
    Frame();
    ASSERT_TRUE(Playing(group));
    EXPECT_TRUE(SyncGroup_UsesAudioGroup(1));
    EXPECT_TRUE(Number("audio_group_unload", {N(1)}));
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(Playing(group));
    EXPECT_FALSE(SyncGroup_UsesAudioGroup(1));
    EXPECT_FALSE(Number("audio_group_is_loaded", {N(1)}));
    // Its sounds cannot join a group again until the audio group is loaded.
    EXPECT_EQ(Add(group, snd), -1);
    EXPECT_NE(Release().find("snd_music: Audio Group 1 is not loaded\n"), std::string::npos);
}

TEST_F(SyncGroups, AThreadOfItsOwnPlaysTheGroupAndIsJoinedOnDestroy)
{
    OggPlayer_SetMainThreadPolling(false);
    const int32_t a = AddOgg("snd_t.ogg", EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t group = Create();
    ASSERT_EQ(Add(group, a), 0);
    Call("audio_start_sync_group", {N(group)});
    bool playing = false;
    for (int32_t i = 0; i < 500 && !playing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame(4000000);
        playing = Playing(group);
    }
    EXPECT_TRUE(playing);
    for (int32_t i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame(4000000);
    }
    Call("audio_destroy_sync_group", {N(group)});
    EXPECT_EQ(Audio_SyncGroupCount(), 0);
}

}  // namespace
