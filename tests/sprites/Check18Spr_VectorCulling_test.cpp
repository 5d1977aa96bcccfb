// A vector sprite whose shape lies mostly left of its origin (bounds -64 to
// 8 across), drawn with its origin right of the view so that the shape
// reaches into it. sprite_set_offset, even to the origin it had, measured
// the culling radius over the frame rectangle from (0, 0) instead of the
// sprite's bounds: the radius fell from 64 to 12 and the visible sprite
// was culled. The radius follows the bounds (not the collision box, which
// game code may set apart from them).
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using Check18VectorCullV = ds_test::V;

class Check18SprVectorCulling : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_set_offset") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        SetPixelProjection();
    }
    void TearDown() override
    {
        Sprite_Init();
        RenderTest::TearDown();
    }
};

// One frame of one solid rectangle from (-64, 0) to (8, 8), in twentieths of a pixel.
std::vector<uint8_t> Check18VectorCull_LeftReachingBlock()
{
    PackVector v;
    v.version = 7;
    const int32_t bounds[4] = {-1280, 160, 0, 160};  // left, right, top, bottom
    PackVectorItem shape;
    shape.id = 1;
    PackVectorGroup group;
    PackVectorFill fill;
    fill.kind = 1;
    fill.colour = 0xFFFFFFFFu;
    group.fills.push_back(fill);
    PackVectorSubShape sub;
    sub.fillStyle = 0;
    sub.fillPoints = {-1280, 0, 160, 0, 160, 160, -1280, 160};
    sub.fillTriangles = {0, 1, 2, 0, 2, 3};
    sub.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    sub.fillEdgeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    group.subShapes.push_back(sub);
    shape.groups.push_back(group);
    PackVectorFrame frame;
    frame.objects.push_back({});
    for (int k = 0; k < 4; ++k) shape.bounds[k] = v.bounds[k] = frame.bounds[k] = bounds[k];
    v.items.push_back(shape);
    v.frames.push_back(frame);
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
    return block;
}

TEST_F(Check18SprVectorCulling, OffsetsKeepTheRadiusOfTheBounds)
{
    const std::vector<uint8_t> block = Check18VectorCull_LeftReachingBlock();
    auto* s = new CSprite();
    ASSERT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0));
    const Check18VectorCullV ref = Check18VectorCullV::Ref(REFTYPE_SPRITE, Sprite_Add(s));
    // Lit pixels of the sprite drawn at (60, 10): eight rows, from x = -4
    // (6 with the origin moved to -10) to past the view's right edge.
    const auto lit = [&] {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite", {ref, 0, 60, 10});
        GR_Batch_Flush();
        int32_t n = 0;
        for (uint32_t p : Read(target)) n += (p & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_EQ(lit(), W * 8);
    ds_test::Call("sprite_set_offset", {ref, 0, 0});
    EXPECT_EQ(lit(), W * 8) << "the origin it had";
    ds_test::Call("sprite_set_offset", {ref, -10, 0});
    EXPECT_EQ(lit(), (W - 6) * 8) << "ten pixels further right";
    // A full-frame collision box (0 to 7 across) does not change what is drawn.
    ds_test::Call("sprite_set_bbox_mode", {ref, 1});
    ds_test::Call("sprite_set_offset", {ref, 0, 0});
    EXPECT_EQ(lit(), W * 8) << "with a full-frame box";
}

}  // namespace
