// The paused game state of command 11 as a debugger reads it after a long
// run of the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "../graphics/GraphicsTestEnv.h"
#include "LinkClient.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "render/Graphics_Surface.h"

using namespace link_test;

namespace {

struct Audit21Dbg_GameState : RenderTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    void SetUp() override
    {
        RenderTest::SetUp();
        client = StartLinkWithClient(true);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        Surface_FreeAll();
        g_GameHeader = savedHeader;
        RenderTest::TearDown();
    }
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
TEST_F(Audit21Dbg_GameState, SurfacesWithIdsPastAMillionAreListed)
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

}  // namespace
