// The box of an instance showing a nine-slice sprite, against what its draw
// lays: borders that game code sets past the frame (negative, or reaching
// beyond its far side) are taken within the frame by the draw, and the box
// follows the same borders. Changes made through the nine-slice struct's
// properties reach the boxes of the instances showing the sprite.
#include <array>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using Check18NineBoxV = ds_test::V;

// An 8 x 8 sprite opaque in its two left columns only, shown by an instance
// at (8, 8) at scale 2 in a running room.
class Check18SprNineSliceBoxes : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_nineslice") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Sprite_InstallHooks();
        g_Render.draw.cullingDisabled = true;
        room = new CRoom();
        g_RunRoom = room;
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(8, 8, 0u);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 2; ++x) frames[0].At(x, y) = RGBA(0, 200, 0);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        sprite = Sprite_Add(s);
        inst = new CInstance(8, 8, 100001, -1, false);
        room->m_active.Append(inst);
        inst->SetSpriteIndex(sprite);
        inst->m_imageXScale = inst->m_imageYScale = 2;
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        nine = ds_test::Call("sprite_get_nineslice", {Check18NineBoxV::Ref(REFTYPE_SPRITE, sprite)});
        ASSERT_NE(NineSlice_FromValue(&nine.v), nullptr);
    }
    void TearDown() override
    {
        room->m_active.Remove(inst);
        delete inst;
        g_RunRoom = nullptr;
        delete room;
        nine = Check18NineBoxV();
        g_Render.draw.cullingDisabled = false;
        Sprite_Init();
        RenderTest::TearDown();
    }
    // Writes a property of the nine-slice struct as game code does.
    void Set(const char* name, Check18NineBoxV value)
    {
        Variable_SetValue(nine.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
    }
    std::array<float, 4> Box()
    {
        inst->EnsureBoundingBox(true);
        return {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    }
    std::array<float, 4> FreshBox()
    {
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        return Box();
    }
    // The lit pixels of the instance's draw (more than half the frame's green:
    // filtering at the drawn edges lights neighbours faintly): left, top,
    // right + 1, bottom + 1.
    std::array<float, 4> DrawnExtent()
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite_ext", {Check18NineBoxV::Ref(REFTYPE_SPRITE, sprite), 0, 8, 8, 2, 2, 0, 0xFFFFFF, 1});
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::array<float, 4> e = {float(W), float(H), 0, 0};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (((p[size_t(y) * W + x] >> 8) & 0xFF) <= 100) continue;
                e = {std::min(e[0], float(x)), std::min(e[1], float(y)), std::max(e[2], float(x + 1)),
                     std::max(e[3], float(y + 1))};
            }
        return e;
    }

    ConsoleCapture capture;
    CRoom* room = nullptr;
    CInstance* inst = nullptr;
    int32_t sprite = -1;
    Check18NineBoxV nine;
};

// Borders of -4, or reaching past the 8-pixel frame (a right or bottom border
// of 20, a left one of 20): the draw takes them within the frame (a negative
// one as 0, one past the far side cut at it) and the box used them as they
// were, so the instance collided where nothing was drawn (columns 10 to 14
// for a right border of 20, which draws the frame against the right edge).
// The box now spans the drawn pixels.
TEST_F(Check18SprNineSliceBoxes, BordersPastTheFrameGiveTheBoxOfTheDrawnPixels)
{
    const float e = g_GameOptions.inclusiveBoundingBoxes ? 1.0f : 0.0f;
    const struct {
        int32_t left, top, right, bottom;
    } cases[] = {{2, 2, 2, 2}, {-4, 0, -4, 0}, {0, 0, 20, 0}, {20, 0, 0, 0}, {0, 0, 0, 20}, {0, -3, 0, 12}, {6, 6, 6, 6}};
    Set("enabled", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.top) + " " + std::to_string(c.right) + " " +
                     std::to_string(c.bottom));
        Set("left", c.left);
        Set("top", c.top);
        Set("right", c.right);
        Set("bottom", c.bottom);
        const std::array<float, 4> drawn = DrawnExtent(), box = FreshBox();
        ASSERT_LT(drawn[0], drawn[2]) << "nothing drawn";
        EXPECT_EQ(box[0], drawn[0]);
        EXPECT_EQ(box[1], drawn[1]);
        EXPECT_EQ(box[2], drawn[2] - e);
        EXPECT_EQ(box[3], drawn[3] - e);
    }
}

// Turning the nine-slice on, or changing a border, through the struct that
// sprite_get_nineslice gives: a still instance kept the box it had, and
// collided by it, until it moved. It takes the new box at once, as with
// sprite_set_nineslice.
TEST_F(Check18SprNineSliceBoxes, PropertyChangesReachTheBoxesOfStillInstances)
{
    Set("left", 4);
    Set("right", 4);
    const struct {
        const char* name;
        int32_t value;
    } changes[] = {{"enabled", 1}, {"left", 1}, {"right", 7}, {"enabled", 0}};
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        const std::array<float, 4> before = Box();
        Set(c.name, c.value);
        const std::array<float, 4> after = Box(), fresh = FreshBox();
        EXPECT_NE(fresh, before) << "a change that leaves the box as it was";
        EXPECT_EQ(after, fresh);
    }
}

// A vector sprite (a 32 x 32 square) with its nine-slice turned on: its draws
// do not use the slices, which are for bitmap frames, but its instances'
// boxes were mapped through them (a box right edge at 3 of 32 drawn at half
// size lay at 3 instead of 1.5). Turning the slices on changes neither.
TEST_F(Check18SprNineSliceBoxes, VectorSpritesKeepTheirDrawnBoxWithSlicesOn)
{
    const std::vector<uint8_t> block = spritetest::SquareVectorBlock();
    auto* s = new CSprite();
    ASSERT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0));
    const int32_t vector = Sprite_Add(s);
    const Check18NineBoxV ref = Check18NineBoxV::Ref(REFTYPE_SPRITE, vector);
    ds_test::Call("sprite_set_bbox_mode", {ref, 2});
    ds_test::Call("sprite_set_bbox", {ref, 0, 0, 2, 31});
    inst->SetSpriteIndex(vector);
    inst->m_imageXScale = inst->m_imageYScale = 0.5f;
    const auto lit = [&] {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite_ext", {ref, 0, 8, 8, 0.5, 0.5, 0, 0xFFFFFF, 1});
        GR_Batch_Flush();
        return Read(target);
    };
    const std::array<float, 4> plainBox = FreshBox();
    const std::vector<uint32_t> plainDraw = lit();
    nine = ds_test::Call("sprite_get_nineslice", {ref});
    Set("left", 4);
    Set("right", 4);
    Set("top", 4);
    Set("bottom", 4);
    Set("enabled", 1);
    EXPECT_EQ(lit(), plainDraw);
    EXPECT_EQ(FreshBox(), plainBox);
}

}  // namespace
