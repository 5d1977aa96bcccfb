// Sprite origins, and the surface rectangle a sprite is made from, past the
// 32-bit range are held at its ends as other positions are, not wrapped to
// their low word (2^32 + 5 is no origin of 5, 2^32 + 4 no width of 4, and
// 2^32 + a surface id names no surface).
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "RuntimeImageTest.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck43OddHeldOrigins {

using V = ds_test::V;
using ds_test::Call;

constexpr double kPast = 4294967296.0;  // 2^32: adds nothing to the low word

class Ck43OddHeldOrigins : public RuntimeImageTest {
protected:
    Ck43OddHeldOrigins() : RuntimeImageTest("/tmp/ostrel_ck43odd_XXXXXX") {}
    static void ExpectOrigin(const V& sprite, double x, double y)
    {
        EXPECT_EQ(Call("sprite_get_xoffset", {sprite}).Num(), x);
        EXPECT_EQ(Call("sprite_get_yoffset", {sprite}).Num(), y);
    }
};

const struct {
    double x, y;
    double heldX, heldY;
} kOrigins[] = {
    {kPast + 5, -kPast - 3, 2147483647.0, -2147483648.0},
    {kPast * 4 + 1, 3e18, 2147483647.0, 2147483647.0},
    {-1e300, kPast - 1, -2147483648.0, 2147483647.0},
    {7, -2, 7, -2},
};

TEST_F(Ck43OddHeldOrigins, OriginsPastTheRangeAreHeld)
{
    WritePNG("strip.png", 8, 4, std::vector<uint32_t>(32, RGBA(255, 0, 0)));
    for (const auto& c : kOrigins) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const V added = Call("sprite_add", {V("strip.png"), V(2), V(0), V(0), V(c.x), V(c.y)});
        ASSERT_EQ(added.Kind(), VALUE_REF);
        ExpectOrigin(added, c.heldX, c.heldY);
        imageload::g_events.clear();
        const V ext = Call("sprite_add_ext", {V("strip.png"), V(2), V(c.x), V(c.y), V(0)});
        ASSERT_TRUE(WaitForEvents(1));
        ExpectOrigin(ext, c.heldX, c.heldY);
        EXPECT_EQ(Call("sprite_replace", {Ref(0), V("strip.png"), V(2), V(0), V(0), V(c.x), V(c.y)}).Num(), 1);
        ExpectOrigin(Ref(0), c.heldX, c.heldY);
        Call("sprite_set_offset", {added, V(0), V(0)});
        Call("sprite_set_offset", {added, V(c.x), V(c.y)});
        ExpectOrigin(added, c.heldX, c.heldY);
        Call("sprite_delete", {Ref(added.Index())});
        Call("sprite_delete", {Ref(ext.Index())});
    }
}

TEST_F(Ck43OddHeldOrigins, SurfaceRectanglesPastTheRangeAreHeld)
{
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(RGBA(0, 255, 0), 1.0f, 3);
    Surface_ResetTarget();
    for (const auto& c : kOrigins) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const V made = Call("sprite_create_from_surface",
                            {V(surface), V(0), V(0), V(4), V(4), V(0), V(0), V(c.x), V(c.y)});
        ExpectOrigin(made, c.heldX, c.heldY);
    }
    // A width or height past the range is no size of a frame, and a surface
    // id past it no surface: the new sprite stays without frames.
    const struct {
        double surface, x, y, w, h;
        double frames;
        bool green;  // the frame's first pixel shows the surface
    } rects[] = {
        {double(surface), 0, 0, kPast + 4, 4, 0, false},
        {double(surface), 0, 0, 4, kPast + 4, 0, false},
        {kPast + surface, 0, 0, 4, 4, 0, false},
        // A place past the range is off the surface: the frame is read as
        // one wholly outside it, with nothing in it.
        {double(surface), kPast + 2, 0, 4, 4, 1, false},
        {double(surface), 0, -kPast + 1, 4, 4, 1, false},
        {double(surface), 2, 1, 4, 4, 1, true},
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(testing::Message() << r.surface << " " << r.x << " " << r.w << " x " << r.h);
        const V made = Call("sprite_create_from_surface", {V(r.surface), V(r.x), V(r.y), V(r.w), V(r.h), V(0), V(0), V(0), V(0)});
        EXPECT_EQ(Call("sprite_get_number", {made}).Num(), r.frames);
        if (r.frames == 0) continue;
        EXPECT_EQ(Call("sprite_get_width", {made}).Num(), 4);
        const CSprite* s = Sprite_Data(static_cast<int32_t>(made.Num()));
        ASSERT_TRUE(s != nullptr && !s->m_bitmaps.empty());
        EXPECT_EQ((s->m_bitmaps[0].At(0, 0) >> 24) != 0, r.green);
    }
}

}  // namespace Ck43OddHeldOrigins
