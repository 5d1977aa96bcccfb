// A vector frame drawn turned, scaled and mirrored about an origin covers
// the pixels a bitmap frame of the same shape and origin covers when drawn
// the same way: an L of two solid rectangles, so a wrong turn, mirror or
// origin shows as a different set of lit pixels.
#include <cmath>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "VectorBlockWriter.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Vector.h"

namespace {

constexpr int kCheck31VecSide = 64;

struct Check31VecRect {
    float x0, y0, x1, y1;
};

// Version 7, one shape item with one solid white fill and a sub-shape per
// rectangle (pixels), one frame placing it; timeline bounds 0..w x 0..h.
VectorBlockWriter Check31VecShapes(const std::vector<Check31VecRect>& rects, float w, float h)
{
    VectorBlockWriter b;
    b.U(0x80000000u).U(7).U(1);
    b.U(VECTOR_ITEM_SHAPE).U(1).F(0).F(w * 20).F(0).F(h * 20).U(1);
    b.U(1).U(0).U(uint32_t(rects.size()));
    b.U(VECTOR_FILL_SOLID).U(0xFFFFFFFFu);
    for (const Check31VecRect& r : rects) {
        b.U(0).U(0).U(uint32_t(-1));
        b.U(4).U(0).U(2).U(0).U(0).U(0).U(0).U(0).U(0);  // Pf Eo Tf Pl Tl Ef Of El Ol
        b.F(r.x0 * 20).F(r.y0 * 20).F(r.x1 * 20).F(r.y0 * 20).F(r.x1 * 20).F(r.y1 * 20).F(r.x0 * 20).F(r.y1 * 20);
        b.U(0).U(1).U(2).U(0).U(2).U(3);
    }
    b.U(0).U(1).F(0).F(w * 20).F(0).F(h * 20).U(0).U(0).U(0);
    b.U(1).F(0).F(w * 20).F(0).F(h * 20);
    b.U(1).U(0).U(1).U(0);
    for (int k = 0; k < 4; ++k) b.U(256);
    for (int k = 0; k < 8; ++k) b.U(0);
    b.Matrix();
    return b;
}

class Check31VecTurns : public RenderTest {
protected:
    GRTexture* target = nullptr;
    void SetUp() override
    {
        RenderTest::SetUp();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        target = GR_Texture_CreateNative(kCheck31VecSide, kCheck31VecSide, 0, 0x2 | 0x4, 6);
        textures.push_back(target);
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, kCheck31VecSide, kCheck31VecSide);
        SetPixelProjection(kCheck31VecSide, kCheck31VecSide);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        sprites.clear();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // The lit pixels (red above half) after drawing one frame of s.
    std::vector<bool> Lit(CSprite* s, float x, float y, float xs, float ys, float angle)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        s->Draw(0, x, y, xs, ys, angle, 0xFFFFFF, 1);
        const std::vector<uint32_t> p = Read(target);
        std::vector<bool> lit(p.size());
        for (size_t k = 0; k < p.size(); ++k) lit[k] = (p[k] & 0xFF) > 0x80;
        return lit;
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

TEST_F(Check31VecTurns, TurnedScaledMirroredFramesCoverTheBitmapsPixels)
{
    // An L in a 6 x 4 frame: a bar along the top and a leg down the right.
    const std::vector<Check31VecRect> rects = {{0, 0, 6, 1}, {5, 1, 6, 4}};
    struct Origin {
        int32_t x, y;
    } origins[] = {{0, 0}, {2, 1}, {-3, 5}};
    struct Place {
        float xs, ys, angle;
    } places[] = {{1, 1, 0}, {2, 2, 0}, {-2, 1, 0}, {1, -3, 0}, {2, 2, 90}, {-2, 2, 90}, {3, 1, 180}, {1, 2, 270}};
    for (const Origin& o : origins) {
        auto* vec = new CSprite();
        vec->m_name = "spr_l";
        const VectorBlockWriter block = Check31VecShapes(rects, 6, 4);
        ASSERT_TRUE(vec->LoadVectorData(block.bytes.data(), block.bytes.size(), o.x, o.y));
        sprites.emplace_back(vec);
        std::vector<SpriteBitmap> frames;
        SpriteBitmap b(6, 4);
        for (const Check31VecRect& r : rects)
            for (int y = int(r.y0); y < int(r.y1); ++y)
                for (int x = int(r.x0); x < int(r.x1); ++x) b.At(x, y) = 0xFFFFFFFFu;
        frames.push_back(std::move(b));
        auto* bitmap = new CSprite();
        bitmap->SetBitmapFrames(std::move(frames), o.x, o.y);
        sprites.emplace_back(bitmap);
        for (const Place& p : places) {
            const std::string what = "origin " + std::to_string(o.x) + "," + std::to_string(o.y) + " scale " +
                                     std::to_string(p.xs) + "," + std::to_string(p.ys) + " angle " +
                                     std::to_string(p.angle);
            const std::vector<bool> want = Lit(bitmap, 32, 32, p.xs, p.ys, p.angle);
            const std::vector<bool> got = Lit(vec, 32, 32, p.xs, p.ys, p.angle);
            size_t lit = 0, differ = 0;
            for (size_t k = 0; k < want.size(); ++k) {
                lit += want[k];
                differ += want[k] != got[k];
            }
            EXPECT_EQ(lit, size_t(9 * std::fabs(p.xs * p.ys))) << what;
            EXPECT_EQ(differ, 0u) << what;
        }
    }
}

}  // namespace
