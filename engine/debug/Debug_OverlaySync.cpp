/*
 * Prints the state of one audio sync group as text and bars through the abstract drawing target.
 * The display entry point asks the audio layer for a record and its tracks, counts the tracks that
 * were filled, and hands plain data to the drawing function. That function calls nothing in the
 * audio layer, so it can be run on a made-up record. No state is kept between frames.
 */
#include "debug/Debug_OverlaySync.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/Audio_SyncGroup.h"

namespace {

constexpr uint32_t kSyncWhite = 0xFFFFFFFFu;
constexpr uint32_t kSyncRed = 0xFF0000FFu;
constexpr uint32_t kSyncGreen = 0xFF00FF00u;
constexpr uint32_t kSyncYellow = 0xFF00FFFFu;
constexpr uint32_t kSyncBlue = 0xFFFF0000u;
constexpr uint32_t kSyncMagenta = 0xFFFF00FFu;

// A track line's colour: the source's state, and while it plays the track's flag.
uint32_t SyncTrackColour(int32_t sourceState, bool flagged)
{
    // The track's flag matters in state 1 alone; a state outside 1 to 3 gives yellow.
    switch (sourceState) {
    case 1: return flagged ? kSyncGreen : kSyncRed;
    case 2: return kSyncBlue;
    case 3: return kSyncMagenta;
    default: return kSyncYellow;
    }
}

}  // namespace

void DebugOverlay_DrawSyncGroup(OverlayScreenDraw& out, float lineHeight, bool shown, const AudioSyncDebug& info,
                                const AudioSyncDebugTrack* tracks, int32_t trackCount)
{
    char line[512];
    const float x = 10;
    // Without a group just the group count is read from the record; the track array is not
    // touched.
    if (!shown) {
        snprintf(line, sizeof line, "Audio Sync Count %d", info.groupCount);
        out.Text(x, 100, line, kSyncWhite);
        return;
    }
    snprintf(line, sizeof line, "Audio Sync Count %d Debug %d, %d channels, %d fails", info.groupCount, info.index,
             info.trackCount, info.restarts);
    out.Text(x, 100, line, kSyncWhite);

    float y = 100 + 2 * lineHeight;
    for (int32_t i = 0; i < info.buffersQueued; ++i) {
        // Blocks are 100 pixels wide with a gap of 5, so their left edges are at 10, 115, 220 and
        // so on.
        const float left = x + 105.0f * static_cast<float>(i);
        out.Rect(left, y, left + 100, y + lineHeight, kSyncWhite);
    }
    if (info.buffersQueued > 0) {
        // A fraction of 0.25 puts the one-pixel marker at x = 35. The clamp keeps a fraction
        // outside 0 to 1 from leaving the first block.
        const float at = x + 100 * std::clamp(info.fraction, 0.0f, 1.0f);
        out.Rect(at, y, at + 1, y + lineHeight, kSyncRed);
    }
    snprintf(line, sizeof line, "%d buffers queued", info.buffersQueued);
    // Written at the same height as the blocks and after them, so the text lies on top.
    out.Text(x, y, line, kSyncWhite);
    y += 2 * lineHeight;

    for (int32_t i = 0; i < trackCount; ++i) {
        const AudioSyncDebugTrack& t = tracks[i];
        snprintf(line, sizeof line, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", t.index,
                 t.name ? t.name : "NULL", static_cast<long long>(t.streamBytes), t.channels, t.sampleRate,
                 static_cast<long long>(t.syncLength), static_cast<long long>(info.position));
        out.Text(x, y, line, SyncTrackColour(info.sourceState, t.silent));
        y += lineHeight;
    }
}

void DebugOverlay_DrawSyncGroupDisplay(OverlayScreenDraw& out, float lineHeight)
{
    const int32_t room = Audio_SyncGroupDebugTrackCount();
    // The elements start value-initialised, so a track that is not filled has a null name, which
    // ends the count below. A negative room gives an empty array.
    std::vector<AudioSyncDebugTrack> tracks(static_cast<size_t>(std::max(room, 0)));
    AudioSyncDebug info;
    const bool shown = Audio_SyncGroupDebugInfo(&info, tracks.data(), room);
    // The audio layer fills a bounded number of tracks; the rest keep no name.
    int32_t count = 0;
    while (shown && count < room && tracks[static_cast<size_t>(count)].name) ++count;
    DebugOverlay_DrawSyncGroup(out, lineHeight, shown, info, tracks.data(), count);
}
