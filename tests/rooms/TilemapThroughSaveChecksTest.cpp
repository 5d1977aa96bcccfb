// Tilemaps as a game sees them on screen: tile words with flag and unused
// bits, resizing that shrinks and grows, hidden and moved layers, a destroyed
// layer's map, and a tilemap's cells, mask and place through game_save and
// game_load. Run by the runner on the off-screen driver and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "SplitTileSetGame.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

constexpr uint32_t kTmRed = 0x0000FFu, kTmGreen = 0x00FF00u;
constexpr uint32_t kTmMirror = 0x10000000u, kTmFlip = 0x20000000u, kTmRotate = 0x40000000u;

struct Check25Tile_OnScreen : splittiles::SplitTileSetGameTest {
    Check25Tile_OnScreen() { projectName = "TilesOnScreen"; }
};

}  // namespace

// Unused bits 19-27 and the flag bits are carried; the index decides what is
// drawn and whether a word fits the set.
TEST_F(Check25Tile_OnScreen, WordsWithFlagsAndSpareBitsDrawAndStoreWhole)
{
    MakeSet("tm_split");
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(40), Num(20), Num(tileset), Num(3), Num(2)});
    ASSERT_GE(map, 0);
    struct Case {
        uint32_t word;
        bool stored;
    };
    const Case cases[] = {
        {3, false},                      // index equal to the count
        {0x80003u, false},               // spare bit 19 and index 3
        {0x7FFFFu, false},               // every index bit
        {0x80002u | kTmMirror, true},    // index 2 mirrored, bit 19 carried
        {0x80000000u | 1, true},         // bit 31 carried, not drawn
    };
    for (const Case& c : cases) {
        const double ok = Real("tilemap_set", {Num(map), Num(static_cast<int32_t>(c.word)), Num(0), Num(0)});
        EXPECT_EQ(ok, c.stored ? 1.0 : 0.0) << std::hex << c.word;
        if (c.stored) {
            EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), double(c.word)) << std::hex << c.word;
        }
    }
    // Cell (0,0) holds red tile 1 with bit 31; (1,0) the split tile mirrored;
    // (2,1) the split tile turned.
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(0x80000 | 2 | int32_t(kTmMirror)), Num(1), Num(0)}), 1.0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(2 | int32_t(kTmRotate)), Num(2), Num(1)}), 1.0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(2 | int32_t(kTmFlip)), Num(0), Num(1)}), 1.0);
    Step(1);
    EXPECT_EQ(At(40, 20, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(40, 20, 1, 0, 0, 1), kTmRed) << "mirrored: red on the left";
    EXPECT_EQ(At(40, 20, 1, 0, 3, 1), kTmGreen);
    EXPECT_EQ(At(40, 20, 0, 1, 0, 1), kTmGreen) << "flipped only: green stays left";
    EXPECT_EQ(At(40, 20, 2, 1, 1, 0), kTmGreen) << "turned: the left half on top";
    EXPECT_EQ(At(40, 20, 2, 1, 1, 3), kTmRed);
    EXPECT_EQ(At(40, 20, 1, 1, 1, 1), kRoomColour) << "empty cell";

    // The global mask without the flag bits draws the tiles unturned; the
    // words stay whole.
    Real("tilemap_set_global_mask", {Num(0x7FFFF)});
    Step(1);
    EXPECT_EQ(At(40, 20, 1, 0, 0, 1), kTmGreen);
    EXPECT_EQ(At(40, 20, 2, 1, 0, 1), kTmGreen);
    EXPECT_EQ(At(40, 20, 2, 1, 3, 1), kTmRed);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(0)}), double(0x80000u | 2 | kTmMirror));
    Real("tilemap_set_global_mask", {Num(0x7FFFFFFF)});
}

