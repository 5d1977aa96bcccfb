// Tilemaps and tile elements as a game sees them across a room change, a
// persistent room and a saved-game load, and the cell a pixel query names at
// a map's far edge. Run by the runner on the off-screen driver and read back.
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

constexpr uint32_t kArRed = 0x0000FFu, kArGreen = 0x00FF00u;
constexpr uint32_t kArMirror = 0x10000000u;

struct Check27TileRooms : splittiles::SplitTileSetGameTest {
    Check27TileRooms() { projectName = "TilesAcrossRooms"; }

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
};

}  // namespace

// A map made for a room that is not running, with its mask set, starts with
// that mask when the room does.
TEST_F(Check27TileRooms, MaskSetForAnotherRoomHoldsWhenItStarts)
{
    MakeSet("ar_split");
    Real("layer_set_target_room", {Num(1)});
    const double layer = Real("layer_create", {Num(0), Str("Later")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(40), Num(0), Num(tileset), Num(1), Num(1)});
    ASSERT_GE(map, 0);
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(2 | int32_t(kArMirror)), Num(0), Num(0)}), 1.0);
    Real("tilemap_set_mask", {Num(map), Num(0x7FFFF)});
    EXPECT_EQ(Real("tilemap_get_mask", {Num(map)}), double(0x7FFFF));
    Real("layer_reset_target_room", {});
    GoTo(1);
    EXPECT_EQ(Real("tilemap_get_mask", {Num(map)}), double(0x7FFFF));
    EXPECT_EQ(At(40, 0, 0, 0, 0, 1), kArGreen) << "the mask drops the mirror bit";
}

// Tile elements: a persistent room keeps them as they were changed; a load
// brings back each field.
TEST_F(Check27TileRooms, TileElementsThroughAPersistentRoomAndALoad)
{
    MakeSet("ar_split");
    const double surface = Real("surface_create", {Num(8), Num(8)});
    Real("surface_set_target", {Num(surface)});
    Real("draw_clear_alpha", {Num(0x0000FF), Num(1)});
    Real("surface_reset_target", {});
    const double sprite =
        Real("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0), Num(0), Num(0)});
    ASSERT_GE(sprite, 0);
    g_RunRoom->m_persistent = true;
    const double layer = Real("layer_create", {Num(0), Str("Old")});
    const double shown =
        Real("layer_tile_create", {Num(layer), Num(30), Num(30), Num(sprite), Num(0), Num(0), Num(8), Num(8)});
    const double hidden =
        Real("layer_tile_create", {Num(layer), Num(60), Num(30), Num(sprite), Num(1), Num(2), Num(3), Num(4)});
    Real("layer_tile_visible", {Num(hidden), Num(0)});
    Real("layer_tile_xscale", {Num(shown), Num(2)});
    Real("layer_tile_alpha", {Num(hidden), Num(0.5)});
    Real("layer_tile_blend", {Num(hidden), Num(0x123456)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(45, 33), kArRed);
    GoTo(1);
    GoTo(0);
    EXPECT_EQ(Real("layer_tile_get_xscale", {Num(shown)}), 2.0);
    EXPECT_EQ(Real("layer_tile_get_visible", {Num(hidden)}), 0.0);
    EXPECT_EQ(ScreenPixelAt(45, 33), kArRed);
    Real("game_save", {Str("tiles.sav")});
    Step(1);
    Real("layer_tile_destroy", {Num(hidden)});
    Real("layer_tile_x", {Num(shown), Num(200)});
    Step(1);
    Real("game_load", {Str("tiles.sav")});
    Step(2);
    EXPECT_EQ(ScreenPixelAt(45, 33), kArRed);
    EXPECT_EQ(ScreenPixelAt(65, 33), kRoomColour);
    EXPECT_EQ(ScreenPixelAt(203, 33), kRoomColour);
    Real("surface_free", {Num(surface)});
}

// A point just inside a map's last column or row lies in that cell: for a
// tile size whose reciprocal rounds up, the cell queries still name it.
TEST_F(Check27TileRooms, APointJustInsideTheLastCellNamesIt)
{
    MakeSet("ar_split");
    static const uint32_t frames[2] = {0, 0};
    auto* narrow = new CBackground();
    narrow->m_tileWidth = narrow->m_tileHeight = 3;
    narrow->m_columns = 1;
    narrow->m_framesPerTile = 1;
    narrow->m_tileCount = 2;
    narrow->m_frameTable = reinterpret_cast<const uint8_t*>(frames);
    const int32_t set = Background_Add(narrow, "ar_narrow");
    const double layer = Real("layer_create", {Num(0), Str("Narrow")});
    const double map = Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(set), Num(5), Num(5)});
    ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(4), Num(4)}), 1.0);
    // 15 - 2^-20: inside column and row 4, whose product by 1/3 rounds to 5.
    const double inside = std::nextafter(15.0f, 0.0f);
    ASSERT_EQ(std::floor(static_cast<float>(inside) * (1 / 3.0f)), 5.0f);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(inside), Num(1)}), 4.0);
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {Num(map), Num(1), Num(inside)}), 4.0);
    EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(inside), Num(inside)}), 1.0);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(15), Num(1)}), -1.0);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(0), Num(0)}), 0.0);
}
