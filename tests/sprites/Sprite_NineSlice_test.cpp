// Nine-slice drawing read back under the offscreen driver. The 48 x 48 test
// frame codes its own coordinates into each pixel (red = 5x, green = 5y,
// blue 200), so a drawn pixel tells which frame pixel it shows. Frames are
// also written as PNG files under sprite_pixels/ to look at.
#include <cmath>
#include <filesystem>

#include "../graphics/GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr int kFrame = 48, kBorder = 16;

class NineSliceDrawTest : public RenderTest {
protected:
    static constexpr int TW = 128, TH = 64;
    GRTexture* big = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        big = GR_Texture_CreateNative(TW, TH, 0, 0x2 | 0x4, 6);
        textures.push_back(big);
        GR_Target_Set(0, big);
        GR_D3D_SetViewPort(0, 0, TW, TH);
        SetPixelProjection(TW, TH);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // The coded 48 x 48 frame with all borders 16, enabled.
    CSprite* Make(int32_t xo = 0, int32_t yo = 0)
    {
        SpriteBitmap b(kFrame, kFrame);
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) b.At(x, y) = RGBA(uint32_t(5 * x), uint32_t(5 * y), 200);
        std::vector<SpriteBitmap> frames;
        frames.push_back(std::move(b));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), xo, yo);
        Sprite_Add(s);
        auto nine = std::make_shared<CNineSliceData>();
        nine->left = nine->top = nine->right = nine->bottom = kBorder;
        nine->enabled = true;
        s->SetNineSlice(nine);
        return s;
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(big);
        std::filesystem::create_directories("sprite_pixels");
        PNG_WriteFile((std::string("sprite_pixels/nineslice_") + name + ".png").c_str(),
                      reinterpret_cast<const uint8_t*>(p.data()), TW, TH);
        return p;
    }
    void Clear() { GR_Clear(RGBA(0, 0, 0), 1.0f, 3); }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * TW + x]; }
};

// The frame pixel a drawn pixel shows, or (-1, -1) where nothing was drawn.
struct Shown {
    int x, y;
};
Shown ShownAt(uint32_t pixel)
{
    if (((pixel >> 16) & 0xFF) != 200) return {-1, -1};
    return {int(std::lround((pixel & 0xFF) / 5.0)), int(std::lround(((pixel >> 8) & 0xFF) / 5.0))};
}

struct Probe {
    int x, y;     // drawn pixel relative to the drawn rectangle
    Shown frame;  // frame pixel expected there ({-1, -1}: nothing drawn)
};

void ExpectProbes(const std::vector<uint32_t>& p, int tw, int ox, int oy, std::initializer_list<Probe> probes,
                  const char* what)
{
    for (const Probe& q : probes) {
        const Shown got = ShownAt(p[size_t(oy + q.y) * tw + (ox + q.x)]);
        // Stretched regions may blend neighbours: one frame pixel of slack.
        EXPECT_NEAR(got.x, q.frame.x, 1) << what << " at " << q.x << "," << q.y;
        EXPECT_NEAR(got.y, q.frame.y, 1) << what << " at " << q.x << "," << q.y;
    }
}

