// Vector frames drawn and read back under the offscreen driver: solid,
// gradient and bitmap fills, outlines, clip masks in the stencil (left as
// found), anti-aliasing strips and tiled copies. Frames are also written as
// PNG files under frames/ to look at.
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "VectorBlockWriter.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Vector.h"

namespace {

constexpr int kTW = 64, kTH = 64;

// A square sub-shape (pixels) with its fill edges and unit outward offsets;
// with an outline the same square again as line points.
struct VecSquare {
    float x0, y0, x1, y1;
    int32_t fill = 0, line = -1;
};

void PutSquarePoints(VectorBlockWriter& b, const VecSquare& q)
{
    b.F(q.x0 * 20).F(q.y0 * 20).F(q.x1 * 20).F(q.y0 * 20).F(q.x1 * 20).F(q.y1 * 20).F(q.x0 * 20).F(q.y1 * 20);
}

void PutSquare(VectorBlockWriter& b, const VecSquare& q)
{
    const bool line = q.line >= 0;
    b.U(0).U(uint32_t(q.fill)).U(uint32_t(q.line));
    b.U(4).U(0).U(2).U(line ? 4 : 0).U(line ? 2 : 0).U(4).U(4).U(0).U(0);  // Pf Eo Tf Pl Tl Ef Of El Ol
    PutSquarePoints(b, q);
    b.U(0).U(1).U(2).U(0).U(2).U(3);
    if (line) {
        PutSquarePoints(b, q);
        b.U(0).U(1).U(2).U(0).U(2).U(3);
    }
    b.U(0).U(1).U(1).U(2).U(2).U(3).U(3).U(0);
    b.F(-1).F(-1).F(1).F(-1).F(1).F(1).F(-1).F(1);
}

// One object of a frame: identity placement, colour kept.
void PutObject(VectorBlockWriter& b, uint32_t item, int32_t depth, int32_t clipDepth)
{
    b.U(1).U(item).U(uint32_t(depth)).U(uint32_t(clipDepth));
    for (int k = 0; k < 4; ++k) b.U(256);
    for (int k = 0; k < 8; ++k) b.U(0);
    b.Matrix();
}

struct VecObjectSpec {
    uint32_t item;
    int32_t depth, clipDepth;
};

// Version-7 block: the items written by `items` (count n), one frame of the
// objects; timeline bounds 0..32 x 0..32 pixels.
template <typename Items>
VectorBlockWriter VecBlock(uint32_t n, Items items, const std::vector<VecObjectSpec>& objects)
{
    VectorBlockWriter b;
    b.U(0x80000000u).U(7).U(n);
    items(b);
    b.U(0).U(1).F(0).F(640).F(0).F(640).U(0).U(32).U(32);
    b.U(uint32_t(objects.size())).F(0).F(640).F(0).F(640);
    for (const VecObjectSpec& o : objects) PutObject(b, o.item, o.depth, o.clipDepth);
    return b;
}

// A shape item of one group with a solid fill and a solid line style.
void PutSolidShape(VectorBlockWriter& b, uint32_t id, uint32_t colour, const std::vector<VecSquare>& squares,
                   uint32_t lineColour = 0xFF00FF00u)
{
    b.U(VECTOR_ITEM_SHAPE).U(id).F(0).F(640).F(0).F(640).U(1);
    b.U(1).U(1).U(uint32_t(squares.size()));
    b.U(VECTOR_FILL_SOLID).U(colour).U(lineColour);
    for (const VecSquare& q : squares) PutSquare(b, q);
}

// Expected pixel of a solid style under white, alpha 1 and a kept colour,
// blended over black.
uint32_t VecSolidOverBlack(uint32_t style)
{
    int32_t c[4];
    for (int k = 0; k < 4; ++k) c[k] = ((int32_t((style >> (8 * k)) & 0xFF) * 255) >> 8) * 256 >> 8;
    return RGBA(uint32_t(c[0] * c[3] / 255), uint32_t(c[1] * c[3] / 255), uint32_t(c[2] * c[3] / 255), 0);
}

void ExpectColourNear(uint32_t got, uint32_t want, const std::string& what)
{
    for (int k = 0; k < 24; k += 8)
        EXPECT_NEAR(int((got >> k) & 0xFF), int((want >> k) & 0xFF), 2) << what << " channel " << k / 8;
}

class VectorDrawTest : public RenderTest {
protected:
    GRTexture* big = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        big = GR_Texture_CreateNative(kTW, kTH, 0, 0x2 | 0x4, 6);
        textures.push_back(big);
        GR_Target_Set(0, big);
        GR_D3D_SetViewPort(0, 0, kTW, kTH);
        SetPixelProjection(kTW, kTH);
        g_Render.draw.cullingDisabled = true;
        Clear();
    }
    void TearDown() override
    {
        sprites.clear();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    void Clear() { GR_Clear(RGBA(0, 0, 0), 1.0f, 3); }
    CSprite* Load(const VectorBlockWriter& b)
    {
        auto* s = new CSprite();
        s->m_name = "spr_vector";
        EXPECT_TRUE(s->LoadVectorData(b.bytes.data(), b.bytes.size(), 0, 0));
        sprites.emplace_back(s);
        return s;
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(big);
        SaveFramePNG((std::string("vector_") + name).c_str(), p, kTW, kTH);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kTW + x] & 0xFFFFFF; }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

// A solid square and its outline through CSprite::Draw at two scales; the
// outline covers the fill where both are drawn.
TEST_F(VectorDrawTest, SolidFillsAndOutlinesScaleAndPlace)
{
    const uint32_t red = 0xFF0000FFu;
    CSprite* s = Load(VecBlock(1, [&](VectorBlockWriter& b) { PutSolidShape(b, 1, red, {{0, 0, 8, 8}, {10, 0, 14, 4, 0, 0}}); },
                               {{0, 1, 0}}));
    struct Case {
        float xs, x, y;
        int insideX, insideY, outsideX, outsideY;
    } cases[] = {{1, 4, 4, 7, 7, 13, 13}, {2, 4, 4, 19, 19, 21, 21}, {-1, 40, 4, 35, 7, 41, 7}};
    const uint32_t fill = VecSolidOverBlack(red), line = VecSolidOverBlack(0xFF00FF00u);
    for (const Case& c : cases) {
        Clear();
        s->Draw(0, c.x, c.y, c.xs, std::fabs(c.xs), 0, 0xFFFFFF, 1);
        const auto p = Frame(("solid_" + std::to_string(int(c.xs))).c_str());
        const std::string what = "xscale " + std::to_string(c.xs);
        ExpectColourNear(At(p, c.insideX, c.insideY), fill, what + " inside");
        EXPECT_EQ(At(p, c.outsideX, c.outsideY), 0u) << what << " outside";
    }
    Clear();
    s->Draw(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    const auto p = Frame("outline");
    ExpectColourNear(At(p, 4 + 12, 4 + 2), line, "the outlined square");
}

// One mask (clip depth 5) at depth 1 over the left half: objects at depths 2
// to 5 are drawn inside it only, 6 and 7 everywhere; two overlapping masks
// let content through where both cover; a mask still active at the end is
// removed. The stencil is zero again after every frame.
TEST_F(VectorDrawTest, ClipMasksLimitContentAndLeaveTheStencilClear)
{
    const uint32_t white = 0xFFFFFFFFu, red = 0xFF0000FFu, blue = 0xFFFF0000u;
    auto items = [&](VectorBlockWriter& b) {
        PutSolidShape(b, 1, white, {{0, 0, 16, 32}});   // 0: left-half mask
        PutSolidShape(b, 2, red, {{0, 0, 32, 8}});      // 1: top bar
        PutSolidShape(b, 3, blue, {{0, 16, 32, 24}});   // 2: lower bar
        PutSolidShape(b, 4, white, {{8, 0, 32, 32}});   // 3: second mask, right of x 8
    };
    struct Case {
        const char* name;
        std::vector<VecObjectSpec> objects;
        // (x, y, drawn) probes in frame pixels, drawn at (8, 8).
        std::vector<std::tuple<int, int, uint32_t>> probes;
    } cases[] = {
        {"one_mask",
         {{0, 1, 5}, {1, 2, 0}, {2, 6, 0}},
         {{4, 4, red}, {24, 4, 0}, {4, 20, blue}, {24, 20, blue}}},
        {"two_masks",
         {{0, 1, 9}, {3, 2, 9}, {1, 3, 0}},
         {{4, 4, 0}, {12, 4, red}, {24, 4, 0}}},
        {"open_at_end", {{0, 1, 9}, {1, 2, 0}}, {{4, 4, red}, {24, 4, 0}}},
    };
    for (const Case& c : cases) {
        CSprite* s = Load(VecBlock(4, items, c.objects));
        Clear();
        s->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
        const auto p = Frame(c.name);
        for (const auto& [x, y, want] : c.probes) {
            const std::string what = std::string(c.name) + " at " + std::to_string(x) + "," + std::to_string(y);
            if (want == 0) EXPECT_EQ(At(p, 8 + x, 8 + y), 0u) << what;
            else ExpectColourNear(At(p, 8 + x, 8 + y), VecSolidOverBlack(want), what);
        }
        const auto ds = ReadDepthStencil(big);
        ASSERT_EQ(ds.size(), size_t(kTW * kTH));
        size_t marked = 0;
        for (uint32_t v : ds) marked += (v >> 24) != 0;
        EXPECT_EQ(marked, 0u) << c.name;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(25), 0u) << c.name;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(24), 15u) << c.name;
    }
}

