// A tile set read from the game's data file with the sprite of its image
// named in its record: the room's tilemap stops an instance and meets the
// shape queries as a game sees it, run by the runner on the off-screen
// driver.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "core/Array.h"
#include "objects/Instance.h"
#include "rooms/Background.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::Real;

// The tile set image, 16 x 8: cell 0 clear, cell 1 red with its right half
// clear (so a precise test sees only the left half). Sprite 0 is that
// image, sprite 1 an 8 x 8 box for the mover.
constexpr int32_t kCheck30TsW = 16, kCheck30TsH = 8, kCheck30Tile = 8;
constexpr uint32_t kCheck30Red = 0x0000FFu;

struct Check30TileDataTileSet : RunnerRoomGameTest {
    Check30TileDataTileSet()
    {
        projectName = "DataTiles";
        PackObjectType mover;
        mover.name = "obj_mover";
        mover.sprite = 1;
        objects = {mover};
    }
    void AdjustGame(PackGame& g) override
    {
        std::vector<uint8_t> pixels(size_t(kCheck30TsW) * kCheck30TsH * 4, 0);
        for (int y = 0; y < kCheck30TsH; ++y)
            for (int x = kCheck30Tile; x < kCheck30Tile + kCheck30Tile / 2; ++x) {
                const uint32_t c = 0xFF000000u | kCheck30Red;
                memcpy(&pixels[(size_t(y) * kCheck30TsW + x) * 4], &c, 4);
            }
        tilepack::AddPage(g, kCheck30TsW, kCheck30TsH, pixels);
        g.texturePageEntries = {tilepack::Entry(0, kCheck30TsW, kCheck30TsH),
                                tilepack::Entry(kCheck30Tile, kCheck30Tile, kCheck30Tile)};

        std::vector<uint8_t> mask(Pack_MaskSize(kCheck30TsW, kCheck30TsH), 0);
        for (int y = 0; y < kCheck30TsH; ++y) mask[size_t(y) * 2 + 1] = 0xF0;  // pixels 8..11 of each row
        PackSprite boxSprite;
        boxSprite.name = "spr_box";
        boxSprite.width = boxSprite.height = kCheck30Tile;
        boxSprite.bboxRight = boxSprite.bboxBottom = kCheck30Tile - 1;
        boxSprite.bboxMode = 1;
        boxSprite.collisionKind = 0;
        boxSprite.frames.push_back(1);
        g.sprites = {tilepack::TileImage(kCheck30TsW, kCheck30TsH, 1, mask), boxSprite};
        g.backgrounds = {tilepack::TileSet(kCheck30Tile, 2, 2, {0, 1})};  // collisions by the image's sprite

        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(4, 1, {0, 1, 0, 1})};
    }
    static RValue Check30Tile_Targets(std::vector<RValue> items)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, static_cast<int32_t>(items.size()));
        for (size_t k = 0; k < items.size(); ++k) a->items[k] = items[k];
        return v;
    }
};

}  // namespace

// The record names the image's sprite in its further value, which was kept
// but never read: the tile set had no sprite, so the tiles a player saw
// stopped nothing and met no query. They collide now, precisely where the
// image's mask is set.
TEST_F(Check30TileDataTileSet, TilesOfASetFromTheDataCollideThroughItsImagesMask)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    const auto mapRef = [map] {
        RValue ref;
        RValue_InitRef(&ref, 0x1000004, int32_t(map));
        return ref;
    };
    const double mover = Real("instance_create_layer", {Num(40), Num(40), Str("Field"), Num(0)});
    CInstance* self = Instance_FindById(int32_t(mover));
    ASSERT_NE(self, nullptr);
    // The tiles are drawn: the red half of tile 1 at cells 1 and 3.
    Step(1);
    ASSERT_EQ(ScreenPixelAt(9, 2), kCheck30Red);
    ASSERT_EQ(ScreenPixelAt(25, 2), kCheck30Red);

    EXPECT_EQ(Real("place_meeting", {Num(8), Num(0), mapRef()}, self), 1.0);
    EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), mapRef()}, self), 0.0) << "cell 0 is empty";
    EXPECT_EQ(Real("place_meeting", {Num(13), Num(0), mapRef()}, self), 0.0) << "only the clear half of cell 1";
    EXPECT_EQ(Real("place_meeting", {Num(24), Num(0), Check30Tile_Targets({mapRef()})}, self), 1.0);
    EXPECT_EQ(Real("position_meeting", {Num(9), Num(2), mapRef()}), 1.0);
    EXPECT_EQ(Real("position_meeting", {Num(14), Num(2), mapRef()}), 0.0);
    EXPECT_EQ(Real("collision_rectangle", {Num(0), Num(0), Num(30), Num(7), mapRef(), Num(1), Num(0)}), map);
    EXPECT_EQ(self->m_x, 40.0f);
}