// Corners keep their size; borders larger than the drawn size cut the far
// border short or away; a centre row squeezed to nothing is not drawn.
TEST_F(NineSliceDrawTest, StretchedSizesKeepTheCorners)
{
    CSprite* s = Make();
    constexpr Shown none{-1, -1};
    Clear();
    s->Draw(0, 8, 8, 96.0f / kFrame, 32.0f / kFrame, 0, 0xFFFFFF, 1);
    auto p = Frame("96x32");
    // Top and bottom borders 16 high each, centre column 64 wide (4 drawn pixels a frame pixel).
    ExpectProbes(p, TW, 8, 8,
                 {{5, 5, {5, 5}}, {90, 5, {42, 5}}, {15, 15, {15, 15}}, {5, 20, {5, 36}}, {95, 31, {47, 47}},
                  {18, 5, {16, 5}}, {57, 5, {26, 5}}, {79, 20, {31, 36}}, {96, 5, none}, {5, 32, none}},
                 "96x32");

    Clear();
    s->Draw(0, 8, 8, 10.0f / kFrame, 1, 0, 0xFFFFFF, 1);
    p = Frame("10x48");
    // Only the first 10 frame columns, unscaled.
    ExpectProbes(p, TW, 8, 8, {{0, 0, {0, 0}}, {9, 5, {9, 5}}, {9, 40, {9, 40}}, {5, 24, {5, 24}}, {10, 5, none}},
                 "10x48");

    Clear();
    s->Draw(0, 8, 8, 24.0f / kFrame, 1, 0, 0xFFFFFF, 1);
    p = Frame("24x48");
    // Left 16 wide, then the first 8 pixels of the right border.
    ExpectProbes(p, TW, 8, 8,
                 {{15, 5, {15, 5}}, {16, 5, {32, 5}}, {23, 5, {39, 5}}, {20, 24, {36, 24}}, {24, 5, none}}, "24x48");
}

// The top edge in repeat mode over a 72-wide draw: three tiles of its 16
// source columns across the 40-pixel region, the third cut to 8; in mirror
// mode the second tile is flipped.
TEST_F(NineSliceDrawTest, RepeatAndMirrorTiles)
{
    CSprite* s = Make();
    CNineSliceData& nine = *s->m_nineSlice;
    struct Case {
        int32_t mode;
        const char* name;
        int secondTileAt0;  // frame column shown at the second tile's first pixel
        int secondTileStep;
    };
    for (const Case c : {Case{NINESLICE_REPEAT, "repeat", 16, 1}, Case{NINESLICE_MIRROR, "mirror", 31, -1}}) {
        nine.tileModes[1] = c.mode;
        nine.geometryDirty = true;
        Clear();
        s->Draw(0, 4, 4, 72.0f / kFrame, 1, 0, 0xFFFFFF, 1);
        const auto p = Frame(c.name);
        for (int x = 0; x < 72; ++x) {
            int expected;
            if (x < 16) expected = x;
            else if (x < 32) expected = 16 + (x - 16);
            else if (x < 48) expected = c.secondTileAt0 + c.secondTileStep * (x - 32);
            else if (x < 56) expected = 16 + (x - 48);
            else expected = 32 + (x - 56);
            EXPECT_EQ(ShownAt(At(p, 4 + x, 4 + 3)).x, expected) << c.name << " x " << x;
            EXPECT_EQ(ShownAt(At(p, 4 + x, 4 + 3)).y, 3) << c.name << " x " << x;
        }
        // The centre row below stays stretched: 16 source columns over 40.
        EXPECT_NEAR(ShownAt(At(p, 4 + 50, 4 + 24)).x, 16 + (50 - 16) * 16 / 40, 1) << c.name;
        // Corners 4, stretched edges 3, centre 1, top tiles 3: 11 quads.
        EXPECT_EQ(nine.cache.Count(), 11 * 6) << c.name;
    }
}

// A frame whose page entry starts 4 pixels in: the left column is 4 pixels
// narrower on both paths and its first drawn pixel shows frame column 4.
TEST_F(NineSliceDrawTest, TrimmedEntryClampedToItsTarget)
{
    CSprite* s = Make();
    TPageEntry& e = s->m_ownedEntries[0];
    e.sourceX = e.targetX = 4;
    e.sourceWidth = e.targetWidth = kFrame - 4;
    for (const int32_t centreMode : {NINESLICE_STRETCH, NINESLICE_REPEAT}) {
        s->m_nineSlice->tileModes[4] = centreMode;
        s->m_nineSlice->geometryDirty = true;
        Clear();
        s->Draw(0, 8, 8, 2, 1, 0, 0xFFFFFF, 1);
        const auto p = Frame(centreMode == 0 ? "trimmed_stretch" : "trimmed_tiled");
        ExpectProbes(p, TW, 8, 8,
                     {{3, 5, {-1, -1}}, {4, 5, {4, 5}}, {15, 40, {15, 40}}, {95, 5, {47, 5}}, {90, 24, {42, 24}}},
                     centreMode == 0 ? "stretch" : "tiled");
    }
}