// A linear gradient black to white across a 32-pixel square (the gradient
// square -16384..16384 over the shape), and a 2 x 2 inline bitmap filling a
// square of 16 with one colour per quadrant.
TEST_F(VectorDrawTest, GradientAndBitmapFills)
{
    auto items = [&](VectorBlockWriter& b) {
        // Item 0: bitmap id 5, kind 6 (32-bit pixels s0 s1 s2 s3 -> s3 << 24 | s0 << 16 | s1 << 8 | s2).
        b.U(VECTOR_ITEM_BITMAP).U(5).U(6).U(2).U(2).U(16).U(0).U(0);
        for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}) {
            const uint8_t px[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
            uint32_t w;
            memcpy(&w, px, 4);
            b.U(w);
        }
        // Item 1: gradient square 0..32; item 2: bitmap square 0..16 (2 texels over 320 units, clipped).
        b.U(VECTOR_ITEM_SHAPE).U(6).F(0).F(640).F(0).F(640).U(1).U(1).U(0).U(1);
        b.U(VECTOR_FILL_GRADIENT).U(0).F(32768.0f / 640).F(0).F(-16384).F(0).F(1).F(0).F(0).F(0).F(1);
        b.U(2).U(0).U(0xFF000000u).U(255).U(0xFFFFFFFFu);
        PutSquare(b, {0, 0, 32, 32});
        b.U(VECTOR_ITEM_SHAPE).U(7).F(0).F(320).F(0).F(320).U(1).U(1).U(0).U(1);
        b.U(VECTOR_FILL_BITMAP).U(1).U(5).F(2.0f / 320).F(0).F(0).F(0).F(2.0f / 320).F(0).F(0).F(0).F(1);
        PutSquare(b, {0, 0, 16, 16});
    };
    CSprite* gradient = Load(VecBlock(3, items, {{1, 1, 0}}));
    gradient->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    auto p = Frame("gradient");
    int previous = -1;
    for (int x = 1; x < 32; x += 5) {
        const int v = int(At(p, x, 10) & 0xFF);
        EXPECT_GT(v, previous) << "brighter to the right at " << x;
        EXPECT_NEAR(v, x * 255 / 32, 16) << x;
        previous = v;
    }
    EXPECT_EQ(At(p, 40, 10), 0u);

    CSprite* bitmap = Load(VecBlock(3, items, {{2, 1, 0}}));
    Clear();
    bitmap->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    p = Frame("bitmap");
    const struct {
        int x, y;
        uint32_t want;
    } quadrants[] = {{1, 1, 0x0000FF}, {14, 1, 0x00FF00}, {1, 14, 0xFF0000}, {14, 14, 0xFFFFFF}};
    for (const auto& q : quadrants) ExpectColourNear(At(p, q.x, q.y), q.want, "quadrant " + std::to_string(q.x) + "," + std::to_string(q.y));
    EXPECT_EQ(At(p, 20, 20), 0u);
}

