// Surface rectangles of no pixels given to sprite_create_from_surface and
// sprite_add_from_surface through the built-in table: refused with a line
// naming the built-in and the size.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SizesV = ds_test::V;
using ds_test::Call;

class Check25Spr_SurfaceSizes : public SpriteFileTest {
protected:
    Check25Spr_SurfaceSizes()
        : SpriteFileTest("/tmp/ostrel_surface_sizes_XXXXXX", {spritetest::Sprite("spr_page", 4, 4, 1)})
    {
    }
    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_replace") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    static SizesV Ref(int32_t sprite) { return SizesV::Ref(REFTYPE_SPRITE, sprite); }
    // A run-time sprite of `frames` w x h frames of one colour.
    static int32_t Bitmap(int32_t w, int32_t h, int32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(w, h, RGBA(40, 80, 120));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
};

// A rectangle without a pixel (a width or height of 0 or less) is refused
// with a line naming the built-in and the size: sprite_create_from_surface
// still gives its new, empty sprite, sprite_add_from_surface adds no frame.
// Before, both stayed silent and the game saw an empty sprite or no frame.
TEST_F(Check25Spr_SurfaceSizes, SurfaceRectanglesWithoutAPixelAreNamed)
{
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    const int32_t extended = Bitmap(4, 4, 1);
    struct Size {
        int32_t w, h;
    };
    for (const Size& size : {Size{0, 4}, Size{4, 0}, Size{-4, 4}, Size{4, -1}, Size{0, 0}}) {
        const std::string wh = std::to_string(size.w) + " x " + std::to_string(size.h);
        SCOPED_TRACE(wh);
        ConsoleCapture consoles;
        SizesV made = Call("sprite_create_from_surface", {SizesV(surface), SizesV(0), SizesV(0), SizesV(size.w),
                                                          SizesV(size.h), SizesV(0), SizesV(0), SizesV(0), SizesV(0)});
        ASSERT_EQ(made.Kind(), VALUE_NUMBER);
        ASSERT_NE(Sprite_Data(static_cast<int32_t>(made.Num())), nullptr);
        EXPECT_EQ(Sprite_Data(static_cast<int32_t>(made.Num()))->m_frameCount, 0);
        Call("sprite_add_from_surface", {Ref(extended), SizesV(surface), SizesV(0), SizesV(0), SizesV(size.w),
                                         SizesV(size.h), SizesV(0), SizesV(0)});
        EXPECT_EQ(Sprite_Data(extended)->m_frameCount, 1);
        EXPECT_EQ(std::string(consoles.error.Text()),
                  "sprite_create_from_surface: " + wh + " is not a size a sprite frame can have\n" +
                      "sprite_add_from_surface: " + wh + " is not a size a sprite frame can have\n");
    }
    Surface_Free(surface, true);
}

}  // namespace
