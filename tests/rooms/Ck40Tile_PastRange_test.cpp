// Tilemap ids, tile set indices and draw_tile frames that are numbers no
// int32 holds: an id or index past the range, an infinity or NaN names no
// tilemap and no tile set (wrapped round, 2^32 + id named tilemap id and NaN
// the element of id 0), and a frame past the range is wrapped whole into the
// tile's frames, not by its low word.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"

namespace Ck40Tile {

using testval::Num;
using testval::Str;
using tilepack::Real;

constexpr double kCk40TileInf = std::numeric_limits<double>::infinity();
constexpr double kCk40Tile2p32 = 4294967296.0;

// The room's 8 x 4 map "Tiles" (element id 0 in a fresh process) of green tiles, 8 x 8 pixels
// each: 1 quadrants, 2 green, 3 blue.
struct Ck40TilePastRange : runnerroom::RunnerRoomGameTest {
    Ck40TilePastRange() { projectName = "TilePastRange"; }
    void AdjustGame(PackGame& g) override
    {
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, W, H)};
        g.sprites = {tilepack::TileImage(W, H, 0, std::vector<uint8_t>(Pack_MaskSize(W, H), 0xFF))};
        g.backgrounds = {tilepack::TileSet(8, 4, 4, {0, 1, 2, 3})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(8, 4, std::vector<uint32_t>(32, 2))};
    }
    // Every cell of the map, row by row.
    static std::vector<double> Ck40TileCells(double map)
    {
        std::vector<double> cells;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 8; ++c) cells.push_back(Real("tilemap_get", {Num(map), Num(c), Num(r)}));
        return cells;
    }
};

TEST_F(Ck40TilePastRange, AnIdNoInt32HoldsNamesNoTilemap)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const std::vector<double> cells = Ck40TileCells(map);
    const double far[] = {map + kCk40Tile2p32, map - kCk40Tile2p32, map + 2 * kCk40Tile2p32, kCk40TileInf,
                          -kCk40TileInf, std::nan("")};
    for (double id : far) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        ConsoleCapture capture;
        EXPECT_EQ(Real("tilemap_get_width", {Num(id)}), -1.0);
        EXPECT_EQ(Real("tilemap_get_tileset", {Num(id)}), -1.0);
        EXPECT_EQ(Real("tilemap_get", {Num(id), Num(0), Num(0)}), -1.0);
        EXPECT_EQ(Real("tilemap_set", {Num(id), Num(3), Num(0), Num(0)}), 0.0);
        EXPECT_EQ(Real("tilemap_set_at_pixel", {Num(id), Num(3), Num(1), Num(1)}), 0.0);
        EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(id), Num(1), Num(1)}), -1.0);
        Real("tilemap_clear", {Num(id), Num(1)});
        Real("tilemap_set_width", {Num(id), Num(2)});
        Real("tilemap_x", {Num(id), Num(100)});
        Real("tilemap_set_mask", {Num(id), Num(0)});
        EXPECT_EQ(Real("layer_tilemap_exists", {Str("Tiles"), Num(id)}), 0.0);
        Real("draw_tilemap", {Num(id), Num(0), Num(0)});
        Real("layer_tilemap_destroy", {Num(id)});
        const std::string text = capture.error.Text();
        for (const char* line : {"tilemap_get() - couldn't find specified tilemap\n",
                                 "tilemap_set() - couldn't find specified tilemap\n",
                                 "tilemap_set_mask() - couldn't find specified tilemap\n",
                                 "draw_tilemap() - couldn't find specified tilemap\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        // The map is there, as it was.
        EXPECT_EQ(Real("layer_tilemap_get_id", {Str("Tiles")}), map);
        EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), 8.0);
        EXPECT_EQ(Real("tilemap_get_x", {Num(map)}), 0.0);
        EXPECT_EQ(Real("tilemap_get_mask", {Num(map)}), double(0x7FFFFFFF));
        EXPECT_EQ(Ck40TileCells(map), cells);
    }
    // The player still sees the green map, and the id itself still names it.
    Step(1);
    EXPECT_EQ(ScreenPixelAt(1, 1), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(63, 31), 0x00FF00u);
    EXPECT_EQ(Real("layer_tilemap_exists", {Str("Tiles"), Num(map)}), 1.0);
    EXPECT_EQ(Real("tilemap_set", {Num(map), Num(3), Num(0), Num(0)}), 1.0);
    Real("layer_tilemap_destroy", {Num(map)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), -1.0);
}

TEST_F(Ck40TilePastRange, ATileSetNoInt32HoldsIsNoTileSet)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    for (double set : {kCk40Tile2p32, kCk40Tile2p32 + 0.5, -kCk40Tile2p32, kCk40TileInf, std::nan("")}) {
        SCOPED_TRACE(testing::Message() << "tile set " << set);
        // Wrapped round, these were tile set 0 and the map kept drawing.
        Real("tilemap_tileset", {Num(map), Num(set)});
        EXPECT_EQ(Real("tilemap_get_tileset", {Num(map)}), -1.0);
        Step(1);
        EXPECT_EQ(ScreenPixelAt(1, 1), runnerroom::kRoomColour);
        const double made = Real("layer_tilemap_create", {Str("Field"), Num(0), Num(0), Num(set), Num(2), Num(2)});
        ASSERT_GE(made, 0);
        EXPECT_EQ(Real("tilemap_get_tileset", {Num(made)}), -1.0);
        Real("layer_tilemap_destroy", {Num(made)});
        ConsoleCapture capture;
        Real("draw_tile", {Num(set), Num(1), Num(0), Num(0), Num(0)});
        EXPECT_STREQ(capture.error.Text(), "draw_tile() - couldn't find specified tilemap\n");
    }
    Real("tilemap_tileset", {Num(map), Num(0)});
    EXPECT_EQ(Real("tilemap_get_tileset", {Num(map)}), 0.0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(1, 1), 0x00FF00u);
}