// The edge strip is as wide on screen whatever the scale: at xscale 4 it is a
// quarter as wide in shape units; with anti-aliasing on each edge adds two
// triangles and the strip covers the pixel beyond the square partly.
TEST_F(VectorDrawTest, AntiAliasingStripsKeepTheirScreenWidth)
{
    float m1[16], m4[16];
    Matrix_Identity(m1);
    Matrix_Identity(m4);
    m1[0] = m1[5] = 0.05f;
    m4[0] = m4[5] = 0.2f;
    const float e1 = Vector_EdgeWidth(m1, 1), e4 = Vector_EdgeWidth(m4, 1);
    EXPECT_NEAR(e1, 20.0f, 0.01f);  // one pixel is 20 shape units at scale 1
    EXPECT_NEAR(e4, e1 / 4, 0.01f);
    EXPECT_NEAR(Vector_EdgeWidth(m1, 0.5f), e1 / 2, 0.01f);

    CSprite* s = Load(VecBlock(1, [&](VectorBlockWriter& b) { PutSolidShape(b, 1, 0xFFFFFFFFu, {{0, 0, 8, 8}}); },
                               {{0, 1, 0}}));
    EXPECT_EQ(Vector_DrawFrame(s, 0, 0, 0, 8, 8, 4, 4, 0, 0xFFFFFF, 1, false, 1), 2);
    Clear();
    EXPECT_EQ(Vector_DrawFrame(s, 0, 0, 0, 8, 8, 4, 4, 0, 0xFFFFFF, 1, true, 1), 2 + 2 * 4);
    const auto p = Frame("aa_xscale4");
    const uint32_t inside = At(p, 20, 20) & 0xFF, beyond = At(p, 8 + 32, 20) & 0xFF;
    EXPECT_GT(inside, 240u);
    EXPECT_GT(beyond, 0u) << "the strip reaches past the edge";
    EXPECT_LT(beyond, inside);
    EXPECT_EQ(At(p, 8 + 34, 20), 0u) << "one pixel wide only";
}

