// What one frame of a simple room costs the GPU layer, pinned so that a
// change that adds a pass or a clear shows: an empty 320x240 room shown 1:1
// through the application surface, run by the runner with a window on the
// off-screen driver and frames on a virtual clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "RunnerRoomGame.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "sys/gpu/Gpu.h"
#include "window/Graphics_Window.h"
#include "Builtins.h"

namespace {

using namespace runnerroom;

// The OpenGL calls of a frame of this room, at most (12 when this was written).
constexpr int32_t kGLCallsPerFrame = 13;

struct FrameCostTest : RunnerRoomGameTest {
    FrameCostTest() { projectName = "FrameCost"; }
};

// The room's colour where the frame shows it.
void FrameCost_ExpectColour(uint32_t colour)
{
    int32_t format = 0;
    uint8_t* pixel = GR_Screen_ReadPixels(kRoomW / 2, kRoomH / 2, 1, 1, &format);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel[0], colour & 0xFF);
    EXPECT_EQ(pixel[1], (colour >> 8) & 0xFF);
    EXPECT_EQ(pixel[2], (colour >> 16) & 0xFF);
    MEM_FREE(pixel);
}

TEST_F(FrameCostTest, EmptyRoomFrameIsOneClearAndOneCopyWithoutDepth)
{
    ASSERT_EQ(g_Render.display.backBufferWidth, kRoomW);
    ASSERT_EQ(g_Render.display.backBufferHeight, kRoomH);
    for (int32_t i = 0; i < 3; ++i) Run_Step();  // the application surface is made
    constexpr int32_t kFrames = 4;
    const uint32_t colours[2] = {0x102030, kRoomColour};
    Gpu_CountFragments(true);
    Gpu_ResetStats();
    for (int32_t i = 0; i < kFrames; ++i) {
        g_RunRoom->m_backgroundColour = colours[i % 2];
        Run_Step();
    }
    const GpuStats s = Gpu_GetStats();
    Gpu_CountFragments(false);

    const uint64_t area = uint64_t(kRoomW) * kRoomH;
    // A frame whose colour changed: the room's colour cleared into the
    // application surface, the surface copied 1:1 into the window's back
    // buffer (whose own clear it wholly covers), one present: two full-screen
    // passes and no draw. Nothing tests depth or stencil, so nothing clears
    // them, and nothing needs the frame texture.
    EXPECT_EQ(s.presents, uint64_t(kFrames));
    EXPECT_EQ(s.colourClears, uint64_t(kFrames));
    EXPECT_EQ(s.clearedPixels, kFrames * area);
    EXPECT_EQ(s.depthStencilClears, 0u);
    EXPECT_EQ(s.depthStencilPixels, 0u);
    EXPECT_EQ(s.draws, 0u);
    EXPECT_EQ(s.fragments, 0u);
    EXPECT_EQ(s.copiedPixels, kFrames * area);
    EXPECT_LE(s.glCalls, uint64_t(kGLCallsPerFrame * kFrames)) << s.glCalls / kFrames << " a frame";
    FrameCost_ExpectColour(kRoomColour);

    // Frames that change no pixel: the clear and the copy would write what is
    // there, and the window shows it already, so the GPU does nothing.
    Gpu_ResetStats();
    for (int32_t i = 0; i < kFrames; ++i) Run_Step();
    const GpuStats idle = Gpu_GetStats();
    EXPECT_EQ(idle.presents, 0u);
    EXPECT_EQ(idle.colourClears, 0u);
    EXPECT_EQ(idle.copiedPixels, 0u);
    EXPECT_EQ(idle.glCalls, 0u);
    FrameCost_ExpectColour(kRoomColour);

    // A change shows at once.
    g_RunRoom->m_backgroundColour = colours[0];
    Gpu_ResetStats();
    Run_Step();
    EXPECT_EQ(Gpu_GetStats().presents, 1u);
    FrameCost_ExpectColour(colours[0]);
}

// A game that asked for full screen and ended before the change came leaves
// no change pending for the next game the process starts: that one's idle
// frames still cost the GPU nothing.
TEST_F(FrameCostTest, AChangeAnEndedGameLeftPendingDoesNotRedrawTheNextOne)
{
    CallBuiltinNumbers("window_set_fullscreen", {1});
    Run_Step();
    TearDown();
    started = false;
    SetUp();
    ASSERT_TRUE(started);
    for (int32_t i = 0; i < 3; ++i) Run_Step();
    Gpu_ResetStats();
    for (int32_t i = 0; i < 12; ++i) Run_Step();
    EXPECT_EQ(Gpu_GetStats().presents, 0u);
    EXPECT_EQ(Gpu_GetStats().colourClears, 0u);
    EXPECT_EQ(Window_GetFullscreen(), false);
}

}  // namespace