// Shrinking drops the cells outside; growing back brings empty cells, the
// overlap kept. Sizes of 0, negative or NaN give one cell.
TEST_F(Check25Tile_OnScreen, ResizingKeepsTheOverlapOnScreen)
{
    MakeSet("tm_split");
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(3), Num(3)});
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(c), Num(r)}), 1.0);
    Real("tilemap_set_width", {Num(map), Num(2)});
    Real("tilemap_set_height", {Num(map), Num(1)});
    Real("tilemap_set_width", {Num(map), Num(3)});
    Real("tilemap_set_height", {Num(map), Num(3)});
    Step(1);
    EXPECT_EQ(At(0, 0, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(0, 0, 1, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(0, 0, 2, 0, 1, 1), kRoomColour);
    EXPECT_EQ(At(0, 0, 0, 1, 1, 1), kRoomColour);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(2), Num(2)}), 0.0);

    for (double size : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        Real("tilemap_set_width", {Num(map), Num(3)});
        Real("tilemap_set_width", {Num(map), Num(size)});
        EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), 1.0) << size;
        EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 1.0) << size;
    }
    // Negative and far too large grids are refused; 0 x 0 has no cells.
    EXPECT_LT(Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(-1), Num(2)}), 0);
    EXPECT_LT(Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(1 << 30), Num(1 << 30)}), 0);
    const double empty = Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(0), Num(0)});
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Real("tilemap_set", {Num(empty), Num(1), Num(0), Num(0)}), 0.0);
    Real("tilemap_set_width", {Num(empty), Num(2)});
    EXPECT_EQ(Real("tilemap_set", {Num(empty), Num(1), Num(1), Num(0)}), 1.0);
    Step(1);
}

// A hidden layer hides its map, a moved one moves it, draw_tilemap at NaN
// draws nothing and a destroyed layer's map is gone.
TEST_F(Check25Tile_OnScreen, LayersHideMoveAndTakeTheirMaps)
{
    MakeSet("tm_split");
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(8), Num(8), Num(tileset), Num(1), Num(1)});
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
    Step(1);
    EXPECT_EQ(At(8, 8, 0, 0, 1, 1), kTmRed);
    Real("layer_set_visible", {Num(layer), Num(0)});
    Step(1);
    EXPECT_EQ(At(8, 8, 0, 0, 1, 1), kRoomColour);
    Real("layer_set_visible", {Num(layer), Num(1)});
    Real("layer_x", {Num(layer), Num(100)});
    Step(1);
    EXPECT_EQ(At(8, 8, 0, 0, 1, 1), kRoomColour);
    EXPECT_EQ(At(108, 8, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(109), Num(9)}), 1.0);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(9), Num(9)}), -1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Real("tilemap_x", {Num(map), Num(nan)});
    Step(1);
    EXPECT_EQ(At(108, 8, 0, 0, 1, 1), kRoomColour);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(109), Num(9)}), -1.0);
    EXPECT_EQ(Real("draw_tilemap", {Num(map), Num(nan), Num(nan)}), -1.0);

    Real("layer_destroy", {Num(layer)});
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), -1.0);
    EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 0.0);
    EXPECT_EQ(Real("draw_tilemap", {Num(map), Num(0), Num(0)}), -1.0);
    Step(1);
    EXPECT_EQ(At(108, 8, 0, 0, 1, 1), kRoomColour);
}

// A map's cells, mask, place and size come back with a load; changes made
// after the save are undone.
TEST_F(Check25Tile_OnScreen, AMapComesBackWithALoad)
{
    MakeSet("tm_split");
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(16), Num(4), Num(tileset), Num(2), Num(1)});
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(2 | int32_t(kTmMirror)), Num(1), Num(0)}), 1.0);
    Real("tilemap_set_mask", {Num(map), Num(0x7FFFF)});
    Step(1);
    Real("game_save", {Str("tiles.sav")});
    Step(1);
    Real("tilemap_clear", {Num(map), Num(0)});
    Real("tilemap_set_width", {Num(map), Num(7)});
    Real("tilemap_x", {Num(map), Num(200)});
    Step(1);
    Real("game_load", {Str("tiles.sav")});
    Step(2);
    const double again = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(again, 0);
    EXPECT_EQ(Real("tilemap_get_width", {Num(again)}), 2.0);
    EXPECT_EQ(Real("tilemap_get_x", {Num(again)}), 16.0);
    EXPECT_EQ(Real("tilemap_get_mask", {Num(again)}), double(0x7FFFF));
    EXPECT_EQ(Real("tilemap_get", {Num(again), Num(1), Num(0)}), double(2 | kTmMirror));
    EXPECT_EQ(At(16, 4, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(16, 4, 1, 0, 0, 1), kTmGreen) << "the map's mask drops the mirror bit";
    EXPECT_EQ(At(200, 4, 0, 0, 1, 1), kRoomColour);
}