// Tiled draws: only horizontal tiling gives one row of copies at y; both
// axes fill the region; a frame index wraps around the timeline.
TEST_F(VectorDrawTest, TiledCopiesCoverTheRegion)
{
    CSprite* s = Load(VecBlock(1, [&](VectorBlockWriter& b) { PutSolidShape(b, 1, 0xFFFFFFFFu, {{0, 0, 8, 8}}); },
                               {{0, 1, 0}}));
    s->DrawTiled(3, 4, 4, 0.5f, 0.5f, true, false, 0, 0, kTW, kTH, 0xFFFFFF, 1);
    auto p = Frame("tiled_row");
    for (int x = 5; x < kTW; x += 16) {
        EXPECT_NE(At(p, x, 6), 0u) << "copy at " << x;
        EXPECT_EQ(At(p, x, 24), 0u) << "no second row at " << x;
    }
    Clear();
    s->DrawTiled(0, 4, 4, 0.5f, 0.5f, true, true, 0, 0, kTW, kTH, 0xFFFFFF, 1);
    p = Frame("tiled_both");
    for (int y = 5; y < kTH; y += 16)
        for (int x = 5; x < kTW; x += 16) EXPECT_NE(At(p, x, y), 0u) << x << "," << y;
    EXPECT_EQ(At(p, 10, 10), 0u) << "the gap between copies";
}

// A sub-shape beyond the scratch tables is skipped with one line, outline
// and all; the next sub-shape is still drawn.
TEST_F(VectorDrawTest, OversizedSubShapeIsSkipped)
{
    auto items = [&](VectorBlockWriter& b) {
        b.U(VECTOR_ITEM_SHAPE).U(1).F(0).F(640).F(0).F(640).U(1).U(1).U(1).U(2);
        b.U(VECTOR_FILL_SOLID).U(0xFFFFFFFFu).U(0xFFFFFFFFu);
        b.U(0).U(0).U(0).U(65537).U(0).U(1).U(4).U(2).U(0).U(0).U(0).U(0);
        for (uint32_t k = 0; k < 65537; ++k) b.F(float(k % 3) * 100).F(float(k % 2) * 100);
        b.U(0).U(1).U(2);
        PutSquarePoints(b, {0, 0, 8, 8});
        b.U(0).U(1).U(2).U(0).U(2).U(3);
        PutSquare(b, {20, 20, 24, 24});
    };
    CSprite* s = Load(VecBlock(1, items, {{0, 1, 0}}));
    ErrorCapture errors;
    EXPECT_EQ(Vector_DrawFrame(s, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, false, 1), 2);
    const std::string text = errors.Text();
    EXPECT_NE(text.find("SWF subshape has too many verts!!"), std::string::npos);
    EXPECT_EQ(text.find("too many verts", text.find("too many verts") + 1), std::string::npos) << "printed once";
    const auto p = Frame("oversized");
    EXPECT_EQ(At(p, 4, 4), 0u) << "its outline is not drawn";
    EXPECT_NE(At(p, 22, 22), 0u);
}

}  // namespace
