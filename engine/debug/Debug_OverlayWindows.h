// The overlay's tool windows (debug/Debug_Window.h): made once and never
// destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "debug/Debug_OverlayPlot.h"
#include "debug/Debug_Window.h"

struct MixerBlock;

// The window list in menu order: FPS, Log, Audio, DebugView.
TXDebugWindowBase* DebugOverlay_Windows();
// The FPS window's chart starts again (its first draws skipped once more)
// with the widget library of the next pass.
void DebugOverlay_RestartFpsWindow();
// The Log window's console as at start-up (a new pass): an empty line, no
// history and no completion popup, whose names were the last game's.
void DebugOverlay_RestartLogWindow();

// The Audio window's running extremes start again with the next pass: the
// last game's samples set no limits of this game's chart.
void DebugOverlay_RestartAudioWindow();

// The Audio window's chart of one channel of a logged mix block: a point
// (i, sample) per frame, 16-bit samples scaled by 2^-15, floats as they are,
// zeros for another sample width. Widens the running extremes of every sample
// plotted, which are the chart's y limits and never shrink.
void DebugOverlay_MixPlotPoints(const MixerBlock& block, int32_t channel, std::vector<OverlayPlotPoint>& out);
void DebugOverlay_MixPlotLimits(float* minimum, float* maximum);
