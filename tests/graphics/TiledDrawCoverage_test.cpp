// Tiled draws read back from the target: draw_sprite_tiled_ext (tiled over
// the view), draw_surface_tiled_ext (tiled over the room) and tiled
// background elements cover every pixel of their area, at negative and
// fractional scales, offsets on either side of the area and past a tile, and
// views that do not start at the room's origin; every pixel shows the texel
// of the tile lattice laid from the drawn position.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "LayerDrawTest.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_Surface.h"

using namespace drawtest;

namespace {

constexpr int32_t kTileW = 8, kTileH = 4;
constexpr uint32_t kTileBackground = RGBA(0, 0, 0);

// Every texel of the tile its own colour.
constexpr uint32_t TileTexel(int32_t u, int32_t v) { return RGBA(20 + 25 * u, 20 + 50 * v, 77); }

struct TiledCase {
    float x, y, xs, ys;     // as passed to the draw
    float viewX, viewY;     // the view's room position (32 x 32, one pixel per room unit)
};

std::string TiledCaseName(const TiledCase& c)
{
    std::ostringstream s;
    s << "at (" << c.x << ", " << c.y << ") scale (" << c.xs << ", " << c.ys << ") view (" << c.viewX << ", "
      << c.viewY << ")";
    return s.str();
}

class TiledDrawCoverageTest : public LayerDrawTest {
protected:
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // Point-sampled, so each pixel shows one texel.
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
        Draw_SetAlpha(1);
    }
    void TearDown() override
    {
        Surface_PopAll();
        Surface_FreeAll();
        LayerDrawTest::TearDown();
    }
    static int32_t TileSprite(int32_t xOrigin, int32_t yOrigin)
    {
        SpriteBitmap image(kTileW, kTileH);
        for (int32_t v = 0; v < kTileH; ++v)
            for (int32_t u = 0; u < kTileW; ++u) image.pixels[size_t(v) * kTileW + u] = TileTexel(u, v);
        std::vector<SpriteBitmap> frames;
        frames.push_back(image);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), xOrigin, yOrigin);
        return Sprite_Add(s);
    }
    // The tile sprite drawn into a new surface of its size.
    int32_t TileSurface()
    {
        const int32_t sprite = TileSprite(0, 0);
        const double id = CallBuiltin("surface_create", {testval::Num(kTileW), testval::Num(kTileH)}).val;
        EXPECT_EQ(CallBuiltin("surface_set_target", {testval::Num(id)}).val, 1);
        CallBuiltin("draw_clear_alpha", {testval::Num(0), testval::Num(1)});
        CallBuiltin("draw_sprite", {testval::Num(sprite), testval::Num(0), testval::Num(0), testval::Num(0)});
        EXPECT_EQ(CallBuiltin("surface_reset_target", {}).val, 1);
        // Back onto the target the frames are read from.
        GR_Batch_EndFrame();
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, W, H);
        return static_cast<int32_t>(id);
    }
    // Checks the pixels whose centres lie in the room rectangle [left, right)
    // x [top, bottom): each is drawn, and shows texel (u, v) of the lattice
    // anchored at (ax, ay), where the tile's texel u lies at ax + u * xs
    // (mirrored to the left for a negative scale). Pixels whose centre is a
    // hair from a texel edge only have to be drawn. Returns a description of
    // the first faults, empty when none.
    static std::string Check(const std::vector<uint32_t>& p, const TiledCase& c, float ax, float ay, float left,
                             float top, float right, float bottom)
    {
        std::ostringstream out;
        int32_t gaps = 0, wrong = 0;
        for (int32_t j = 0; j < H; ++j)
            for (int32_t i = 0; i < W; ++i) {
                const double X = c.viewX + i + 0.5, Y = c.viewY + j + 0.5;
                if (X < left || X >= right || Y < top || Y >= bottom) continue;
                const uint32_t got = At(p, i, j);
                if (got == kTileBackground) {
                    if (gaps++ < 4) out << " gap at pixel (" << i << ", " << j << ");";
                    continue;
                }
                const double tu = (X - ax) / c.xs, tv = (Y - ay) / c.ys;
                const double eu = std::fabs(tu - std::round(tu)), ev = std::fabs(tv - std::round(tv));
                if (eu < 0.02 || ev < 0.02) continue;
                const int32_t u = int32_t(std::floor(tu)) % kTileW, v = int32_t(std::floor(tv)) % kTileH;
                const uint32_t want = TileTexel(u < 0 ? u + kTileW : u, v < 0 ? v + kTileH : v);
                if (got != want && wrong++ < 4)
                    out << " pixel (" << i << ", " << j << ") is 0x" << std::hex << got << " not 0x" << want
                        << std::dec << ";";
            }
        if (gaps > 0 || wrong > 0) out << " [" << gaps << " gaps, " << wrong << " wrong]";
        return out.str();
    }
};

