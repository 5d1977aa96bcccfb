// The sync-group display over a real group: two Ogg tracks playing together on
// the silent audio device, drawn from what the audio layer reports.
#include <gtest/gtest.h>

#include "../audio/OggSoundTest.h"
#include "SyncRecorder.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_SyncGroup.h"
#include "debug/Debug_OverlaySync.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::KIND_COMPRESSED;
using audiotest::KIND_STREAMED;
using audiotest::SinePcm;

struct SyncDisplay : audiotest::OggSoundTest {};

// The recorder keeps texts and boxes in drawing order, so the checks walk them by index: heading,
// queued-buffer boxes, position mark, buffer count, then a line per track.
TEST_F(SyncDisplay, ShowsATwoTrackGroup)
{
    constexpr float L = 16;
    // Two seconds of stereo at 44100 Hz. Decoded to 16 bits that is 2 * 44100 * 2 * 2 = 352800
    // bytes, the size the track lines must report.
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(2 * 44100, 2, 44100), 2, 44100);
    const int32_t a = AddOgg("snd_a.ogg", ogg, KIND_COMPRESSED);
    // The same data is added once compressed and once streamed, so one group holds both kinds with
    // equal lengths.
    const int32_t b = AddOgg("snd_b.ogg", ogg, KIND_STREAMED);
    Start();
    Frame(0);
    const auto group = static_cast<int32_t>(Number("audio_create_sync_group", {N(false)}));
    ASSERT_EQ(group, 0);
    for (int32_t sound : {a, b}) Number("audio_play_in_sync_group", {N(group), N(sound), N(0), N(0)});
    Call("audio_start_sync_group", {N(group)});
    for (int32_t i = 0; i < 5; ++i) Frame();
    Call("audio_sync_group_debug", {N(group)});
    EXPECT_EQ(Audio_DebugWindowFlags(), 0x40000020u);

    SyncRecorder rec;
    DebugOverlay_DrawSyncGroupDisplay(rec, L);
    ASSERT_GE(rec.items.size(), 4u);
    EXPECT_EQ(rec.items[0].text, "Audio Sync Count 1 Debug 0, 2 channels, 0 fails");
    size_t i = 1;
    int32_t boxes = 0;
    // The number of queued buffers is not fixed, so the boxes are counted. The position mark has
    // no text either; its red colour is what ends the loop.
    for (; i < rec.items.size() && rec.items[i].text.empty() && rec.items[i].colour == 0xFFFFFFFFu; ++i) {
        EXPECT_EQ(rec.items[i].x0, 10 + 105 * boxes);  // one white box per queued buffer
        EXPECT_EQ(rec.items[i].y0, 100 + 2 * L);
        ++boxes;
    }
    EXPECT_GE(boxes, 1);
    EXPECT_TRUE(rec.items[i].text.empty());  // the play position over the first buffer, red
    EXPECT_EQ(rec.items[i].colour, 0xFF0000FFu);
    EXPECT_GE(rec.items[i].x0, 10);
    EXPECT_LE(rec.items[i].x0, 110);
    EXPECT_EQ(rec.items[i + 1].text, std::to_string(boxes) + " buffers queued");
    // After the boxes come the mark, the count and two track lines: with 3 boxes i is 4 and the
    // total 8.
    ASSERT_EQ(rec.items.size(), i + 4);
    const char* const names[] = {"snd_a.ogg", "snd_b.ogg"};
    for (int32_t t = 0; t < 2; ++t) {
        const SyncRecorder::Item& line = rec.items[i + 2 + static_cast<size_t>(t)];
        const std::string head = "Channel " + std::to_string(t) + " : " + names[t] + " : " +
                                 std::to_string(2 * 44100 * 2 * 2) + " bytes 2 channels 44100 hz synclen ";
        // Only the start is compared, because the play position printed further on changes with
        // playback.
        EXPECT_EQ(line.text.substr(0, head.size()), head);
        EXPECT_EQ(line.y0, 100 + (4 + t) * L);
        EXPECT_EQ(line.colour, 0xFF0000FFu);  // playing, at full gain: red
    }

    // Paused: the track lines turn blue.
    Call("audio_pause_sync_group", {N(group)});
    Frame();
    // The recorder appends, so the items of the first drawing must go before the second is
    // checked.
    rec.items.clear();
    DebugOverlay_DrawSyncGroupDisplay(rec, L);
    ASSERT_GE(rec.items.size(), 3u);
    // Colours are alpha, blue, green, red from the high byte down. Indexing from the end finds the
    // track lines whatever the number of boxes.
    EXPECT_EQ(rec.items[rec.items.size() - 1].colour, 0xFFFF0000u);
    EXPECT_EQ(rec.items[rec.items.size() - 2].colour, 0xFFFF0000u);

    // -1 hides the display.
    Call("audio_sync_group_debug", {N(-1)});
    EXPECT_EQ(Audio_DebugWindowFlags(), 0u);
    Call("audio_stop_sync_group", {N(group)});
    Call("audio_destroy_sync_group", {N(group)});
    Frame();
}

}  // namespace
