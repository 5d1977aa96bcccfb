// The debugger link as a long run of a game meets it: the paused game state
// of command 11 after many surfaces, and connections that never log in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "../graphics/GraphicsTestEnv.h"
#include "ConsoleCapture.h"
#include "LinkClient.h"
#include "LinkRenderTest.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/Profiler.h"
#include "render/Graphics_Surface.h"

using namespace link_test;

namespace {

struct Check21Dbg_GameState : LinkRenderTest {
    // The {surface id, texture id} pairs of the paused state (flag 4).
    std::vector<std::pair<int32_t, int32_t>> ListedSurfaces()
    {
        std::vector<uint8_t> flags;
        Put32(flags, 4);
        const std::vector<uint8_t> state = client->Ask(11, flags);
        Cursor g{state};
        EXPECT_EQ(g.U32(), 11u);
        EXPECT_EQ(g.U32(), 1u) << "paused";
        g.Take(4 + 8);
        EXPECT_EQ(g.U64(), ~0ull) << "no code runs";
        EXPECT_EQ(g.U32(), 0u) << "no globals asked for";
        g.Str();
        g.Take(24);
        EXPECT_EQ(g.U32(), 0u) << "no instances asked for";
        EXPECT_EQ(g.U32(), 0u) << "no render states asked for";
        for (uint32_t n = g.U32(), i = 0; i < n && g.Left() >= 4; ++i) g.S32();
        std::vector<std::pair<int32_t, int32_t>> listed;
        for (uint32_t n = g.U32(), i = 0; i < n && g.Left() >= 8; ++i) {
            const int32_t id = g.S32();
            listed.emplace_back(id, g.S32());
        }
        EXPECT_EQ(g.Str(), "");
        EXPECT_EQ(g.Left(), 0u);
        return listed;
    }
};

// Surface ids are never handed out again: a game that makes a scratch
// surface and frees it each frame is past id 1,048,576 after about five
// hours at 60 frames a second. The list stopped looking there, so the
// surfaces the game then had were left out of the paused state: the
// debugger showed none of them.
TEST_F(Check21Dbg_GameState, SurfacesWithIdsPastAMillionAreListed)
{
    const int32_t early = Surface_Create(2, 2, -1, 6);
    ASSERT_GE(early, 0);
    int32_t id = early;
    while (id <= (1 << 20)) {
        id = Surface_Create(1, 1, -1, 6);
        ASSERT_GE(id, 0);
        Surface_Free(id, false);
    }
    const int32_t late = Surface_Create(3, 3, -1, 6);
    ASSERT_GT(late, 1 << 20);
    const auto listed = ListedSurfaces();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::make_pair(early, Surface_GetTextureId(early))),
              listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::make_pair(late, Surface_GetTextureId(late))),
              listed.end());
}

// A run with a report file profiles from its start. A connection to the
// debug port that went before its login (a client given up on, a port
// probe) was taken for a debugger leaving: "Debugger disconnected" was
// logged and the profiler turned off, so the report held only the frames up
// to that moment.
TEST(Check21Dbg_Login, AClientGoneBeforeItsLoginLeavesTheProfilerAndTheConsoleAlone)
{
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/ostrel_link_login_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    Network_Init();
    Debug_LinkReset();
    Debug_LinkWireHooks();
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "game.win");
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    std::string log;
    {
        ConsoleCapture capture;
        {
            Client probe(Debug_LinkPort());
            EXPECT_EQ(probe.Read(kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
            probe.Reset();
        }
        for (int i = 0; i < 20; ++i) {
            Debug_NetworkTick();
            usleep(1000);
        }
        log = std::string(capture.error.Text()) + capture.release.Text() + capture.debug.Text();
    }
    EXPECT_NE(log.find("Disconnected"), std::string::npos) << "the server saw the client go";
    EXPECT_EQ(log.find("Debugger disconnected"), std::string::npos) << log;
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling) << "the report's profiling goes on";
    Profiler::EndFrame();
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 1);

    // A debugger that did log in and leaves still turns it off.
    {
        Client debugger(Debug_LinkPort());
        ASSERT_TRUE(debugger.Login());
        debugger.Reset();
        EXPECT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    }
    Profiler::BeginFrame();
    EXPECT_FALSE(g_ProfilerSampling);
    Profiler::EndFrame();

    Debug_LinkReset();
    Profiler::Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