// Offsets on both sides of the area and past a whole tile, mirrored and
// plain scales on each axis, fractional scales, and views away from 0.
const TiledCase kTiledCases[] = {
    {-3, 0, -1, 1, 0, 0},
    {0, -3, 1, -1, 0, 0},
    {-3, -3, -1, -1, 0, 0},
    {5, 6, -1, -1, 0, 0},
    {21, -9, -1, -1, 0, 0},
    {-19, 13, -2, 1, 0, 0},
    {-11.3f, 7.1f, -0.75f, -1.25f, 100, 37},
    {40.2f, -9.6f, -1.5f, 0.5f, -50, -20},
    {131.4f, 90.2f, -0.6f, -1.7f, 100, 37},
    {-3.3f, 2.7f, 1.5f, 1.25f, 100, 37},
    {3, 3, 1, 1, 0, 0},
    {-4.64f, -2.3f, 0.58125f, 0.9f, 0, 0},
};

// draw_sprite_tiled_ext covers the whole view, with and without an origin
// (the origin moves the lattice by origin x scale, as in a single draw).
TEST_F(TiledDrawCoverageTest, Check23Tile_SpriteTilesCoverTheView)
{
    struct Origin {
        int32_t x, y;
    };
    for (const Origin o : {Origin{0, 0}, Origin{3, 1}}) {
        const int32_t sprite = TileSprite(o.x, o.y);
        for (const TiledCase& c : kTiledCases) {
            SCOPED_TRACE(TiledCaseName(c) + " origin (" + std::to_string(o.x) + ", " + std::to_string(o.y) + ")");
            ClearTo(kTileBackground);
            View(c.viewX, c.viewY);
            CallBuiltin("draw_sprite_tiled_ext", {testval::Num(sprite), testval::Num(0), testval::Num(c.x),
                                                  testval::Num(c.y), testval::Num(c.xs), testval::Num(c.ys),
                                                  testval::Num(0xFFFFFF), testval::Num(1)});
            const auto p = Read(target);
            const std::string faults = Check(p, c, c.x - o.x * c.xs, c.y - o.y * c.ys, c.viewX, c.viewY,
                                             c.viewX + W, c.viewY + H);
            EXPECT_EQ(faults, "");
        }
    }
}

// draw_surface_tiled_ext covers the room, a 24 x 24 one seen whole and a
// large one seen through views away from its origin.
TEST_F(TiledDrawCoverageTest, Check23Tile_SurfaceTilesCoverTheRoom)
{
    const int32_t surface = TileSurface();
    struct Room {
        int32_t w, h;
    };
    for (const Room r : {Room{24, 24}, Room{400, 300}}) {
        room->m_width = r.w;
        room->m_height = r.h;
        for (TiledCase c : kTiledCases) {
            if (r.w < W) c.viewX = c.viewY = 0;  // the small room is seen whole
            SCOPED_TRACE(TiledCaseName(c) + " room " + std::to_string(r.w));
            ClearTo(kTileBackground);
            View(c.viewX, c.viewY);
            CallBuiltin("draw_surface_tiled_ext", {testval::Num(surface), testval::Num(c.x), testval::Num(c.y),
                                                   testval::Num(c.xs), testval::Num(c.ys), testval::Num(0xFFFFFF),
                                                   testval::Num(1)});
            const auto p = Read(target);
            EXPECT_EQ(Check(p, c, c.x, c.y, 0, 0, float(r.w), float(r.h)), "");
        }
    }
    // The first draw seen to fail, pixel by pixel: the last three columns are drawn.
    room->m_width = room->m_height = 24;
    ClearTo(kTileBackground);
    View(0, 0);
    CallBuiltin("draw_surface_tiled_ext", {testval::Num(surface), testval::Num(-3), testval::Num(-3), testval::Num(-1),
                                           testval::Num(0.5), testval::Num(0xFFFFFF), testval::Num(1)});
    const auto p = Frame("tiled_surface_mirrored");
    for (int32_t j = 0; j < 24; ++j)
        for (int32_t i = 21; i < 24; ++i) EXPECT_NE(At(p, i, j), kTileBackground) << i << ", " << j;
}

// A tiled background element with negative scales covers the view at the
// layer's offset.
TEST_F(TiledDrawCoverageTest, Check23Tile_MirroredBackgroundCoversTheView)
{
    const int32_t sprite = TileSprite(2, 1);  // a background ignores the origin
    CLayer* layer = Layer_Create(room, 0, "Back");
    const double id = CallBuiltin("layer_background_create", {testval::Num(layer->m_id), testval::Num(sprite)}).val;
    CallBuiltin("layer_background_htiled", {testval::Num(id), testval::Num(1)});
    CallBuiltin("layer_background_vtiled", {testval::Num(id), testval::Num(1)});
    for (const TiledCase& c : kTiledCases) {
        SCOPED_TRACE(TiledCaseName(c));
        CallBuiltin("layer_background_xscale", {testval::Num(id), testval::Num(c.xs)});
        CallBuiltin("layer_background_yscale", {testval::Num(id), testval::Num(c.ys)});
        CallBuiltin("layer_x", {testval::Num(layer->m_id), testval::Num(c.x)});
        CallBuiltin("layer_y", {testval::Num(layer->m_id), testval::Num(c.y)});
        ClearTo(kTileBackground);
        Room_DrawLayers(View(c.viewX, c.viewY));
        const auto p = Read(target);
        EXPECT_EQ(Check(p, c, c.x, c.y, c.viewX, c.viewY, c.viewX + W, c.viewY + H), "");
    }
}

}  // namespace
