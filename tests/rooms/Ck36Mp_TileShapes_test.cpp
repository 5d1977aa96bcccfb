// A room's tilemap of partly solid tiles against instances of a precise
// disc turned and scaled, run by the runner: placing an instance meets the
// map exactly where one of its solid pixels lies on a solid pixel of a
// tile, as the point queries of both tell pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Instance.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::MapRef;
using tilepack::Real;

constexpr int32_t kCk36MpTile = 8, kCk36MpSetW = 32, kCk36MpSetH = 8;
constexpr uint32_t kCk36MpMirror = 1u << 28, kCk36MpFlip = 1u << 29, kCk36MpTurn = 1u << 30;

// Tile image 1: its top row, its left column and pixel (5, 3), so each
// turn and mirror of it differs; 2: the triangle x + y < 8; 3: solid.
inline bool Ck36MpTilePixel(int32_t image, int32_t x, int32_t y)
{
    switch (image) {
    case 1: return y == 0 || x == 0 || (x == 5 && y == 3);
    case 2: return x + y < 8;
    case 3: return true;
    default: return false;
    }
}

// The disc: 16 x 16, origin at its centre, solid within 6 pixels of it.
inline bool Ck36MpDiscPixel(int32_t x, int32_t y)
{
    const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
    return dx * dx + dy * dy <= 36;
}

