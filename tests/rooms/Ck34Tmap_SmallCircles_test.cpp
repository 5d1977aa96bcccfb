// Circles and ellipses against a room's tilemap through the collision
// built-ins: one that lies inside a solid tile meets it however small it is,
// one that reaches into a solid pixel of a precise tile meets it, and one
// that stops short of the solid part (or only touches its edge) does not.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "TileSetPackGame.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::Real;

// The tile set image, 24 x 8: cell 0 clear, cell 1 solid over its top-left
// 4 x 4 pixels only (a precise mask), cell 2 solid all over.
constexpr int32_t kCk34TmapCircW = 24, kCk34TmapCircH = 8;

struct Ck34TmapCircles : RunnerRoomGameTest {
    Ck34TmapCircles() { projectName = "TmapCircles"; }
    void AdjustGame(PackGame& g) override
    {
        tilepack::AddPage(g, kCk34TmapCircW, kCk34TmapCircH,
                          std::vector<uint8_t>(size_t(kCk34TmapCircW) * kCk34TmapCircH * 4, 0xFF));
        g.texturePageEntries = {tilepack::Entry(0, kCk34TmapCircW, kCk34TmapCircH)};

        // Rows of three bytes: cell 1 is byte 1, cell 2 byte 2.
        std::vector<uint8_t> mask(Pack_MaskSize(kCk34TmapCircW, kCk34TmapCircH), 0);
        for (int32_t y = 0; y < kCk34TmapCircH; ++y) {
            if (y < 4) mask[size_t(y) * 3 + 1] = 0xF0;
            mask[size_t(y) * 3 + 2] = 0xFF;
        }
        g.sprites = {tilepack::TileImage(kCk34TmapCircW, kCk34TmapCircH, 1, mask)};
        g.backgrounds = {tilepack::TileSet(8, 3, 3, {0, 1, 2})};  // collisions by the image's sprite

        PackRoom& room = *g.rooms[0];
        room.version = 2;
        std::vector<uint32_t> cells(18, 0);
        cells[1 * 6 + 2] = 2;  // pixels 16..23 x 8..15, solid
        cells[1 * 6 + 4] = 1;  // pixels 32..39 x 8..15, solid over 32..35 x 8..11
        PackLayer tiles = tilepack::TilesLayer(6, 3, cells);
        tiles.depth = 0;
        room.layers = {tiles};
    }
    RValue MapRef() const { return tilepack::MapRef(map); }
    double map = -1;
};

}  // namespace

TEST_F(Ck34TmapCircles, ACircleMeetsTheTilesItOverlaps)
{
    Step(1);
    map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const struct {
        double x, y, r;
        bool precise, imprecise;  // met when asked precisely, and not
    } circles[] = {
        {20, 12, 0.3, true, true},                                    // inside the solid tile, holding no pixel centre
        {20.5, 12.5, 0.3, true, true},                                // around a pixel centre
        {20, 12, 0.6, true, true},     {16.2, 8.2, 0.1, true, true},  // in the tile's first pixel
        {26, 12, 2.5, true, true},                                    // reaching half a pixel into the tile
        {26, 12, 1.9, false, false},                                  // stopping short of it
        {26, 12, 2, false, false},                                    // touching its right edge from outside
        {36.3, 10, 0.5, true, true},  // reaching into the last solid column of the precise tile
        {37, 10, 0.9, false, true},   // over its clear part only
        {34, 13, 0.8, false, true},   // just below its solid part
        {34, 13, 1.2, true, true},
    };
    for (const auto& c : circles) {
        EXPECT_EQ(Real("collision_circle", {Num(c.x), Num(c.y), Num(c.r), MapRef(), Num(1), Num(0)}) == map, c.precise)
            << "precise, circle at " << c.x << "," << c.y << " radius " << c.r;
        EXPECT_EQ(Real("collision_circle", {Num(c.x), Num(c.y), Num(c.r), MapRef(), Num(0), Num(0)}) == map,
                  c.imprecise)
            << "not precise, circle at " << c.x << "," << c.y << " radius " << c.r;
    }
    // A flat ellipse lying inside one pixel row of the solid tile, and one
    // whose box only touches the tile's left edge.
    EXPECT_EQ(Real("collision_ellipse", {Num(17), Num(9.3), Num(19), Num(9.7), MapRef(), Num(1), Num(0)}), map);
    EXPECT_EQ(Real("collision_ellipse", {Num(17), Num(9.3), Num(19), Num(9.7), MapRef(), Num(0), Num(0)}), map);
    EXPECT_EQ(Real("collision_ellipse", {Num(12), Num(8), Num(16), Num(12), MapRef(), Num(1), Num(0)}), -4.0);
    EXPECT_EQ(Real("collision_ellipse", {Num(12), Num(8), Num(16), Num(12), MapRef(), Num(0), Num(0)}), -4.0);
}

// A point is taken at its nearest pixel (as the instance tests take it);
// one in the right or lower half of a tile's last pixel column or row names
// a pixel past the tile, which is not the next image of the tile set.
TEST_F(Ck34TmapCircles, APointPastATilesLastPixelSamplesNoOtherImage)
{
    Step(1);
    map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const struct {
        double x, y;
        bool met;
    } points[] = {
        {33.2, 9.2, true},   // the solid part of tile 1
        {35.2, 11.2, true},  // its last solid pixel
        {35.7, 9, false},    // nearest to its first clear column
        {39.2, 9, false},    // its last column, clear
        {39.7, 9, false},    // past it: image 2 beside it is solid
        {33, 15.7, false},   // past its last row
        {23.2, 15.2, true},  // the solid tile's last pixel
    };
    for (const auto& p : points) {
        EXPECT_EQ(Real("position_meeting", {Num(p.x), Num(p.y), MapRef()}), p.met ? 1.0 : 0.0) << p.x << "," << p.y;
        EXPECT_EQ(Real("collision_point", {Num(p.x), Num(p.y), MapRef(), Num(1), Num(0)}) == map, p.met)
            << p.x << "," << p.y;
    }
}
