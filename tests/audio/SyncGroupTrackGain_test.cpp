// Sync-group tracks whose sounds carry a gain the data file gave as not a
// number, infinite or below 0: the group's blocks still hold the other
// tracks, and each such track is mixed as a voice of its sound would be heard.
#include <cfloat>
#include <cmath>

#include "OggSoundTest.h"
#include "audio/AL_Records.h"
#include "audio/Audio_SyncGroup.h"

namespace {

TEST(Check20AudioBus_SyncMix, ATrackGainThatIsNoNumberLeavesTheSumOfTheOthers)
{
    struct {
        float g0, g1;
        int16_t expected;  // 1000 already summed, plus a track sample of 2000
    } rows[] = {
        {NAN, NAN, 1000},          {NAN, 1, 1000},    {INFINITY, INFINITY, 32767}, {INFINITY, 0, 32767},
        {-1, -1, 1000},            {-INFINITY, 1, 1000}, {FLT_MAX, FLT_MAX, 32767},  {1, 1, 3000},
        {1, NAN, 3000},            {1, INFINITY, 3000},  // one sample of a fade: its start
    };
    for (const auto& r : rows) {
        int16_t out = 1000;
        const int16_t track = 2000;
        SyncGroup_MixSamples(&out, &track, 1, r.g0, r.g1);
        EXPECT_EQ(out, r.expected) << r.g0 << " to " << r.g1;
    }
    // Over a whole block from an infinite gain down: every sample a number,
    // the positive samples held at full scale, the silent ones left alone.
    std::vector<int16_t> out(512, 7), track(512, 0);
    for (size_t i = 0; i < track.size(); i += 2) track[i] = 100;
    SyncGroup_MixSamples(out.data(), track.data(), 512, INFINITY, 0);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 2 ? 7 : 32767) << i;
}

struct Check20AudioBus_SyncGain : audiotest::OggSoundTest {
    // An Ogg sound whose entry gave it this volume, as the sound chunk's
    // reader hands it on.
    int32_t AddOggWithVolume(const char* fileName, const std::vector<uint8_t>& ogg, float volume)
    {
        std::vector<uint8_t> stored(4);
        const uint32_t n = static_cast<uint32_t>(ogg.size());
        memcpy(stored.data(), &n, 4);
        stored.insert(stored.end(), ogg.begin(), ogg.end());
        data.push_back(std::make_unique<std::vector<uint8_t>>(std::move(stored)));
        SoundDesc d;
        d.fileName = fileName;
        d.kind = audiotest::KIND_COMPRESSED;
        d.volume = volume;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = data.back()->data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
    // The samples of the block playing on the group's source.
    static std::vector<int16_t> PlayingBlock(int32_t group)
    {
        ALCcontext* c = alcGetCurrentContext();
        std::lock_guard<std::mutex> guard(c->lock);
        for (ALsource* s = c->sourcesHead; s; s = s->next) {
            if (s->id != Audio_SyncGroupSource(group) || !s->queueFirst) continue;
            const auto* p = reinterpret_cast<const int16_t*>(s->queueFirst->data);
            return std::vector<int16_t>(p, p + s->queueFirst->size / 2);
        }
        return {};
    }
};

// A group of a plain track and a track whose sound's volume is no number,
// infinite or negative. The plain one is heard in full; the others as their
// voices would be: silent, at the largest gain (clipped), silent.
TEST_F(Check20AudioBus_SyncGain, ATrackWithABrokenVolumeKeepsTheOtherTracksHeard)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(2 * 44100, 2, 44100), 2, 44100);
    const int32_t plain = AddOggWithVolume("snd_plain.ogg", ogg, 1.0f);
    const float volumes[] = {NAN, INFINITY, -1.0f};
    std::vector<int32_t> broken;
    for (float v : volumes) broken.push_back(AddOggWithVolume("snd_broken.ogg", ogg, v));
    Start();
    Frame(0);
    // The plain track alone, for its peak.
    int16_t alone = 0;
    {
        const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(plain), N(0), N(0)}), 0);
        Call("audio_start_sync_group", {N(group)});
        for (int32_t i = 0; i < 3; ++i) Frame();
        for (int16_t s : PlayingBlock(group)) alone = std::max(alone, s);
        Call("audio_destroy_sync_group", {N(group)});
    }
    ASSERT_GT(alone, 10000);
    for (const int32_t sound : broken) {
        const int32_t group = static_cast<int32_t>(Number("audio_create_sync_group", {N(0)}));
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(plain), N(0), N(0)}), 0);
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(sound), N(0), N(0)}), 1);
        Call("audio_start_sync_group", {N(group)});
        for (int32_t i = 0; i < 3; ++i) Frame();
        EXPECT_NE(Number("audio_sync_group_is_playing", {N(group)}), 0) << sound;
        const std::vector<int16_t> block = PlayingBlock(group);
        ASSERT_EQ(block.size(), 8192u);
        int16_t peak = 0;
        for (int16_t s : block) peak = std::max(peak, s);
        if (sound == broken[1]) EXPECT_EQ(peak, 32767);
        else EXPECT_EQ(peak, alone) << sound;  // the plain track only
        Call("audio_destroy_sync_group", {N(group)});
    }
}

}  // namespace
