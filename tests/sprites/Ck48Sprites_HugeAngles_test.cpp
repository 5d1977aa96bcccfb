// A sprite turned by an image_angle past some 1.08e38 degrees, where the
// product with pi leaves the float range: its box, its drawing and its
// precise collisions are those of the same angle less whole turns.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "CollisionGameTest.h"
#include "DrawnCollisionGame.h"
#include "objects/Instance.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck48SpritesHugeAngles {

using V = ds_test::V;

using Target = DrawnCollisionTarget;

// Angles whose product with pi is infinite, each with the remainder of a
// full turn that names it (none a multiple of 90, so the turn shows).
struct HugeAngle {
    float huge;
    float folded;
};
const HugeAngle kCk48HugeAngles[] = {{1.1e38f, 56}, {3e38f, 152}, {-1.5e38f, -256}};

struct Ck48SpritesHugeAngleGame : DrawnCollisionGameTest {
    // A run-time precise sprite of one 8 x 8 frame: an L of the left column
    // and the bottom row, origin (ox, oy).
    static int32_t MadeEll(int32_t ox = 0, int32_t oy = 0)
    {
        std::vector<SpriteBitmap> bitmaps(1, SpriteBitmap(8, 8));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) bitmaps[0].At(x, y) = x == 0 || y == 7 ? 0xFF2040E0u : 0u;
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), ox, oy);
        return Sprite_Add(s);
    }
    static V Ref(int32_t sprite) { return V::Ref(REFTYPE_SPRITE, sprite); }
    // The box as bbox_left, bbox_top, bbox_right and bbox_bottom read it.
    static std::vector<double> Box(CInstance* i)
    {
        i->EnsureBoundingBox(true);
        return {i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom};
    }
    void Clear()
    {
        GR_Target_Set(0, gl.target);
        GR_D3D_SetViewPort(0, 0, Target::W, Target::H);
        gl.SetPixelProjection();
        GR_Clear(0, 1.0f, 3);
    }
    std::vector<uint32_t> Pixels()
    {
        GR_Batch_Flush();
        return gl.Read(gl.target);
    }
    // What draw_sprite_ext puts on the target at the angle.
    std::vector<uint32_t> DrawnExt(int32_t sprite, float angle)
    {
        Clear();
        ds_test::Call("draw_sprite_ext", {Ref(sprite), V(0), V(16), V(16), V(1.5), V(1.5), V(angle), V(0xFFFFFF), V(1)});
        return Pixels();
    }
    // What draw_self of the instance puts on the target.
    std::vector<uint32_t> DrawnSelf(CInstance* i)
    {
        Clear();
        RValue r = CallBuiltinOnNumbers("draw_self", {}, i);
        RValue_Release(&r);
        return Pixels();
    }
    static size_t Covered(const std::vector<uint32_t>& px)
    {
        size_t n = 0;
        for (uint32_t p : px) n += (p >> 24) != 0;
        return n;
    }
};

TEST_F(Ck48SpritesHugeAngleGame, TheBoxIsThatOfTheFoldedAngle)
{
    const int32_t s = MadeEll(4, 4);
    CInstance* i = Create(0, 100, 100);
    i->SetSpriteIndex(s);
    i->SetImageXScale(2);
    for (const HugeAngle& a : kCk48HugeAngles) {
        SCOPED_TRACE(testing::Message() << "image_angle " << a.huge);
        i->SetImageAngle(a.folded);
        const std::vector<double> folded = Box(i);
        i->SetImageAngle(a.huge);
        const std::vector<double> huge = Box(i);
        for (double v : huge) EXPECT_TRUE(std::isfinite(v)) << v;
        EXPECT_EQ(huge, folded);
    }
    // The largest float is a whole number of turns: the box of angle 0.
    i->SetImageAngle(0);
    const std::vector<double> plain = Box(i);
    i->SetImageAngle(FLT_MAX);
    EXPECT_EQ(Box(i), plain);
}

