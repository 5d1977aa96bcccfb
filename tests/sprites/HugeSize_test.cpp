// Rectangles from game code that no sprite frame can be made of are refused
// before the surface is read (the read allocates the whole rectangle); the
// calls run under an address-space cap so that a wrong multi-gigabyte
// request fails instead of being served.
#include <algorithm>
#include <string>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "core/Code_Variable.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

class HugeSizeSpriteTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        if (Function_FindBuiltin("sprite_create_from_surface") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
};

TEST_F(HugeSizeSpriteTest, FromSurfaceRefusesRectanglesNoFrameCanHold)
{
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    struct Case {
        double x, y, w, h;
        bool refused;
    };
    const Case cases[] = {
        {0, 0, 100000, 100000, true},        // 40 GB of pixels
        {0, 0, 2147483647.0, 2147483647.0, true},
        {-5, -5, 30000, 30000, true},        // 3.6 GB: past a bitmap's int32 byte count
        {0, 0, 40000, 2, true},              // a side past the page entry's 16 bits
        {0, 0, 2147483648.0, 4, true},       // 2^31 is past the range, held at its end: no bitmap, and said so
        {-2, -2, 12, 10, false},             // partly off the surface: read
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ConsoleCapture consoles;
        SV made = Call("sprite_create_from_surface",
                       {SV(surface), SV(c.x), SV(c.y), SV(c.w), SV(c.h), SV(0), SV(0), SV(0), SV(0)});
        // The new sprite is there in every case, with a frame only when the rectangle was read.
        ASSERT_EQ(made.Kind(), VALUE_NUMBER);
        const CSprite* s = Sprite_Data(int32_t(made.Num()));
        ASSERT_NE(s, nullptr);
        const bool read = c.w > 0 && c.w < 2147483648.0 && !c.refused;
        EXPECT_EQ(s->m_bitmaps.size(), read ? 1u : 0u);
        // The sizes as read: held in the int32 range.
        auto held = [](double v) { return std::to_string(int32_t(std::clamp(v, -2147483648.0, 2147483647.0))); };
        const std::string line = "sprite_create_from_surface: " + held(c.w) + " x " + held(c.h) +
                                 " is not a size a sprite frame can have\n";
        EXPECT_EQ(std::string(consoles.error.Text()), c.refused ? line : "");
        Call("sprite_delete", {made});
    }
    // sprite_add_from_surface reads through the same check.
    SV base = Call("sprite_create_from_surface", {SV(surface), SV(0), SV(0), SV(4), SV(4), SV(0), SV(0), SV(0), SV(0)});
    ConsoleCapture consoles;
    Call("sprite_add_from_surface", {base, SV(surface), SV(0), SV(0), SV(100000), SV(100000), SV(0), SV(0)});
    EXPECT_EQ(std::string(consoles.error.Text()),
              "sprite_add_from_surface: 100000 x 100000 is not a size a sprite frame can have\n");
    EXPECT_EQ(Sprite_Data(int32_t(base.Num()))->m_frameCount, 1);
    Call("sprite_delete", {base});
    Surface_Free(surface, true);
}

}  // namespace