// Signed area of triangle k of the cache.
float CachedArea(const NineSliceCache& c, int32_t k)
{
    const float* p = &c.positions[size_t(k) * 6];
    return (p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1]);
}

// Negative scales mirror the drawing around the origin; the triangles keep
// their winding whichever axes are mirrored.
TEST_F(NineSliceDrawTest, MirroredScalesKeepTheWinding)
{
    CSprite* s = Make(8, 0);
    Clear();
    s->Draw(0, 70, 4, -1, 1, 0, 0xFFFFFF, 1);
    const auto p = Frame("xscale_minus_1");
    // Origin 8 mirrored: the frame spans 30..77, frame column k at 77 - k.
    for (int k : {0, 10, 20, 40, 47}) EXPECT_EQ(ShownAt(At(p, 77 - k, 10)).x, k) << k;
    EXPECT_EQ(ShownAt(At(p, 78, 10)).x, -1);
    EXPECT_EQ(ShownAt(At(p, 29, 10)).x, -1);

    CNineSliceData& nine = *s->m_nineSlice;
    nine.tileModes[4] = NINESLICE_REPEAT;
    for (const auto& [xs, ys] : {std::pair{1.5f, 1.0f}, {-1.5f, 1.0f}, {1.5f, -1.0f}, {-1.5f, -1.0f}}) {
        nine.BuildGeometry(kFrame * xs, kFrame * ys, 0, s);
        ASSERT_GT(nine.cache.Count(), 0);
        for (int32_t k = 0; k < nine.cache.Count() / 3; ++k)
            EXPECT_GT(CachedArea(nine.cache, k), 0) << xs << "," << ys << " triangle " << k;
        EXPECT_FLOAT_EQ(nine.cache.xOrigin, 8 * xs);
    }
}

// The tiled geometry is built once per frame, size and sprite and again
// after a setting changed.
TEST_F(NineSliceDrawTest, CacheKeptOrRebuilt)
{
    CSprite* s = Make();
    CNineSliceData& nine = *s->m_nineSlice;
    nine.tileModes[0] = NINESLICE_MIRROR;
    s->Draw(0, 0, 0, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_FALSE(nine.geometryDirty);
    EXPECT_EQ(nine.cache.width, 96);
    ASSERT_GT(nine.cache.Count(), 0);
    const float marked = 1234.0f;
    nine.cache.uvs[0] = marked;  // stays only while the cache is reused
    s->Draw(0, 10, 10, 2, 1, 45, 0xFFFFFF, 1);
    EXPECT_EQ(nine.cache.uvs[0], marked);
    s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);  // another size
    EXPECT_NE(nine.cache.uvs[0], marked);
    EXPECT_EQ(nine.cache.width, 48);
    nine.cache.uvs[0] = marked;
    nine.tileModes[0] = NINESLICE_REPEAT;  // as the script setter does
    nine.geometryDirty = true;
    s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(nine.cache.uvs[0], marked);
}

// Borders filling the whole frame leave no centre: the corners are drawn at
// the rectangle's corners and nothing between them.
TEST_F(NineSliceDrawTest, BordersFillingTheFrameDrawTheCorners)
{
    CSprite* s = Make();
    s->m_nineSlice->left = s->m_nineSlice->right = 24;
    for (const int32_t topMode : {NINESLICE_STRETCH, NINESLICE_REPEAT}) {
        s->m_nineSlice->tileModes[1] = topMode;
        s->m_nineSlice->geometryDirty = true;
        Clear();
        s->Draw(0, 8, 8, 2, 1, 0, 0xFFFFFF, 1);
        const auto p = Frame(topMode == 0 ? "full_borders_stretch" : "full_borders_tiled");
        ExpectProbes(p, TW, 8, 8, {{23, 5, {23, 5}}, {24, 5, {-1, -1}}, {71, 5, {-1, -1}}, {72, 5, {24, 5}},
                                   {95, 40, {47, 40}}},
                     topMode == 0 ? "stretch" : "tiled");
    }
}

