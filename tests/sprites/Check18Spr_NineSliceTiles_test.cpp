// A nine-slice sprite with repeated edges drawn at a width past any screen
// (a scale game code got wrong): each edge laid a million tiles, so the
// four edges and the centre together cached five million quads (half a
// gigabyte, and as much sent to the GPU every frame). An edge now keeps at
// most 65536 tiles along its length, with a console line, and its tiles on
// screen are drawn as a draw of a reasonable width draws them.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using Check18NineTilesV = ds_test::V;

class Check18SprNineSliceTiles : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_nineslice") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite_stretched_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        g_Render.draw.cullingDisabled = false;
        Sprite_Init();
        RenderTest::TearDown();
    }
};

TEST_F(Check18SprNineSliceTiles, EdgesDrawnPastAnyScreenKeepABoundedStrip)
{
    // 8 x 8, each pixel coding its column in red and its row in green.
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) frames[0].At(x, y) = RGBA(30 * x + 10, 30 * y + 10, 200);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t sprite = Sprite_Add(s);
    const Check18NineTilesV ref = Check18NineTilesV::Ref(REFTYPE_SPRITE, sprite);
    const Check18NineTilesV nine = ds_test::Call("sprite_get_nineslice", {ref});
    ASSERT_NE(NineSlice_FromValue(&nine.v), nullptr);
    const auto set = [&](const char* name, int32_t index, Check18NineTilesV value) {
        Variable_SetValue(nine.v.pObj, Code_Variable_Lookup(name), index, &value.v);
    };
    for (const char* border : {"left", "top", "right", "bottom"}) set(border, NO_ARRAY_INDEX, 2);
    set("enabled", NO_ARRAY_INDEX, 1);
    set("tilemode", 1, NINESLICE_REPEAT);  // top
    set("tilemode", 3, NINESLICE_REPEAT);  // bottom

    const auto draw = [&](double width) {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        ds_test::Call("draw_sprite_stretched_ext", {ref, 0, 0, 0, width, 16, 0xFFFFFF, 1});
        GR_Batch_Flush();
        return Read(target);
    };
    const std::vector<uint32_t> reasonable = draw(1000);
    ErrorCapture errors;
    const std::vector<uint32_t> huge = draw(1e30);
    const int32_t tiles = s->m_nineSlice->cache.Count() / 6;
    EXPECT_LE(tiles, 2 * 65536 + 7);
    EXPECT_GT(tiles, 65536);
    EXPECT_NE(errors.Text().find("nineslice region of"), std::string::npos) << errors.Text();
    // The top border's two rows: the corner, then the repeated tiles at their
    // own size (the stretched regions below scale with the width).
    EXPECT_EQ(std::vector<uint32_t>(huge.begin(), huge.begin() + 2 * W),
              std::vector<uint32_t>(reasonable.begin(), reasonable.begin() + 2 * W));
}

}  // namespace