struct Ck36MpTileShapes : RunnerRoomGameTest {
    Ck36MpTileShapes()
    {
        projectName = "MpTileShapes";
        PackObjectType disc;
        disc.name = "obj_disc";
        disc.sprite = 1;
        objects = {disc};
    }
    void AdjustGame(PackGame& g) override
    {
        const int32_t pageW = kCk36MpSetW + 16, pageH = 16;
        std::vector<uint32_t> px(size_t(pageW) * pageH, 0);
        std::vector<uint8_t> tileMask(Pack_MaskSize(kCk36MpSetW, kCk36MpSetH), 0);
        for (int32_t y = 0; y < kCk36MpSetH; ++y)
            for (int32_t x = 0; x < kCk36MpSetW; ++x)
                if (Ck36MpTilePixel(x / kCk36MpTile, x % kCk36MpTile, y)) {
                    tileMask[size_t(y) * (kCk36MpSetW / 8) + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
                    px[size_t(y) * pageW + x] = tilepack::kGreen;
                }
        std::vector<uint8_t> discMask(Pack_MaskSize(16, 16), 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                if (Ck36MpDiscPixel(x, y)) {
                    discMask[size_t(y) * 2 + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
                    px[size_t(y) * pageW + kCk36MpSetW + x] = tilepack::kRed;
                }
        tilepack::AddPage(g, pageW, pageH, tilepack::Bytes(px));
        g.texturePageEntries = {tilepack::Entry(0, kCk36MpSetW, kCk36MpSetH), tilepack::Entry(kCk36MpSetW, 16, 16)};
        PackSprite disc;
        disc.name = "spr_disc";
        disc.width = disc.height = 16;
        disc.bboxLeft = disc.bboxTop = 2;
        disc.bboxRight = disc.bboxBottom = 13;
        disc.bboxMode = 2;
        disc.collisionKind = 1;
        disc.originX = disc.originY = 8;
        disc.frames.push_back(1);
        disc.masks.push_back(discMask);
        g.sprites = {tilepack::TileImage(kCk36MpSetW, kCk36MpSetH, 1, tileMask), disc};
        g.backgrounds = {tilepack::TileSet(kCk36MpTile, 4, 4, {0, 1, 2, 3})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        // 6 x 4 cells: every word of tile 1 turned each way, tiles 2 and 3,
        // and empty cells between.
        const uint32_t M = kCk36MpMirror, F = kCk36MpFlip, T = kCk36MpTurn;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(6, 4, {1,     1 | M,     0,
                                                                           1 | F, 1 | M | F, 2,  //
                                                                           0,     1 | T,     1 | T | M,
                                                                           0,     3,         1 | T | F,  //
                                                                           2 | M, 0,         1 | T | M | F,
                                                                           2 | T, 0,         0,  //
                                                                           3,     2 | F,     0,
                                                                           1,     0,         2 | M | F})};
    }
};

}  // namespace

// 600 places, angles and scales of the disc over the map, on a layer moved
// by whole pixels and by fractions: place_meeting against the map is 1
// exactly when some room pixel is solid both in the disc and in the map, as
// position_meeting of each tells at the pixel.
TEST_F(Ck36MpTileShapes, PlacedDiscMeetsTheMapWhereTheirPixelsMeet)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const double id = Real("instance_create_layer", {Num(100), Num(100), Str("Field"), Num(0)});
    CInstance* self = Instance_FindById(int32_t(id));
    ASSERT_NE(self, nullptr);
    std::mt19937 rng(3613);
    auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int hits = 0;
    for (int round = 0; round < 600; ++round) {
        // Fractions above one half: the map's first pixel then holds its
        // edge, not its centre, and a point there lies off the map as its
        // pixel lies off it for the placement.
        const double lx = round < 200 ? 0 : (round < 400 ? 3 : 2.75), ly = round < 200 ? 0 : (round < 400 ? -2 : 0.625);
        Real("layer_x", {Str("Tiles"), Num(lx)});
        Real("layer_y", {Str("Tiles"), Num(ly)});
        const float x = std::round(uniform(-10, 60)), y = std::round(uniform(-10, 44));
        const float angle = round % 3 == 0 ? 0.0f : static_cast<float>(std::round(uniform(0, 360)));
        // Scales that keep an unturned box on whole pixels: a box edge within
        // a pixel makes that pixel's point (its corner) fall outside the box
        // while the placement samples its centre.
        static const float kScales[] = {1, -1, 0.5f, 1.5f, 2, -0.5f};
        const float xs = kScales[round % 6], ys = kScales[(round / 6) % 6];
        self->SetImageAngle(angle);
        self->SetImageXScale(xs);
        self->SetImageYScale(ys);
        self->SetPosition(x, y);
        bool expect = false;
        for (int32_t py = int32_t(y) - 16; py <= int32_t(y) + 16 && !expect; ++py)
            for (int32_t pxl = int32_t(x) - 16; pxl <= int32_t(x) + 16 && !expect; ++pxl)
                expect = Real("position_meeting", {Num(pxl), Num(py), Num(id)}) == 1.0 &&
                         Real("position_meeting", {Num(pxl), Num(py), MapRef(map)}) == 1.0;
        SCOPED_TRACE(testing::Message() << "round " << round << " at " << x << "," << y << " angle " << angle
                                        << " scale " << xs << "," << self->m_imageYScale << " layer " << lx << ","
                                        << ly);
        EXPECT_EQ(Real("place_meeting", {Num(x), Num(y), MapRef(map)}, self), expect ? 1.0 : 0.0);
        EXPECT_EQ(self->m_x, x);
        hits += expect;
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 500);
}

// Random rectangles and lines of whole corners over the map, the layer
// moved by whole pixels and fractions: a precise query meets the map when a
// pixel it covers is solid (position_meeting of the map), a plain one when
// a pixel it covers lies in a cell with a tile.
TEST_F(Ck36MpTileShapes, ShapesMeetTheMapWhereItsPixelsOrTilesAre)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    std::mt19937 rng(3614);
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int round = 0; round < 900; ++round) {
        // Whole offsets, then fractions above one half (a pixel then lies
        // on the map when its corner, the point of the same numbers, does).
        const double lx = round < 300 ? 0 : (round < 600 ? 5 : 5.75), ly = round < 300 ? 0 : (round < 600 ? -3 : -2.25);
        Real("layer_x", {Str("Tiles"), Num(lx)});
        Real("layer_y", {Str("Tiles"), Num(ly)});
        const auto solid = [&](int32_t px, int32_t py) {
            return Real("position_meeting", {Num(px), Num(py), MapRef(map)}) == 1.0;
        };
        const auto tiled = [&](int32_t px, int32_t py) {
            const int32_t i = static_cast<int32_t>(std::floor((px - lx) / kCk36MpTile));
            const int32_t j = static_cast<int32_t>(std::floor((py - ly) / kCk36MpTile));
            if (i < 0 || j < 0 || i >= 6 || j >= 4) return false;
            return (static_cast<uint32_t>(Real("tilemap_get", {Num(map), Num(i), Num(j)})) & 0x7FFFF) != 0;
        };
        const int32_t x1 = pick(-12, 60), y1 = pick(-12, 44), x2 = x1 + pick(-9, 9), y2 = y1 + pick(-9, 9);
        SCOPED_TRACE(testing::Message() << "round " << round << " " << x1 << "," << y1 << " " << x2 << "," << y2
                                        << " layer " << lx << "," << ly);
        bool anySolid = false, anyTiled = false;
        for (int32_t py = std::min(y1, y2); py <= std::max(y1, y2); ++py)
            for (int32_t px = std::min(x1, x2); px <= std::max(x1, x2); ++px) {
                anySolid = anySolid || solid(px, py);
                anyTiled = anyTiled || tiled(px, py);
            }
        const auto rect = [&](bool prec) {
            return Real("collision_rectangle", {Num(x1), Num(y1), Num(x2), Num(y2), MapRef(map), Num(prec), Num(0)});
        };
        EXPECT_EQ(rect(true), anySolid ? map : -4.0) << "precise rectangle";
        EXPECT_EQ(rect(false), anyTiled ? map : -4.0) << "rectangle";

        // The line, sampled finely, meets the pixels its points lie in; a line
        // samples the tile's own pixels, which are those pixels on a map at
        // a whole place.
        if (lx != std::floor(lx) || ly != std::floor(ly)) continue;
        bool lineSolid = false;
        const int samples = 64 * (std::abs(x2 - x1) + std::abs(y2 - y1) + 1);
        for (int k = 0; k <= samples && !lineSolid; ++k) {
            const double t = double(k) / samples;
            const double px = x1 + (x2 - x1) * t, py = y1 + (y2 - y1) * t;
            lineSolid = solid(static_cast<int32_t>(std::floor(px)), static_cast<int32_t>(std::floor(py)));
        }
        EXPECT_EQ(Real("collision_line", {Num(x1), Num(y1), Num(x2), Num(y2), MapRef(map), Num(1), Num(0)}),
                  lineSolid ? map : -4.0)
            << "precise line";
    }
}

