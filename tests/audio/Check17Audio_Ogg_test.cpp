// Ogg Vorbis data whose pages are whole (their checksums hold) but whose
// setup header holds a codebook that is no whole prefix code: the decoder
// accepts it and then divides by zero in its first block. Each way such data
// reaches the decoder is driven with the bytes: a compressed sound, one decoded
// whole at load, a streamed sound, a stream made by name, and a sync-group
// track. Each is refused with the decoder's bad-header text, plays nothing and
// ends once; the same sound undamaged plays.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "platform/LoadSave.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::SinePcm;

uint32_t Ogg17_Crc(const uint8_t* p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Sets the checksum of every page again, after its bytes changed.
void Ogg17_FixChecksums(std::vector<uint8_t>& ogg)
{
    size_t at = 0;
    while (at + 27 <= ogg.size() && memcmp(&ogg[at], "OggS", 4) == 0) {
        const uint8_t segments = ogg[at + 26];
        size_t length = 27u + segments;
        for (uint8_t i = 0; i < segments; ++i) length += ogg[at + 27 + i];
        if (at + length > ogg.size()) break;
        memset(&ogg[at + 22], 0, 4);
        const uint32_t crc = Ogg17_Crc(&ogg[at], length);
        memcpy(&ogg[at + 22], &crc, 4);
        at += length;
    }
}

// A bit of the setup header's bit stream (least significant bit first).
uint32_t Ogg17_Bits(const std::vector<uint8_t>& ogg, size_t from, size_t bit, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < n; ++k, ++bit) v |= static_cast<uint32_t>((ogg[from + bit / 8] >> (bit % 8)) & 1) << k;
    return v;
}

// The Ogg data with one codeword length of a codebook turned over, checksums
// mended: the first codebook of two dimensions and 81 entries (one of the
// residue books the fixture encoder writes for this sound), 181 bits after
// its sync pattern, inside its list of lengths. The decoder opens it and
// divides by zero decoding the first block (in any build of it: other
// lengths turned over do so only with some allocators).
std::vector<uint8_t> Ogg17_BreakCodebook(std::vector<uint8_t> ogg)
{
    static const uint8_t kSetup[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto found = std::search(ogg.begin(), ogg.end(), std::begin(kSetup), std::end(kSetup));
    EXPECT_NE(found, ogg.end());
    if (found == ogg.end()) return ogg;
    const size_t from = static_cast<size_t>(found - ogg.begin()) + 7;
    const size_t bits = (ogg.size() - from) * 8;
    for (size_t at = 0; at + 256 < bits; ++at) {
        if (Ogg17_Bits(ogg, from, at, 24) != 0x564342 || Ogg17_Bits(ogg, from, at + 24, 16) != 2 ||
            Ogg17_Bits(ogg, from, at + 40, 24) != 81)
            continue;
        const size_t bit = at + 181;
        ogg[from + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        Ogg17_FixChecksums(ogg);
        return ogg;
    }
    ADD_FAILURE() << "the fixture encoder wrote no codebook of 2 dimensions and 81 entries";
    return ogg;
}

struct Check17AudioOgg : audiotest::Hearing<audiotest::SavedOggTest> {
    size_t Ogg17_Ended(double voice) const
    {
        size_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) n += e.sub == 80 && e.soundId == voice;
        return n;
    }
};

TEST_F(Check17AudioOgg, ACodebookThatIsNoWholeCodeIsRefusedWhereverItIsOpened)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(24000, 2, 48000), 2, 48000);
    ASSERT_FALSE(ogg.empty());
    const std::vector<uint8_t> broken = Ogg17_BreakCodebook(ogg);
    ASSERT_NE(broken, ogg);
    SaveFile("broken.ogg", broken);
    const int32_t compressed = AddOgg("snd_compressed", broken, audiotest::KIND_COMPRESSED);
    const int32_t decoded = AddOgg("snd_decoded", broken, audiotest::KIND_DECODED_AT_LOAD);
    const int32_t streamed = AddOgg("snd_streamed", broken, audiotest::KIND_STREAMED);
    const int32_t whole = AddOgg("snd_whole", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    EXPECT_NE(Release().find("Error -133 opening ogg stream for snd_decoded\n"), std::string::npos);

    const double stream = Number("audio_create_stream", {testval::Str("broken.ogg")});
    ASSERT_GE(stream, AUDIO_STREAM_BASE);
    for (const double sound :
         {static_cast<double>(compressed), static_cast<double>(decoded), static_cast<double>(streamed), stream}) {
        SCOPED_TRACE(sound);
        const size_t from = tap.Frames();
        const double voice = Number("audio_play_sound", {N(sound), N(1), N(0)});
        Call("audio_sound_set_track_position", {N(voice), N(0.2)});
        for (int32_t frame = 0; frame < 6; ++frame) Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
        EXPECT_EQ(tap.SoundingSince(from), 0u);
        if (voice > 0) {
            EXPECT_EQ(Ogg17_Ended(voice), 1u);
        }
    }
    EXPECT_NE(Release().find("ov_open_callbacks returned -133 -> Invalid Vorbis bitstream header.\n"),
              std::string::npos);
    EXPECT_NE(Release().find("ov_open returned -133 -> Invalid Vorbis bitstream header.\n"), std::string::npos);

    // A sync group refuses the damaged sound as a track, and plays nothing.
    const double group = Number("audio_create_sync_group", {N(0)});
    ASSERT_GE(group, 0);
    EXPECT_EQ(Number("audio_play_in_sync_group", {N(group), N(compressed), N(0), N(0)}), -1);
    size_t from = tap.Frames();
    Call("audio_start_sync_group", {N(group)});
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_EQ(tap.SoundingSince(from), 0u);
    Call("audio_destroy_sync_group", {N(group)});
    Frame();

    // The same data undamaged is heard.
    from = tap.Frames();
    const double voice = Number("audio_play_sound", {N(whole), N(1), N(0)});
    ASSERT_GT(voice, 0);
    for (int32_t frame = 0; frame < 6; ++frame) Frame();
    EXPECT_GT(tap.SoundingSince(from), 1000u);
}

}  // namespace
