// The sync-group display: the shown sync group's queued blocks with the play
// position in the first, and one line per track in the colour of the group's
// source state, drawn over the overlay while its flag bit 0x20 is set
// (audio_sync_group_debug).
#pragma once

#include <cstdint>

struct AudioSyncDebug;
struct AudioSyncDebugTrack;

// Where the display draws, in window pixels; colours are packed with red in
// the lowest byte and alpha in the highest.
class OverlayScreenDraw {
public:
    // Text with a black outline.
    virtual void Text(float x, float y, const char* text, uint32_t colour) = 0;
    virtual void Rect(float x0, float y0, float x1, float y1, uint32_t colour) = 0;

protected:
    ~OverlayScreenDraw() = default;
};

// Draws a filled record; shown is false when the chosen group does not exist.
void DebugOverlay_DrawSyncGroup(OverlayScreenDraw& out, float lineHeight, bool shown, const AudioSyncDebug& info,
                                const AudioSyncDebugTrack* tracks, int32_t trackCount);
// Asks the audio layer for the shown group and draws it.
void DebugOverlay_DrawSyncGroupDisplay(OverlayScreenDraw& out, float lineHeight);