// A row of solid tiles is solid for a point anywhere along it: a point is
// taken at its nearest pixel, and where that pixel is the first of the next
// tile (the far half of a tile's last pixel, or any point near a seam of a
// map at a fractional place) it is that tile's pixel. The point tests read
// it past the end of the tile the point lay in and missed, so a point on a
// solid floor fell through every seam.
TEST_F(Ck36MpTileShapes, APointAlongASolidRowMeetsItAtEverySeam)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(Real("tilemap_set", {MapRef(map), Num(3), Num(i), Num(3)}), 1.0);
    const double id = Real("instance_create_layer", {Num(100), Num(100), Str("Field"), Num(0)});
    CInstance* self = Instance_FindById(int32_t(id));
    ASSERT_NE(self, nullptr);
    const struct {
        double mapX, layerX;
    } places[] = {{0, 0}, {0.25, 0}, {0, 0.5}, {0.75, 0}, {-0.5, 0.25}};
    for (const auto& p : places) {
        Real("tilemap_x", {MapRef(map), Num(p.mapX)});
        Real("layer_x", {Str("Tiles"), Num(p.layerX)});
        const double left = p.mapX + p.layerX;
        // From the map's left edge to half a pixel short of its right one
        // (beyond, the nearest pixel lies past the map).
        for (double x = std::ceil(left * 10) / 10; x < left + 6 * kCk36MpTile - 0.5; x += 0.1) {
            SCOPED_TRACE(testing::Message() << "map at " << left << ", point " << x);
            ASSERT_EQ(Real("position_meeting", {Num(x), Num(27), MapRef(map)}), 1.0);
            ASSERT_EQ(Real("collision_point", {Num(x), Num(24.2), MapRef(map), Num(1), Num(0)}), map);
            ASSERT_EQ(Real("instance_position", {Num(x), Num(31.4), MapRef(map)}), map);
        }
        // Above the row, the disc standing on it (its lowest pixel row on the
        // row's first) meets it at every place along it.
        for (float x = static_cast<float>(std::ceil(left)) + 6; x < left + 6 * kCk36MpTile - 6; x += 1) {
            SCOPED_TRACE(testing::Message() << "map at " << left << ", disc at " << x);
            ASSERT_EQ(Real("place_meeting", {Num(x), Num(19), MapRef(map)}, self), 1.0);
        }
    }
}

