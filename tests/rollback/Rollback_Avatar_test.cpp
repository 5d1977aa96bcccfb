// A player's avatar drawn with a display: a 64 x 64 circle in the drawing
// colour (without one the sprite stays empty; the game tests show that).
#include <gtest/gtest.h>

#include "../graphics/GraphicsTestEnv.h"
#include "core/Code_Variable.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureDraw.h"
#include "rollback/Rollback_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// Runs Rollback_AddPlayerInfo under the render fixture, with the sprites and the rollback state
// set up afresh around each test. The variable name map is made only when no earlier test has left
// one.
struct RollbackAvatarTest : RenderTest {
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        Sprite_Init();
        g_Rollback = RollbackState{};
    }
    void TearDown() override
    {
        g_Rollback = RollbackState{};
        // The drawing colour is not part of RollbackState, so it is put back separately.
        Draw_SetColour(0);
        Sprite_Init();
        RenderTest::TearDown();
    }
};

TEST_F(RollbackAvatarTest, EachPlayerGetsACircleInTheDrawingColour)
{
    const uint32_t colours[] = {RGBA(255, 0, 0), RGBA(20, 200, 90)};
    for (int32_t player = 0; player < 2; ++player) {
        // The mask drops the top byte, where the alpha sits; the pixels are compared with the
        // whole value.
        Draw_SetColour(colours[player] & 0xFFFFFF);
        Rollback_AddPlayerInfo(player, player != 0);
        CSprite* s = Sprite_Data(g_Rollback.playerInfo[player].avatarSprite);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->m_bitmaps.size(), 1u);
        EXPECT_EQ(s->m_width, 64);
        EXPECT_EQ(s->m_height, 64);
        const SpriteBitmap& b = s->m_bitmaps[0];
        EXPECT_EQ(b.At(32, 32), colours[player]);
        // This pixel is 22 left of the centre and well inside a radius of 32, while the corners,
        // about 45 away, must have zero alpha.
        EXPECT_EQ(b.At(10, 32), colours[player]);
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(b.At(x, y) >> 24, 0u) << x << "," << y;
    }
    EXPECT_NE(g_Rollback.playerInfo[0].avatarSprite, g_Rollback.playerInfo[1].avatarSprite);
}

}  // namespace