namespace {

// A second room, "room_other", after the first.
struct Check25Tile_Rooms : Check25Tile_OnScreen {
    void AdjustGame(PackGame& g) override
    {
        PackRoom other = *g.rooms[0];
        other.name = "room_other";
        g.rooms.push_back(other);
        g.header.roomOrder = {0, 1};
    }
    static void GoTo(int32_t room)
    {
        Real("room_goto", {Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    double MapInFirstRoom()
    {
        const double layer = Real("layer_create", {Num(0), Str("Tiles")});
        const double map = Real("layer_tilemap_create", {Num(layer), Num(20), Num(20), Num(tileset), Num(2), Num(1)});
        EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
        EXPECT_EQ(Real("tilemap_set", {Num(map), Num(2 | int32_t(kTmFlip)), Num(1), Num(0)}), 1.0);
        Step(1);
        EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kTmRed);
        return map;
    }
};

}  // namespace

// A persistent room keeps a map made at run time with its cells and id; a
// room that is not persistent starts again without it.
TEST_F(Check25Tile_Rooms, WhatARoomChangeKeeps)
{
    MakeSet("tm_split");
    g_RunRoom->m_persistent = true;  // room_persistent = true
    const double map = MapInFirstRoom();
    GoTo(1);
    EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kRoomColour);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), -1.0) << "not in this room";
    GoTo(0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(0)}), double(2 | kTmFlip));
    EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(20, 20, 1, 0, 1, 1), kTmGreen);

    g_RunRoom->m_persistent = false;
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), -1.0);
    EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kRoomColour);
}

// A map made for a room that is not running shows when that room starts;
// a restart drops run-time maps.
TEST_F(Check25Tile_Rooms, AMapForAnotherRoomAndARestart)
{
    MakeSet("tm_split");
    Real("layer_set_target_room", {Num(1)});
    const double layer = Real("layer_create", {Num(0), Str("Later")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(40), Num(0), Num(tileset), Num(1), Num(1)});
    ASSERT_GE(map, 0);
    EXPECT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 1.0);
    Real("layer_reset_target_room", {});
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), -1.0);
    GoTo(1);
    EXPECT_EQ(At(40, 0, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 1.0);

    GoTo(0);
    g_RunRoom->m_persistent = true;
    MapInFirstRoom();
    Real("game_restart", {});
    Step(3);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kRoomColour);
    EXPECT_LT(Real("layer_tilemap_get_id", {Str("Tiles")}), 0);
}

namespace {

// The room seen through one view whose left and top edges lie 16 pixels in.
struct Check25Tile_View : Check25Tile_OnScreen {
    void AdjustGame(PackGame& g) override
    {
        PackRoom& room = *g.rooms[0];
        room.flags |= 1;
        PackRoomView view;
        view.x = 16;
        view.y = 16;
        view.width = view.portWidth = kRoomW;
        view.height = view.portHeight = kRoomH;
        room.views = {view};
    }
};

}  // namespace

// A map at a fraction past a whole pixel: the cell that reaches over the
// view's left or top edge by most of a pixel shows there.
TEST_F(Check25Tile_View, ACellReachingOverTheViewEdgeIsDrawn)
{
    MakeSet("tm_split");
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(0.75), Num(0.75), Num(tileset), Num(6), Num(6)});
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t c = 0; c < 6; ++c) {
            const int32_t word = (c == 3 || r == 3) ? 1 : (c == 4 && r == 4 ? 2 : 0);
            ASSERT_EQ(Real("tilemap_set", {Num(map), Num(word), Num(c), Num(r)}), 1.0);
        }
    Step(1);
    // Cell 3 covers room pixels 12.75 .. 16.75, the view's first column and row.
    EXPECT_EQ(ScreenPixelAt(0, 5), kTmRed) << "column 3 at the view's left edge";
    EXPECT_EQ(ScreenPixelAt(5, 0), kTmRed) << "row 3 at the view's top edge";
    EXPECT_EQ(ScreenPixelAt(2, 2), kTmGreen) << "cell (4, 4)";
}

