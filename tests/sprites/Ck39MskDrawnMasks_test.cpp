// Precise collisions of run-time sprites checked against what is drawn: the
// frame an instance's image_index picks (negative, fractional, no number,
// past the count), the masks sprite_collision_mask joins, and place_meeting
// of a turned, mirrored or scaled instance against the pixels both instances
// put on a target.
#include <gtest/gtest.h>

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

namespace Ck39MskDrawnMasks {

using V = ds_test::V;

using Target = DrawnCollisionTarget;

struct Ck39MskDrawnMaskGame : DrawnCollisionGameTest {
    void TearDown() override
    {
        g_GameOptions.inclusiveBoundingBoxes = false;
        DrawnCollisionGameTest::TearDown();
    }
    // A run-time precise sprite of `frames` frames of w x h; `opaque` says
    // which pixels of which frame are set.
    template <typename Opaque>
    static int32_t Made(int32_t frames, int32_t w, int32_t h, Opaque opaque)
    {
        std::vector<SpriteBitmap> bitmaps(size_t(frames), SpriteBitmap(w, h));
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    bitmaps[size_t(f)].At(x, y) = opaque(f, x, y) ? 0xFF2040E0u : 0u;
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static V Ref(int32_t sprite) { return V::Ref(REFTYPE_SPRITE, sprite); }
    static bool Hit(const char* name, const std::vector<double>& args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltinOnNumbers(name, args, self);
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return name[0] == 'p' ? v != 0 : v >= 0;  // place_meeting's bool, else an instance or noone
    }
    // Which target pixels the instance's frame covers when drawn as the
    // instance is placed.
    std::vector<bool> Drawn(const CInstance* i)
    {
        GR_Target_Set(0, gl.target);
        GR_D3D_SetViewPort(0, 0, Target::W, Target::H);
        gl.SetPixelProjection();
        GR_Clear(0, 1.0f, 3);
        ds_test::Call("draw_sprite_ext", {Ref(i->m_spriteIndex), V(i->m_imageIndex), V(i->m_x), V(i->m_y),
                                          V(i->m_imageXScale), V(i->m_imageYScale), V(i->m_imageAngle),
                                          V(0xFFFFFF), V(1)});
        GR_Batch_Flush();
        const std::vector<uint32_t> px = gl.Read(gl.target);
        std::vector<bool> out(px.size());
        // Drawn scaled, a frame's edge blends into the next pixel: half
        // covered or more counts.
        for (size_t k = 0; k < px.size(); ++k) out[k] = (px[k] >> 24) >= 128;
        return out;
    }
};

TEST_F(Ck39MskDrawnMaskGame, TheFrameOfImageIndexPicksTheMask)
{
    // Frame f has only column f set.
    const int32_t s = Made(3, 8, 8, [](int32_t f, int32_t x, int32_t) { return x == f; });
    CInstance* i = Create(0, 100, 100);
    i->SetSpriteIndex(s);
    const struct {
        float index;
        int32_t column;  // the one column that collides
    } cases[] = {{0, 0}, {1, 1}, {2.9f, 2}, {3, 0}, {-1, 2}, {-3, 0}, {7, 1},
                 // As drawing picks the frame: no number is frame 0, and a number past
                 // the int32 range keeps its whole value.
                 {std::nanf(""), 0}, {3e9f, 0}, {5e9f, 2}, {-3e9f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "image_index " << c.index);
        i->m_imageIndex = c.index;
        for (int32_t col = 0; col < 3; ++col)
            EXPECT_EQ(Hit("collision_point", {100.0 + col, 104, 0, 1, 0}), col == c.column) << "column " << col;
    }
}

TEST_F(Ck39MskDrawnMaskGame, JoinedMasksAddFrameZeroToEveryFrame)
{
    const int32_t s = Made(3, 8, 8, [](int32_t f, int32_t x, int32_t) { return x == f; });
    CInstance* i = Create(0, 100, 100);
    i->SetSpriteIndex(s);
    const struct {
        int separate;
        bool columns[3][3];  // frame, column
    } cases[] = {{1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}}};
    for (const auto& c : cases) {
        ds_test::Call("sprite_collision_mask", {Ref(s), V(c.separate), V(0), V(0), V(0), V(0), V(0), V(0), V(0)});
        for (int32_t f = 0; f < 3; ++f) {
            i->m_imageIndex = float(f);
            for (int32_t col = 0; col < 3; ++col)
                EXPECT_EQ(Hit("collision_point", {100.0 + col, 104, 0, 1, 0}), c.columns[f][col])
                    << "separate " << c.separate << " frame " << f << " column " << col;
        }
    }
}

TEST_F(Ck39MskDrawnMaskGame, PlaceMeetingAgreesWithTheDrawnPixels)
{
    // An L: the left column and the bottom row of an 8 x 8 frame.
    const int32_t ell = Made(1, 8, 8, [](int32_t, int32_t x, int32_t y) { return x == 0 || y == 7; });
    CInstance* still = Create(1, 12, 12);
    still->SetSpriteIndex(ell);
    CInstance* mover = Create(0, 0, 0);
    mover->SetSpriteIndex(ell);
    const std::vector<bool> stillPixels = Drawn(still);
    int32_t hits = 0;
    for (float xs : {1.0f, -1.0f, 2.0f, -2.0f})
        for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
            mover->SetImageXScale(xs);
            mover->SetImageAngle(angle);
            std::string differ;
            for (int32_t dy = -9; dy <= 9; ++dy)
                for (int32_t dx = -9; dx <= 9; ++dx) {
                    mover->SetPosition(float(12 + dx), float(12 + dy));
                    const std::vector<bool> moverPixels = Drawn(mover);
                    bool both = false;
                    for (size_t k = 0; k < moverPixels.size(); ++k) both = both || (moverPixels[k] && stillPixels[k]);
                    const bool met = Hit("place_meeting", {double(mover->m_x), double(mover->m_y), 1}, mover);
                    hits += met;
                    if (met != both)
                        differ += " (" + std::to_string(dx) + "," + std::to_string(dy) + (met ? ") met" : ") missed");
                }
            EXPECT_EQ(differ, "") << "x scale " << xs << ", angle " << angle;
        }
    EXPECT_GT(hits, 0);
}

}  // namespace Ck39MskDrawnMasks
