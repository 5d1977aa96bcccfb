// Ogg data whose last page tells no length (a granule position of 0 or less):
// the decoder reports a total of 0 samples and its sample seeks keep their
// place, yet all the audio is there. Looping voices and looping sync groups
// of it loop the whole stream instead of ending after one pass.
#include <cstring>

#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck45OggHeaders {

using audiotest::EncodeOgg;
using audiotest::SinePcm;

uint32_t Ck45OggHeaders_PageCrc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The Ogg data with the granule position of its last page replaced, the
// page's checksum set again.
std::vector<uint8_t> Ck45OggHeaders_WithLastGranule(std::vector<uint8_t> ogg, int64_t granule)
{
    size_t at = 0, last = 0, lastLength = 0;
    while (at + 27 <= ogg.size() && memcmp(&ogg[at], "OggS", 4) == 0) {
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i) body += ogg[at + 27 + i];
        last = at;
        lastLength = 27 + segments + body;
        at += lastLength;
    }
    if (lastLength == 0 || last + lastLength > ogg.size()) return {};
    memcpy(&ogg[last + 6], &granule, 8);
    memset(&ogg[last + 22], 0, 4);
    const uint32_t crc = Ck45OggHeaders_PageCrc(&ogg[last], lastLength);
    memcpy(&ogg[last + 22], &crc, 4);
    return ogg;
}

constexpr int32_t kCk45Rate = 48000;

struct Ck45OggHeadersNoLength : audiotest::Hearing<audiotest::SavedOggTest> {
    // Frames heard over the next frames of the game.
    size_t HeardOver(int32_t frames)
    {
        const size_t from = tap.Frames();
        for (int32_t i = 0; i < frames; ++i) Frame();
        return tap.SoundingSince(from);
    }
};

TEST_F(Ck45OggHeadersNoLength, LoopingVoicesAndGroupsLoopTheWholeStream)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(kCk45Rate, 1, kCk45Rate), 1, kCk45Rate);
    ASSERT_FALSE(ogg.empty());
    struct Case {
        int64_t granule;
        int32_t kind;
        int32_t id = -1;
    };
    std::vector<Case> cases;
    for (int64_t granule : {int64_t{0}, int64_t{-1}, int64_t{-5}})
        for (int32_t kind : {audiotest::KIND_COMPRESSED, audiotest::KIND_STREAMED}) cases.push_back({granule, kind});
    for (Case& c : cases) {
        const std::vector<uint8_t> lie = Ck45OggHeaders_WithLastGranule(ogg, c.granule);
        ASSERT_FALSE(lie.empty());
        c.id = AddOgg("snd_nolength", lie, c.kind);
    }
    StartHearing();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "granule " << c.granule << " kind " << c.kind);
        // A second of audio, looped: heard all through three seconds.
        const int32_t v = static_cast<int32_t>(Number("audio_play_sound", {N(c.id), N(1), N(1)}));
        ASSERT_GE(v, AUDIO_VOICE_BASE);
        EXPECT_GT(HeardOver(60 * 3), static_cast<size_t>(kCk45Rate * 2.8));
        EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
        EXPECT_LT(Number("audio_sound_get_track_position", {N(v)}), 1.1);
        Call("audio_stop_sound", {N(v)});
        HeardOver(2);

        // Not looped, it ends after its second.
        const int32_t once = static_cast<int32_t>(Number("audio_play_sound", {N(c.id), N(1), N(0)}));
        ASSERT_GE(once, AUDIO_VOICE_BASE);
        const size_t heard = HeardOver(60 * 3);
        EXPECT_GT(heard, static_cast<size_t>(kCk45Rate * 0.9));
        EXPECT_LT(heard, static_cast<size_t>(kCk45Rate * 1.2));
        EXPECT_EQ(Number("audio_is_playing", {N(once)}), 0);

        // A looping sync group of it plays on too.
        const double group = Number("audio_create_sync_group", {N(1)});
        ASSERT_GE(group, 0);
        ASSERT_EQ(Number("audio_play_in_sync_group", {N(group), N(c.id), N(0), N(0)}), 0);
        Call("audio_start_sync_group", {N(group)});
        EXPECT_GT(HeardOver(60 * 3), static_cast<size_t>(kCk45Rate * 2.8));
        EXPECT_EQ(Number("audio_sync_group_is_playing", {N(group)}), 1);
        Call("audio_destroy_sync_group", {N(group)});
        HeardOver(2);
    }
    EXPECT_EQ(Release().find("ov_pcm_seek returned"), std::string::npos) << Release();
}

TEST_F(Ck45OggHeadersNoLength, MovedToTheStartPlaysFromTheStart)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(kCk45Rate * 2, 1, kCk45Rate), 1, kCk45Rate);
    SaveFile("nolength.ogg", Ck45OggHeaders_WithLastGranule(ogg, 0));
    const int32_t sound = AddOgg("snd_nolength", Ck45OggHeaders_WithLastGranule(ogg, 0), audiotest::KIND_COMPRESSED);
    StartHearing();
    const double stream = Number("audio_create_stream", {testval::Str("nolength.ogg")});
    for (const double id : {static_cast<double>(sound), stream}) {
        SCOPED_TRACE(testing::Message() << "sound " << id);
        for (const double loop : {0.0, 1.0}) {
            const int32_t v = static_cast<int32_t>(Number("audio_play_sound", {N(id), N(1), N(loop)}));
            ASSERT_GE(v, AUDIO_VOICE_BASE);
            HeardOver(60);
            EXPECT_GT(Number("audio_sound_get_track_position", {N(v)}), 0.8);
            Call("audio_sound_set_track_position", {N(v), N(0)});
            EXPECT_GT(HeardOver(6), 3200u);
            EXPECT_LT(Number("audio_sound_get_track_position", {N(v)}), 0.2);
            Call("audio_stop_sound", {N(v)});
            HeardOver(2);
        }
    }
}

}  // namespace Ck45OggHeaders
