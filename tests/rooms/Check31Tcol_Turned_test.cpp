// A room's tilemap of one precise tile laid plain, mirrored, flipped and
// turned, met by the point, rectangle and placement built-ins pixel by
// pixel, before and after its layer is moved, and at the map's last column.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Instance.h"
#include "rooms/Tilemap.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::Real;

// The tile set image, 16 x 8: cell 0 clear, cell 1 (tile 1) with a bar of
// three solid pixels at the left of its top row. Sprite 1 is a one-pixel
// precise probe for the mover.
constexpr int32_t kCheck31TcolW = 16, kCheck31TcolH = 8, kCheck31TcolTile = 8;
constexpr uint32_t kCheck31TcolMirror = 1u << 28, kCheck31TcolFlip = 1u << 29, kCheck31TcolTurn = 1u << 30;

using Check31TcolPixels = std::set<std::pair<int32_t, int32_t>>;

struct Check31TcolTurned : RunnerRoomGameTest {
    Check31TcolTurned()
    {
        projectName = "TurnedTiles";
        PackObjectType mover;
        mover.name = "obj_probe";
        mover.sprite = 1;
        objects = {mover};
    }
    void AdjustGame(PackGame& g) override
    {
        std::vector<uint8_t> pixels(size_t(kCheck31TcolW) * kCheck31TcolH * 4, 0);
        for (int x = kCheck31TcolTile; x < kCheck31TcolTile + 3; ++x) {
            const uint32_t c = 0xFF0000FFu;
            memcpy(&pixels[size_t(x) * 4], &c, 4);
        }
        tilepack::AddPage(g, kCheck31TcolW, kCheck31TcolH, pixels);
        g.texturePageEntries = {tilepack::Entry(0, kCheck31TcolW, kCheck31TcolH),
                                tilepack::Entry(kCheck31TcolTile, 1, 1)};

        std::vector<uint8_t> mask(Pack_MaskSize(kCheck31TcolW, kCheck31TcolH), 0);
        mask[1] = 0xE0;  // pixels 8..10 of row 0
        g.sprites = {tilepack::TileImage(kCheck31TcolW, kCheck31TcolH, 1, mask), tilepack::ProbeDot()};
        g.backgrounds = {tilepack::TileSet(kCheck31TcolTile, 2, 2, {0, 1})};  // collisions by the image's sprite

        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {
            tilepack::FieldLayer(),
            tilepack::TilesLayer(4, 1, {1, 1 | kCheck31TcolMirror, 1 | kCheck31TcolFlip, 1 | kCheck31TcolTurn})};
    }
    RValue MapRef() const { return tilepack::MapRef(map); }
    // The tile-local pixels of cell `cell` (its map at ox, oy) that each query meets.
    void Scan(int32_t cell, float ox, float oy, Check31TcolPixels& byPoint, Check31TcolPixels& byRect,
              Check31TcolPixels& byPlace)
    {
        for (int32_t y = 0; y < kCheck31TcolTile; ++y)
            for (int32_t x = 0; x < kCheck31TcolTile; ++x) {
                const double px = ox + cell * kCheck31TcolTile + x, py = oy + y;
                if (Real("position_meeting", {Num(px), Num(py), MapRef()}) == 1.0) byPoint.insert({x, y});
                if (Real("collision_rectangle",
                         {Num(px), Num(py), Num(px + 0.5), Num(py + 0.5), MapRef(), Num(1), Num(0)}) == map)
                    byRect.insert({x, y});
                if (Real("place_meeting", {Num(px), Num(py), MapRef()}, probe) == 1.0) byPlace.insert({x, y});
            }
    }
    double map = -1;
    CInstance* probe = nullptr;
};

}  // namespace

TEST_F(Check31TcolTurned, TurnedTilesMeetTheQueriesWhereTheirImageIsTurnedAlsoOnAMovedLayer)
{
    Step(2);
    map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    probe = Instance_FindById(int32_t(Real("instance_create_layer", {Num(200), Num(200), Str("Field"), Num(0)})));
    ASSERT_NE(probe, nullptr);
    const Check31TcolPixels expected[4] = {
        {{0, 0}, {1, 0}, {2, 0}},  // plain
        {{7, 0}, {6, 0}, {5, 0}},  // mirrored
        {{0, 7}, {1, 7}, {2, 7}},  // flipped
        {{7, 0}, {7, 1}, {7, 2}},  // a quarter turn
    };
    for (const auto& [ox, oy] : {std::pair<float, float>{0, 0}, std::pair<float, float>{100, 36}}) {
        if (ox != 0) Real("layer_x", {Str("Tiles"), Num(ox)}), Real("layer_y", {Str("Tiles"), Num(oy)});
        for (int32_t cell = 0; cell < 4; ++cell) {
            SCOPED_TRACE(testing::Message() << "cell " << cell << " layer at " << ox << "," << oy);
            Check31TcolPixels byPoint, byRect, byPlace;
            Scan(cell, ox, oy, byPoint, byRect, byPlace);
            EXPECT_EQ(byPoint, expected[cell]);
            EXPECT_EQ(byRect, expected[cell]);
            EXPECT_EQ(byPlace, expected[cell]);
        }
        // Past the last column and row, and before the first, nothing.
        for (const auto& [x, y] : {std::pair<float, float>{ox + 32, oy}, std::pair<float, float>{ox - 1, oy},
                                   std::pair<float, float>{ox + 31, oy + 8}, std::pair<float, float>{ox, oy - 1}}) {
            EXPECT_EQ(Real("position_meeting", {Num(x), Num(y), MapRef()}), 0.0) << x << "," << y;
            EXPECT_EQ(Real("place_meeting", {Num(x), Num(y), MapRef()}, probe), 0.0) << x << "," << y;
        }
    }
    // The queries left the probe where it was.
    EXPECT_EQ(probe->m_x, 200.0f);
    EXPECT_EQ(probe->m_y, 200.0f);
}
