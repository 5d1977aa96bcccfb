// The overlay's windows as the frame loop draws them.
#include <gtest/gtest.h>

#include "OverlayGame.h"
#include "render/Render_State.h"

namespace {

using namespace overlaygame;

struct DebugCheckOverlay : OverlayGameTest {};

// The texture swaps and vertex batches the FPS window's title shows count
// the frame being drawn: the same scene every frame gives the same numbers,
// not a running total (which also overflowed in a long run).
TEST_F(DebugCheckOverlay, FrameCountersStartAgainEachFrame)
{
    ShowOverlay(true);
    Step(8);  // the FPS window is drawn from its sixth frame
    int32_t swaps[2] = {}, batches[2] = {};
    for (int k = 0; k < 2; ++k) {
        Step(1);
        swaps[k] = g_Render.stats.textureSwaps;
        batches[k] = g_Render.stats.batches;
    }
    EXPECT_GT(batches[0], 0);
    EXPECT_EQ(batches[1], batches[0]);
    EXPECT_EQ(swaps[1], swaps[0]);
}

}  // namespace
