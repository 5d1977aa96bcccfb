// Seeded runs of the sync-group built-ins in any order: groups created,
// destroyed and rebuilt by a channel-count change, tracks of matching and
// mismatched formats added to live and missing groups, starts, stops, pauses
// and resumes between frames, with plain plays and gain changes beside them;
// on the main thread's passes and on each group's own thread. Whatever the
// order, each group takes the lowest free index, tracks join only while their
// format matches the group's first and a slot is free, queries of missing
// groups answer their defaults, a paused group counts as playing, the track
// position stays within the group's longest track, and the mix stays finite
// and bounded.
#include <map>
#include <random>
#include <thread>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_SyncGroup.h"
#include "core/Error.h"

namespace Ck41AudQSyncRuns {

using audiotest::EncodeOgg;
using audiotest::KIND_COMPRESSED;
using audiotest::KIND_STREAMED;
using audiotest::SinePcm;

// One track kind of the runs: its sound, rate, channels and length.
struct TrackKind {
    int32_t sound;
    int32_t rate, channels;
    double seconds;
};

// What the model holds of one live group.
struct GroupModel {
    int32_t slots;
    int32_t tracks = 0;
    int32_t rate = 0, channels = 0;
    double longest = 0;
};

struct Ck41AudQSyncRuns : audiotest::Hearing<audiotest::OggSoundTest>, testing::WithParamInterface<unsigned> {
    // The largest sample size mixed since `from`; infinity for one that is no number.
    float Loudest(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        float m = 0;
        for (size_t i = from; i < tap.samples.size(); ++i) {
            if (!std::isfinite(tap.samples[i])) return INFINITY;
            m = std::max(m, std::fabs(tap.samples[i]));
        }
        return m;
    }
    size_t Mixed()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        return tap.samples.size();
    }
};

TEST_P(Ck41AudQSyncRuns, GroupsKeepTheirRulesWhateverTheOrder)
{
    const bool ownThreads = GetParam() % 2 == 0;
    std::vector<TrackKind> kinds = {
        {AddOgg("snd_a.ogg", EncodeOgg(SinePcm(11025, 1, 44100), 1, 44100), KIND_COMPRESSED), 44100, 1, 0.25},
        {AddOgg("snd_b.ogg", EncodeOgg(SinePcm(30000, 1, 44100), 1, 44100), KIND_STREAMED), 44100, 1, 30000 / 44100.0},
        {AddOgg("snd_c.ogg", EncodeOgg(SinePcm(3000, 2, 44100), 2, 44100), KIND_COMPRESSED), 44100, 2, 3000 / 44100.0},
        {AddOgg("snd_d.ogg", EncodeOgg(SinePcm(3000, 1, 22050), 1, 22050), KIND_COMPRESSED), 22050, 1, 3000 / 22050.0},
    };
    const int32_t wave = AddWave("snd_w.wav", 4800);
    if (ownThreads) OggPlayer_SetMainThreadPolling(false);
    StartHearing();
    std::mt19937 rng(GetParam());
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    std::map<int32_t, GroupModel> groups;  // index -> live group
    int32_t sources = 128;
    auto anyGroup = [&]() -> int32_t {
        if (groups.empty() || pick(5) == 0) return pick(6) - 1;
        auto it = groups.begin();
        std::advance(it, pick(static_cast<int32_t>(groups.size())));
        return it->first;
    };
    g_ErrorSuppress = true;
    size_t heard = Mixed();
    for (int32_t step = 0; step < 400; ++step) {
        const int32_t op = pick(15);
        const int32_t g = anyGroup();
        const bool live = groups.count(g) != 0;
        if (op == 0) {
            int32_t lowest = 0;
            while (groups.count(lowest)) ++lowest;
            const double made = Number("audio_create_sync_group", {N(pick(3) - 1)});
            ASSERT_EQ(made, lowest) << step;
            groups[lowest] = GroupModel{sources / 4};
        } else if (op == 1) {
            Call("audio_destroy_sync_group", {N(g)});
            groups.erase(g);
        } else if (op == 2 || op == 3) {
            const bool plain = pick(6) == 0;
            const TrackKind& k = kinds[static_cast<size_t>(pick(4))];
            const double track = Number("audio_play_in_sync_group", {N(g), N(plain ? wave : k.sound), N(0), N(0)});
            GroupModel* m = live ? &groups[g] : nullptr;
            const bool fits = m && !plain && (m->tracks == 0 || (m->rate == k.rate && m->channels == k.channels)) &&
                              m->tracks < m->slots;
            if (!fits) {
                EXPECT_EQ(track, -1) << step;
            } else {
                EXPECT_EQ(track, m->tracks) << step;
                if (m->tracks++ == 0) {
                    m->rate = k.rate;
                    m->channels = k.channels;
                }
                m->longest = std::max(m->longest, k.seconds);
            }
        } else if (op == 4 || op == 5) {
            Call("audio_start_sync_group", {N(g)});
        } else if (op == 6) {
            Call("audio_stop_sync_group", {N(g)});
        } else if (op == 7) {
            Call("audio_pause_sync_group", {N(g)});
        } else if (op == 8) {
            Call("audio_resume_sync_group", {N(g)});
        } else if (op == 9) {
            const double values[] = {0, 0.5, 1, 2, 1e30, std::nan(""), -1};
            Call("audio_sound_gain", {N(kinds[static_cast<size_t>(pick(4))].sound), N(values[pick(7)]), N(pick(2) * 200)});
        } else if (op == 10) {
            Number("audio_play_sound", {N(pick(2) ? wave : kinds[static_cast<size_t>(pick(4))].sound), N(pick(10)), N(pick(2))});
        } else if (op == 11 && pick(8) == 0) {
            // A new count of sources takes every group with the old ones.
            const int32_t channels = 4 + pick(3) * 4;
            Call("audio_channel_num", {N(channels)});
            if (channels != sources) groups.clear();
            sources = channels;
        } else {
            for (int32_t f = pick(5); f >= 0; --f) {
                if (ownThreads) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Frame();
            }
        }
        // What every script may read of the group at any time.
        const bool exists = groups.count(g) != 0;
        const double pos = Number("audio_sync_group_get_track_pos", {N(g)});
        const bool playing = Number("audio_sync_group_is_playing", {N(g)}) != 0;
        const bool paused = Number("audio_sync_group_is_paused", {N(g)}) != 0;
        if (!exists || groups[g].tracks == 0) {
            EXPECT_EQ(pos, -1) << step << " group " << g;
            EXPECT_FALSE(playing) << step << " group " << g;
        } else {
            EXPECT_GE(pos, 0) << step << " group " << g;
            EXPECT_LE(pos, groups[g].longest + 0.01) << step << " group " << g;
        }
        EXPECT_TRUE(playing || !paused) << step << " group " << g;
        Call("audio_sync_group_debug", {N(g)});
        AudioSyncDebug info;
        std::vector<AudioSyncDebugTrack> tracks(32);
        EXPECT_EQ(Audio_SyncGroupDebugInfo(&info, tracks.data(), 32), exists) << step;
        EXPECT_EQ(info.groupCount, static_cast<int32_t>(groups.size())) << step;
        if (exists) {
            EXPECT_EQ(info.trackCount, groups[g].tracks) << step;
        }
        ASSERT_LE(Loudest(heard), 1.0f) << step;
        heard = Mixed();
    }
    for (const auto& [index, model] : groups) Call("audio_destroy_sync_group", {N(index)});
    EXPECT_EQ(Audio_SyncGroupCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Ck41AudQSyncRuns, testing::Range(1u, 7u));

}  // namespace Ck41AudQSyncRuns