// ---- draw_tile frames ----

const char* const kCk40TileObjects[] = {"painter"};
const EventRowKind kCk40TileEvents[] = {{EVENT_DRAW, DRAW_NORMAL}};
std::vector<std::string>& Ck40Tile_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk40TileObjects, kCk40TileEvents);
    return rows;
}
// The frame the painter draws tile 1 at, at room (100, 100).
double s_ck40TileFrame = 0;
void Ck40Tile_Event(CInstance* self, CInstance*)
{
    RValue r = CallBuiltin("draw_tile", {Num(0), Num(1), Num(s_ck40TileFrame), Num(100), Num(100)}, self, self);
    RValue_Release(&r);
}

constexpr uint32_t kCk40TileRoom = 0x204080;

// Tile 1 of three frames: the quadrant image (red at its top-left), green, blue.
struct Ck40TileFrames : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck40tile");
        PackGame g = EventGame_Make("Ck40TileF", 320, 240, 1, Ck40Tile_Rows());
        EventGame_AddObjects(g, kCk40TileObjects, kCk40TileEvents);
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, W, H)};
        PackBackground set = tilepack::TileSet(8, 4, 2, {0, 0, 0, 1, 2, 3}, -1);
        set.tileSet->framesPerTile = 3;
        set.tileSet->frameLength = 500000;
        g.backgrounds = {set};
        PackRoom room = EventGame_Room("room_f", 320, 240, {{200, 200, 0, 100001}});
        room.colour = kCk40TileRoom;
        g.rooms = {room};
        WriteGame(g, EventRows_FillLink<Ck40Tile_Rows, Ck40Tile_Event>);
        Begin();
    }
};

TEST_F(Ck40TileFrames, AFramePastTheIntRangeIsWrappedWhole)
{
    constexpr uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    const struct {
        double frame;
        uint32_t colour;
    } cases[] = {
        {0, red},
        {1, green},
        {2, blue},
        {3, red},
        {-1, blue},
        {2.9, blue},
        // (2^32 + 1) mod 3 is 2; its low word, 1, drew green.
        {kCk40Tile2p32 + 1, blue},
        // 2^32 mod 3 is 1; its low word, 0, drew red.
        {kCk40Tile2p32, green},
        // -(2^32 + 1) wraps to 1; its low word, -1, drew blue.
        {-kCk40Tile2p32 - 1, green},
        {std::nan(""), red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        s_ck40TileFrame = c.frame;
        Run_Step();
        EXPECT_EQ(ScreenPixelAt(101, 101), c.colour);
        EXPECT_EQ(ScreenPixelAt(99, 101), kCk40TileRoom);
    }
}

}  // namespace Ck40Tile

namespace Ck40Tile {

// tilemap_set_at_pixel read its place before its tile word: given two
// arguments of a wrong kind, it named the later one.
TEST_F(Ck40TilePastRange, SetAtPixelReportsTheFirstBadArgument)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const std::string report = ReportedScriptError([&] {
        RValue r = CallBuiltin("tilemap_set_at_pixel", {Num(map), Str("first"), Str("second"), Num(1)});
        RValue_Release(&r);
    });
    EXPECT_EQ(report.rfind("tilemap_set_at_pixel argument 2 incorrect type (string)", 0), 0u) << report;
    // With good arguments the cell under the place takes the word.
    EXPECT_EQ(Real("tilemap_set_at_pixel", {Num(map), Num(3), Num(9), Num(1)}), 1.0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(0)}), 3.0);
}

}  // namespace Ck40Tile

namespace Ck40Tile {

// A tile set or tilemap argument of a kind that is no number is reported
// with its own place among the arguments.
TEST_F(Ck40TilePastRange, AnIdOfAnotherKindIsReportedAtItsPlace)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    // The arguments as numbers, the one at place (counted from 1) a text.
    const struct {
        const char* name;
        std::vector<double> args;
        int32_t place;
    } cases[] = {
        {"tilemap_tileset", {map, 0}, 2},
        {"layer_tilemap_exists", {1, map}, 2},
        {"layer_tilemap_create", {1, 0, 0, 0, 1, 1}, 4},
        {"tilemap_get_width", {map}, 1},
        {"draw_tile", {0, 1, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (size_t k = 0; k < c.args.size(); ++k)
                args.push_back(int32_t(k) + 1 == c.place ? Str("tiles") : Num(c.args[k]));
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.place) + " incorrect type (string)";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
    EXPECT_EQ(Real("tilemap_get_tileset", {Num(map)}), 0.0);
}

}  // namespace Ck40Tile
