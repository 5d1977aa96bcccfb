// Cell and size arguments of the tilemap built-ins past the 32-bit range, or
// no number at all, name no cell and no size: they do not wrap round onto a
// cell of the map, nor onto a small grid that drops the map's cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"

namespace Ck37Tmap {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::Real;

constexpr double kCk37TmapInf = std::numeric_limits<double>::infinity();

// The room's 8 x 4 map "Tiles" of 8 x 8 tiles: 1 quadrants, 2 green, 3 blue.
struct Ck37TmapArgRange : RunnerRoomGameTest {
    Ck37TmapArgRange() { projectName = "TmapArgRange"; }
    void AdjustGame(PackGame& g) override
    {
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, W, H)};
        g.sprites = {tilepack::TileImage(W, H, 0, std::vector<uint8_t>(Pack_MaskSize(W, H), 0xFF))};
        g.backgrounds = {tilepack::TileSet(8, 4, 4, {0, 1, 2, 3})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(8, 4, std::vector<uint32_t>(32, 0))};
    }
    // Every cell of the map, row by row.
    static std::vector<double> Ck37TmapCells(double map)
    {
        std::vector<double> cells;
        const int32_t w = int32_t(Real("tilemap_get_width", {Num(map)}));
        const int32_t h = int32_t(Real("tilemap_get_height", {Num(map)}));
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) cells.push_back(Real("tilemap_get", {Num(map), Num(c), Num(r)}));
        return cells;
    }
};

}  // namespace Ck37Tmap

using namespace Ck37Tmap;

TEST_F(Ck37TmapArgRange, ACellPastTheIntRangeOrNoNumberIsNoCell)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    // Cells (0, 0) and (1, 0) blue, (0, 1) green.
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(3), Num(0), Num(0)}), 1.0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(3), Num(1), Num(0)}), 1.0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(2), Num(0), Num(1)}), 1.0);
    const std::vector<double> before = Ck37TmapCells(map);
    const double far[] = {4294967296.0, 4294967297.0, -4294967296.0, -4294967295.0, 1e10,
                          -1e10,        kCk37TmapInf, -kCk37TmapInf, std::nan("")};
    for (double c : far) {
        SCOPED_TRACE(testing::Message() << "cell " << c);
        EXPECT_EQ(Real("tilemap_get", {Num(map), Num(c), Num(0)}), -1.0);
        EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(c)}), -1.0);
        EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(c), Num(0)}), 0.0);
        EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(1), Num(c)}), 0.0);
        EXPECT_EQ(Ck37TmapCells(map), before);
    }
    // The player sees the cells as they were set.
    Step(1);
    EXPECT_EQ(ScreenPixelAt(1, 1), 0xFF0000u);
    EXPECT_EQ(ScreenPixelAt(9, 1), 0xFF0000u);
    EXPECT_EQ(ScreenPixelAt(1, 9), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(9, 9), kRoomColour);
    // Inside the range the number is truncated as before.
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1.9), Num(0.5)}), 3.0);
    EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(-0.5), Num(1)}), 1.0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(1)}), 1.0);
}

TEST_F(Ck37TmapArgRange, ASizePastTheIntRangeIsTooManyCells)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    for (int32_t c = 0; c < 8; ++c) ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1 + c % 3), Num(c), Num(c % 4)}), 1.0);
    const std::vector<double> before = Ck37TmapCells(map);
    // Wrapped round, these were 2, 1, 0 (made 1) and -1 (made 1) cells.
    const double far[] = {4294967298.0, 4294967297.0, 1e10, kCk37TmapInf};
    for (double s : far) {
        SCOPED_TRACE(testing::Message() << "size " << s);
        Real("tilemap_set_width", {Num(map), Num(s)});
        Real("tilemap_set_height", {Num(map), Num(s)});
        EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), 8.0);
        EXPECT_EQ(Real("tilemap_get_height", {Num(map)}), 4.0);
        EXPECT_EQ(Ck37TmapCells(map), before);
    }
    // (1e10 is left out here: wrapped round, it asked for 1410065408 cells.)
    const double farCreate[] = {4294967298.0, 4294967297.0, kCk37TmapInf};
    for (double s : farCreate) {
        SCOPED_TRACE(testing::Message() << "create size " << s);
        EXPECT_EQ(Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(s), Num(1)}), -1.0);
        EXPECT_EQ(Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(3), Num(s)}), -1.0);
        EXPECT_EQ(Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(-s), Num(2)}), -1.0);
    }
    EXPECT_NE(std::string(consoles.error.Text()).find("4294967298 x 1 cells are too many"), std::string::npos);
    EXPECT_NE(std::string(consoles.error.Text()).find("not resized to 8 x 10000000000 cells"), std::string::npos);
    // The room's map is still the one tilemap of its layer, and shows as it did.
    EXPECT_EQ(Real("layer_tilemap_get_id", {Str("Tiles")}), map);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(1, 1), 0x0000FFu);
    EXPECT_EQ(ScreenPixelAt(9, 9), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(17, 17), 0xFF0000u);
    // Sizes inside the range still resize, keeping the overlap.
    Real("tilemap_set_width", {Num(map), Num(3)});
    Real("tilemap_set_height", {Num(map), Num(-1)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), 3.0);
    EXPECT_EQ(Real("tilemap_get_height", {Num(map)}), 1.0);
    EXPECT_EQ(Ck37TmapCells(map), (std::vector<double>{1, 0, 0}));
}
