// The overlay's tool windows: each is tied to one bit of the overlay's flag
// words (open, collapsed), which the built-ins and the user's clicks both
// change. Windows are made once and never destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "debug/Debug_OverlayPlot.h"

struct MixerBlock;

class TXDebugWindowBase {
public:
    TXDebugWindowBase(const char* name, uint32_t flagBit) : name(name), flagBit(flagBit) {}
    TXDebugWindowBase(const TXDebugWindowBase&) = delete;
    TXDebugWindowBase& operator=(const TXDebugWindowBase&) = delete;

    virtual void SyncFromFlags();
    virtual void PreDraw();
    virtual void Draw() = 0;
    virtual void PostDraw() {}
    // Stores the current widget window's collapse state in the collapsed flags.
    virtual void UpdateCollapsed();
    virtual void SyncToFlags();

    TXDebugWindowBase* next = nullptr;
    const char* name;
    bool open = false;
    uint32_t flagBit;

protected:
    ~TXDebugWindowBase() = default;
};

// The window list in menu order: FPS, Log, Audio, DebugView.
TXDebugWindowBase* DebugOverlay_Windows();

// The Audio window's chart of one channel of a logged mix block: a point
// (i, sample) per frame, 16-bit samples scaled by 2^-15, floats as they are,
// zeros for another sample width. Widens the running extremes of every sample
// plotted, which are the chart's y limits and never shrink.
void DebugOverlay_MixPlotPoints(const MixerBlock& block, int32_t channel, std::vector<OverlayPlotPoint>& out);
void DebugOverlay_MixPlotLimits(float* minimum, float* maximum);
