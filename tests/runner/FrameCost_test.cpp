// What one frame of a simple room costs the GPU layer, pinned so that a
// change that adds a pass or a clear shows: an empty 320x240 room shown 1:1
// through the application surface, run by the runner with a window on the
// off-screen driver and frames on a virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "core/Code_Link.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_DisplayState.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"
#include "sys/gpu/Gpu.h"

namespace {

void FrameCostNoCode(CompiledCodeLink*) {}

constexpr int32_t kRoomW = 320, kRoomH = 240;
constexpr uint8_t kRed = 0x20, kGreen = 0x40, kBlue = 0x80;
// The OpenGL calls of a frame of this room, at most (23 when this was written).
constexpr int32_t kGLCallsPerFrame = 25;

struct FrameCostTest : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_framecost_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        PackGame g;
        g.header.projectName = "FrameCost";
        g.header.windowWidth = kRoomW;
        g.header.windowHeight = kRoomH;
        g.header.roomOrder = {0};
        PackRoom room;
        room.name = "room_empty";
        room.width = kRoomW;
        room.height = kRoomH;
        room.colour = uint32_t(kRed) | uint32_t(kGreen) << 8 | uint32_t(kBlue) << 16;
        g.rooms = {room};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
        FILE* f = fopen((folder + "/data.win").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        Run_SetCompiledLinkSource(FrameCostNoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(), "-game \"" + folder + "/data.win\" -noaudio");
        ASSERT_TRUE(started) << consoles.error.Text();
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ConsoleCapture consoles;
};

TEST_F(FrameCostTest, EmptyRoomFrameIsOneClearAndTwoCopiesWithoutDepth)
{
    ASSERT_EQ(g_GR_Display.backBufferWidth, kRoomW);
    ASSERT_EQ(g_GR_Display.backBufferHeight, kRoomH);
    for (int32_t i = 0; i < 3; ++i) Run_Step();  // the application surface is made
    constexpr int32_t kFrames = 4;
    Gpu_CountFragments(true);
    Gpu_ResetStats();
    for (int32_t i = 0; i < kFrames; ++i) Run_Step();
    const GpuStats s = Gpu_GetStats();
    Gpu_CountFragments(false);

    const uint64_t area = uint64_t(kRoomW) * kRoomH;
    // A frame: the room's colour cleared into the application surface, the
    // surface copied 1:1 into the frame (whose own clear it wholly covers),
    // the frame copied into the window, one present: three full-screen
    // passes and no draw. Nothing tests depth or stencil, so nothing clears
    // them.
    EXPECT_EQ(s.presents, uint64_t(kFrames));
    EXPECT_EQ(s.colourClears, uint64_t(kFrames));
    EXPECT_EQ(s.clearedPixels, kFrames * area);
    EXPECT_EQ(s.depthStencilClears, 0u);
    EXPECT_EQ(s.depthStencilPixels, 0u);
    EXPECT_EQ(s.draws, 0u);
    EXPECT_EQ(s.fragments, 0u);
    EXPECT_EQ(s.copiedPixels, 2 * kFrames * area);
    EXPECT_LE(s.glCalls, uint64_t(kGLCallsPerFrame * kFrames)) << s.glCalls / kFrames << " a frame";

    // The room's colour reaches the frame.
    int32_t format = 0;
    uint8_t* pixel = GR_Screen_ReadPixels(kRoomW / 2, kRoomH / 2, 1, 1, &format);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel[0], kRed);
    EXPECT_EQ(pixel[1], kGreen);
    EXPECT_EQ(pixel[2], kBlue);
    MEM_FREE(pixel);
}

}  // namespace
