// draw_sprite_tiled_ext of a vector sprite over the running room: copies
// cover the room, and a room whose width or height a script set negative
// draws no copies along that axis instead of counting them past the int
// range.
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "VectorSquareBlock.h"
#include "core/Builtin_Names.h"
#include "objects/Room.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

class Check24Draw_VectorTiled : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_tiled_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        SetPixelProjection();
        g_Render.draw.cullingDisabled = true;
        auto* s = new CSprite();
        s->m_name = "spr_square";
        const VectorBlockWriter block = VectorSquareBlock();
        ASSERT_TRUE(s->LoadVectorData(block.bytes.data(), block.bytes.size(), 0, 0));
        sprite = Sprite_Add(s);
        RValue_InitRef(&ref, REFTYPE_SPRITE, sprite);
        g_RunRoom = &room;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // Lit pixels after a tiled draw at (0, 0) with the scale.
    int LitAfterTiled(double scale)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_sprite_tiled_ext", {ref, Num(0), Num(0), Num(0), Num(scale), Num(scale), Num(0xFFFFFF), Num(1)});
        int lit = 0;
        for (uint32_t p : Read(target)) lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
    CRoom room;
    int32_t sprite = -1;
    RValue ref;
};

TEST_F(Check24Draw_VectorTiled, ANegativeRoomSizeDrawsNoCopiesAlongThatAxis)
{
    // At a quarter of its size the sprite (bounds 32 wide, the square 8) is
    // a 2 x 2 square every 8 pixels: a sixteenth of the room.
    room.m_width = W;
    room.m_height = H;
    EXPECT_EQ(LitAfterTiled(0.25), W * H / 16);
    const struct {
        int32_t width, height;
    } cases[] = {{-2000000000, H}, {W, -2000000000}, {-2147483647 - 1, -2147483647 - 1}};
    for (const auto& c : cases) {
        room.m_width = c.width;
        room.m_height = c.height;
        ConsoleCapture capture;
        EXPECT_EQ(LitAfterTiled(1e-6), 0) << c.width << " x " << c.height;
    }
}

}  // namespace