// Turned by 90 degrees about its origin, the stretch path and the tiled path
// (repeat at the frame's own size draws the same pixels) put every frame
// pixel in the same place: frame (fx, fy) at (x + fy - yo, y - 1 - (fx - xo)).
TEST_F(NineSliceDrawTest, TurnedDrawsPlaceEveryPixelOnBothPaths)
{
    CSprite* s = Make(24, 24);
    CNineSliceData& nine = *s->m_nineSlice;
    for (const int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT}) {
        for (int32_t& m : nine.tileModes) m = mode;
        nine.geometryDirty = true;
        Clear();
        s->Draw(0, 64, 32, 1, 1, 90, 0xFFFFFF, 1);
        const auto p = Frame(mode == NINESLICE_STRETCH ? "turned_stretch" : "turned_tiled");
        int wrong = 0;
        for (int fy = 0; fy < kFrame; ++fy)
            for (int fx = 0; fx < kFrame; ++fx) {
                const Shown got = ShownAt(At(p, 64 + fy - 24, 32 - 1 - (fx - 24)));
                if (got.x != fx || got.y != fy) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << (mode == NINESLICE_STRETCH ? "stretch" : "tiled");
    }
}

// Drawn at 96 x 48: a hidden centre leaves its 64 x 16 region empty; a
// single centre shows its 16 x 16 source once at the region's top-left,
// unscaled, and nothing in the rest of the region.
TEST_F(NineSliceDrawTest, HiddenAndSingleCentre)
{
    CSprite* s = Make();
    CNineSliceData& nine = *s->m_nineSlice;
    nine.tileModes[4] = NINESLICE_HIDE;
    Clear();
    s->Draw(0, 8, 8, 2, 1, 0, 0xFFFFFF, 1);
    auto p = Frame("hidden_centre");
    ExpectProbes(p, TW, 8, 8,
                 {{5, 5, {5, 5}}, {16, 16, {-1, -1}}, {50, 24, {-1, -1}}, {79, 31, {-1, -1}}, {85, 24, {37, 24}},
                  {50, 5, {24, 5}}, {50, 40, {24, 40}}},
                 "hide");
    nine.tileModes[4] = NINESLICE_SINGLE;
    nine.geometryDirty = true;
    Clear();
    s->Draw(0, 8, 8, 2, 1, 0, 0xFFFFFF, 1);
    p = Frame("single_centre");
    ExpectProbes(p, TW, 8, 8,
                 {{16, 16, {16, 16}}, {31, 31, {31, 31}}, {20, 25, {20, 25}}, {32, 20, {-1, -1}}, {79, 31, {-1, -1}},
                  {85, 24, {37, 24}}},
                 "single");
}

// A repeated centre of 2 x 2 source pixels drawn about 4000 pixels square
// would need nearly four million tiles; the cache keeps at most 2^20 of them
// for the region, with a console line, and the tiles kept are drawn.
TEST_F(NineSliceDrawTest, RepeatedRegionTilesAreBounded)
{
    CSprite* s = Make();
    CNineSliceData& nine = *s->m_nineSlice;
    nine.left = nine.top = nine.right = nine.bottom = 23;
    nine.tileModes[4] = NINESLICE_REPEAT;
    ErrorCapture errors;
    Clear();
    s->Draw(0, 8, 8, 4000.0f / kFrame, 4000.0f / kFrame, 0, 0xFFFFFF, 1);
    const int32_t tiles = nine.cache.Count() / 6 - 8;  // beside the eight stretched regions
    EXPECT_LE(tiles, 1 << 20);
    EXPECT_GT(tiles, 1 << 19);
    EXPECT_NE(errors.Text().find("nineslice region of 1977 x 1977 tiles cut to 1048576 tiles\n"), std::string::npos);
    const auto p = Frame("bounded_tiles");
    ExpectProbes(p, TW, 8, 8, {{5, 5, {5, 5}}, {23, 23, {23, 23}}, {24, 25, {24, 23}}, {25, 26, {23, 24}}}, "tiles");
}

}  // namespace