// A tile element of a sprite made at run time: drawn, then the sprite deleted
// under it, its region far out, negative or its scale NaN.
TEST_F(Check25Tile_OnScreen, ATileElementOutlivesItsSprite)
{
    Step(2);
    const double surface = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(surface, 0);
    Real("surface_set_target", {Num(surface)});
    Real("draw_clear_alpha", {Num(0x0000FF), Num(1)});
    Real("surface_reset_target", {});
    const double sprite =
        Real("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0), Num(0), Num(0)});
    ASSERT_GE(sprite, 0);
    const double layer = Real("layer_create", {Num(0), Str("Old")});
    const double tile =
        Real("layer_tile_create", {Num(layer), Num(30), Num(30), Num(sprite), Num(0), Num(0), Num(8), Num(8)});
    ASSERT_GE(tile, 0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(33, 33), kTmRed);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Region {
        double left, top, width, height;
    };
    const Region regions[] = {{-4, -4, 8, 8}, {0, 0, -8, 8}, {0, 0, 1e9, 1e9}, {1e9, 1e9, 8, 8}, {nan, nan, nan, nan}};
    for (const Region& r : regions) {
        Real("layer_tile_region", {Num(tile), Num(r.left), Num(r.top), Num(r.width), Num(r.height)});
        Step(1);
    }
    Real("layer_tile_region", {Num(tile), Num(0), Num(0), Num(8), Num(8)});
    Real("layer_tile_xscale", {Num(tile), Num(nan)});
    Step(1);
    Real("layer_tile_xscale", {Num(tile), Num(1)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(33, 33), kTmRed);

    Real("sprite_delete", {Num(sprite)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(33, 33), kRoomColour);
    EXPECT_EQ(Real("layer_tile_get_sprite", {Num(tile)}), sprite);
    Real("surface_free", {Num(surface)});
}

// A load made in another room brings back the map of a persistent room left
// behind, with its cells; the animation frame comes back with the map.
TEST_F(Check25Tile_Rooms, APersistentRoomsMapThroughALoadMadeElsewhere)
{
    MakeSet("tm_split");
    g_RunRoom->m_persistent = true;
    const double map = MapInFirstRoom();
    CLayerElementBase* e = Room_FindElement(g_RunRoom, static_cast<int32_t>(map), nullptr);
    ASSERT_NE(e, nullptr);
    static_cast<CLayerTilemapElement*>(e)->m_frame = 0.5f;
    GoTo(1);
    Real("game_save", {Str("away.sav")});
    GoTo(0);
    Real("tilemap_clear", {Num(map), Num(0)});
    GoTo(1);
    Real("game_load", {Str("away.sav")});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    GoTo(0);
    const double again = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(again, 0);
    EXPECT_EQ(Real("tilemap_get", {Num(again), Num(1), Num(0)}), double(2 | kTmFlip));
    EXPECT_EQ(Real("tilemap_get_frame", {Num(again)}), 0.5);
    EXPECT_EQ(At(20, 20, 0, 0, 1, 1), kTmRed);
    EXPECT_EQ(At(20, 20, 1, 0, 1, 1), kTmGreen);
}

// draw_tile takes the global mask as a tilemap's cells do: the index bits it
// clears leave no tile, and index 0 is empty whatever the set's frame table
// holds for it.
TEST_F(Check25Tile_OnScreen, DrawTileMasksTheIndexAsTheMapDoes)
{
    MakeSet("tm_split");
    CBackground* set = Background_Get(tileset);
    ASSERT_NE(set, nullptr);
    set->m_tileCount = 4;
    static const uint32_t kPlain[4] = {0, 1, 2, 1};
    static const uint32_t kTileZeroShown[4] = {1, 1, 2, 2};
    struct Case {
        uint32_t globalMask;
        int32_t word;
        const uint32_t* frames;
        uint32_t seen;
    };
    const Case cases[] = {
        {0x7FFFFFFFu, 1, kPlain, kTmRed},
        {0x7FFFFFFFu, 2 | int32_t(kTmMirror), kPlain, kTmRed},
        {0x7FFFFu, 2 | int32_t(kTmMirror), kPlain, kTmGreen},
        {0u, 1, kPlain, kRoomColour},
        {0x7FFFEu, 1, kPlain, kRoomColour},
        {0x7FFFEu, 3, kPlain, kTmGreen},
        {0x7FFFFFFFu, 0, kTileZeroShown, kRoomColour},
        {0x7FFFFFFFu, int32_t(kTmMirror), kTileZeroShown, kRoomColour},
    };
    const double surface = Real("surface_create", {Num(16), Num(16)});
    ASSERT_GE(surface, 0);
    for (const Case& c : cases) {
        set->m_frameTable = reinterpret_cast<const uint8_t*>(c.frames);
        Real("tilemap_set_global_mask", {Num(static_cast<double>(c.globalMask))});
        Real("surface_set_target", {Num(surface)});
        Real("draw_clear", {Num(kRoomColour)});
        Real("draw_tile", {Num(tileset), Num(c.word), Num(0), Num(4), Num(4)});
        Real("surface_reset_target", {});
        EXPECT_EQ(Real("surface_getpixel", {Num(surface), Num(5), Num(5)}), double(c.seen))
            << std::hex << c.globalMask << " " << c.word;
    }
    Real("surface_free", {Num(surface)});
    set->m_frameTable = reinterpret_cast<const uint8_t*>(splittiles::kFrames);
    set->m_tileCount = 3;
    Real("tilemap_set_global_mask", {Num(0x7FFFFFFF)});
}