// On a layer at half a pixel the centre of a tile's first room pixel lies on
// the tile's edge. Through a mirrored or flipped tile that edge is the far
// side of its image, one past its last pixel: the tests read the next image
// of the tile set there (or nothing, past the set's last row), not the edge
// pixel the tile shows.
TEST_F(Ck36MpTileShapes, TheFirstPixelOfATurnedTileOnAHalfPixelIsItsOwn)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const auto rect = [&](double x, double y) {
        return Real("collision_rectangle", {Num(x), Num(y), Num(x), Num(y), MapRef(map), Num(1), Num(0)}) == map;
    };
    const auto line = [&](double x, double y) {
        return Real("collision_line", {Num(x), Num(y), Num(x + 0.2), Num(y + 0.1), MapRef(map), Num(1), Num(0)}) == map;
    };
    // The mirrored tile 1 in cell (1, 0), from x 8.5: its first pixel column
    // (room pixel 8, the point 8 and the pixel's box from 8.5) shows the
    // image's last, solid in its top row only; image 2 beside it in the set
    // is solid all down its first column.
    Real("layer_x", {Str("Tiles"), Num(0.5)});
    for (int32_t y = 0; y < 8; ++y) {
        SCOPED_TRACE(testing::Message() << "mirrored, row " << y);
        EXPECT_EQ(rect(8.5, y), y == 0);
        EXPECT_EQ(line(8.5, y), y == 0);
        EXPECT_EQ(Real("position_meeting", {Num(8), Num(y), MapRef(map)}), y == 0 ? 1.0 : 0.0);
    }
    // The flipped tile 1 in cell (3, 0), from y 0.5: its first pixel row
    // shows the image's last, solid in its first column only (past the
    // set's only row of images lies none).
    Real("layer_x", {Str("Tiles"), Num(0)});
    Real("layer_y", {Str("Tiles"), Num(0.5)});
    for (int32_t x = 24; x < 32; ++x) {
        SCOPED_TRACE(testing::Message() << "flipped, column " << x);
        EXPECT_EQ(rect(x, 0.5), x == 24);
        EXPECT_EQ(line(x, 0.5), x == 24);
    }
}

// A rectangle, circle or line within one pixel of a row of solid tiles meets it
// wherever it lies along the row, the map at fractions of a pixel. Each
// pixel is read at its centre, which near a seam lies in the next tile: the
// tiles read were only those under the shape's own box, and at every seam
// such a shape met nothing. One just beside the map still meets nothing.
TEST_F(Ck36MpTileShapes, AShapeWithinOnePixelOfASolidRowMeetsItAtEverySeam)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(Real("tilemap_set", {MapRef(map), Num(3), Num(i), Num(3)}), 1.0);
    for (const double left : {0.0, 0.25, 0.5, 0.6, 0.75, -0.3}) {
        Real("layer_x", {Str("Tiles"), Num(left)});
        Real("layer_y", {Str("Tiles"), Num(left / 2)});
        const double top = 24 + left / 2;
        for (double x = std::ceil(left); x < left + 6 * kCk36MpTile - 1; x += 1) {
            for (const double y : {std::ceil(top), std::floor(top + kCk36MpTile) - 1}) {
                SCOPED_TRACE(testing::Message() << "map at " << left << ", pixel " << x << "," << y);
                ASSERT_EQ(
                    Real("collision_rectangle", {Num(x), Num(y), Num(x + 0.25), Num(y), MapRef(map), Num(1), Num(0)}),
                    map);
                ASSERT_EQ(Real("collision_circle", {Num(x + 0.3), Num(y + 0.5), Num(0.2), MapRef(map), Num(1), Num(0)}),
                          map);
                ASSERT_EQ(Real("collision_line",
                               {Num(x + 0.1), Num(y + 0.2), Num(x + 0.3), Num(y + 0.4), MapRef(map), Num(1), Num(0)}),
                          map);
            }
        }
        // Beside the map's first column, within half a pixel of it.
        SCOPED_TRACE(testing::Message() << "map at " << left);
        EXPECT_EQ(Real("collision_rectangle",
                       {Num(left - 0.9), Num(27), Num(left - 0.1), Num(27), MapRef(map), Num(1), Num(0)}),
                  -4.0);
        EXPECT_EQ(Real("collision_rectangle",
                       {Num(left + 48.1), Num(27), Num(left + 48.4), Num(27), MapRef(map), Num(1), Num(0)}),
                  -4.0);
    }
}