TEST_F(Ck48SpritesHugeAngleGame, DrawingShowsTheFoldedAngle)
{
    const int32_t s = MadeEll(4, 4);
    CInstance* i = Create(0, 16, 16);
    i->SetSpriteIndex(s);
    i->SetImageYScale(1.5f);
    for (const HugeAngle& a : kCk48HugeAngles) {
        SCOPED_TRACE(testing::Message() << "angle " << a.huge);
        const std::vector<uint32_t> folded = DrawnExt(s, a.folded);
        EXPECT_GT(Covered(folded), 0u);
        EXPECT_TRUE(DrawnExt(s, a.huge) == folded) << "draw_sprite_ext";

        i->SetImageAngle(a.folded);
        const std::vector<uint32_t> selfFolded = DrawnSelf(i);
        EXPECT_GT(Covered(selfFolded), 0u);
        i->SetImageAngle(a.huge);
        EXPECT_TRUE(DrawnSelf(i) == selfFolded) << "draw_self";
    }
}

TEST_F(Ck48SpritesHugeAngleGame, PreciseCollisionsMeetAsAtTheFoldedAngle)
{
    const int32_t ell = MadeEll(4, 4);
    CInstance* still = Create(1, 40, 40);
    still->SetSpriteIndex(ell);
    CInstance* mover = Create(0, 0, 0);
    mover->SetSpriteIndex(ell);
    // Where place_meeting meets the still one, and whether collision_point
    // finds the mover at the still one's place, over a grid around it.
    auto meetings = [&](float angle) {
        mover->SetImageAngle(angle);
        std::string out;
        for (int32_t dy = -10; dy <= 10; ++dy)
            for (int32_t dx = -10; dx <= 10; ++dx) {
                mover->SetPosition(float(40 + dx), float(40 + dy));
                RValue met = CallBuiltinOnNumbers("place_meeting", {double(mover->m_x), double(mover->m_y), 1}, mover);
                RValue at = CallBuiltinOnNumbers("collision_point", {40, 40, 0, 1, 0});
                out += RValue_AsReal(&met) != 0 ? 'm' : '.';
                out += RValue_AsReal(&at) >= 0 ? 'p' : '.';
                RValue_Release(&met);
                RValue_Release(&at);
            }
        return out;
    };
    for (const HugeAngle& a : kCk48HugeAngles) {
        SCOPED_TRACE(testing::Message() << "image_angle " << a.huge);
        const std::string folded = meetings(a.folded);
        EXPECT_NE(folded.find('m'), std::string::npos);
        EXPECT_NE(folded.find('p'), std::string::npos);
        EXPECT_EQ(meetings(a.huge), folded);
    }
}

// draw_sprite_general tests the turned part's centre against the view
// before it draws: the centre is that of the turn the draw makes.
TEST_F(Ck48SpritesHugeAngleGame, TheGeneralDrawIsCulledAtTheTurnItDraws)
{
    const int32_t s = MadeEll();
    g_Render.draw.cullingDisabled = false;
    size_t shown = 0;
    for (const HugeAngle& a : kCk48HugeAngles)
        for (int32_t y = -48; y <= 80; y += 16)
            for (int32_t x = -48; x <= 80; x += 16) {
                SCOPED_TRACE(testing::Message() << "angle " << a.huge << " at (" << x << ", " << y << ")");
                std::vector<uint32_t> drawn[2];
                for (int32_t k = 0; k < 2; ++k) {
                    Clear();
                    ds_test::Call("draw_sprite_general",
                                  {Ref(s), V(0), V(0), V(0), V(8), V(8), V(x), V(y), V(6), V(6),
                                   V(k == 0 ? a.folded : a.huge), V(0xFFFFFF), V(0xFFFFFF), V(0xFFFFFF), V(0xFFFFFF),
                                   V(1)});
                    drawn[k] = Pixels();
                }
                shown += Covered(drawn[0]) > 0;
                EXPECT_TRUE(drawn[1] == drawn[0]);
            }
    EXPECT_GT(shown, 0u);
}

}  // namespace Ck48SpritesHugeAngles
