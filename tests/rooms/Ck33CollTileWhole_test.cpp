// Placement of a plain box against a tilemap of one solid tile, in float
// and whole-pixel box modes, with a plain and a precise tile set: the box
// meets the tile wherever the two share a pixel.
#include <gtest/gtest.h>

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
using tilepack::Real;

struct Ck33CollTileGame : RunnerRoomGameTest {
    bool whole = false;
    int32_t tileKind = 0;
    Ck33CollTileGame()
    {
        projectName = "TileWhole";
        PackObjectType mover;
        mover.name = "obj_mover";
        mover.sprite = 1;
        objects = {mover};
    }
    void AdjustGame(PackGame& g) override
    {
        if (whole) g.options.flags |= PackOption_InclusiveBoundingBoxes;
        tilepack::AddPage(g, 32, 16, std::vector<uint8_t>(size_t(32) * 16 * 4, 0xFF));
        g.texturePageEntries = {tilepack::Entry(0, 32, 16), tilepack::Entry(0, 16, 16)};
        PackSprite image = tilepack::TileImage(32, 16, tileKind, std::vector<uint8_t>(Pack_MaskSize(32, 16), 0xFF));
        image.bboxMode = 1;
        PackSprite mover;
        mover.name = "spr_box";
        mover.width = mover.height = 16;
        mover.bboxRight = mover.bboxBottom = 15;
        mover.bboxMode = 1;
        mover.collisionKind = 0;
        mover.frames.push_back(1);
        mover.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(16, 16), 0xFF));
        g.sprites = {image, mover};
        g.backgrounds = {tilepack::TileSet(16, 2, 2, {0, 1})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        std::vector<uint32_t> cells(16, 0);
        cells[1 * 4 + 2] = 1;  // column 2, row 1: pixels 32..47 x 16..31
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(4, 4, cells)};
    }
    RValue MapRef() const { return tilepack::MapRef(map); }
    double map = -1;
    // The places of the mover's box (16 x 16 at its top left) that meet the
    // one solid tile, pixels 32..47 x 16..31: along a row through it, and
    // down a column through it.
    void ExpectMeetsWhereTheBoxOverlaps()
    {
        Step(1);
        map = Real("layer_tilemap_get_id", {Str("Tiles")});
        ASSERT_GE(map, 0);
        CInstance* m =
            Instance_FindById(int32_t(Real("instance_create_layer", {Num(0), Num(16), Str("Field"), Num(0)})));
        ASSERT_NE(m, nullptr);
        std::vector<int32_t> across, down, expectedAcross, expectedDown;
        for (int32_t x = 10; x <= 52; ++x) {
            if (Real("place_meeting", {Num(x), Num(16), MapRef()}, m) == 1.0) across.push_back(x);
            if (x >= 17 && x <= 47) expectedAcross.push_back(x);
        }
        for (int32_t y = -6; y <= 36; ++y) {
            if (Real("place_meeting", {Num(32), Num(y), MapRef()}, m) == 1.0) down.push_back(y);
            if (y >= 1 && y <= 31) expectedDown.push_back(y);
        }
        EXPECT_EQ(across, expectedAcross);
        EXPECT_EQ(down, expectedDown);
        EXPECT_EQ(m->m_x, 0.0f);
        EXPECT_EQ(m->m_y, 16.0f);
    }
};
struct Ck33CollTileWhole : Ck33CollTileGame {
    Ck33CollTileWhole() { whole = true; }
};
struct Ck33CollTileWholePrecise : Ck33CollTileGame {
    Ck33CollTileWholePrecise()
    {
        whole = true;
        tileKind = 1;
    }
};
struct Ck33CollTilePrecise : Ck33CollTileGame {
    Ck33CollTilePrecise() { tileKind = 1; }
};
// A box whose last column or row is the tile's first meets it, as one whose
// first is the tile's last does, in both box modes and with either mask kind.
TEST_F(Ck33CollTileGame, ABoxOverlappingATileByOnePixelMeetsItOnEverySide) { ExpectMeetsWhereTheBoxOverlaps(); }
TEST_F(Ck33CollTileWhole, ABoxOverlappingATileByOnePixelMeetsItOnEverySide) { ExpectMeetsWhereTheBoxOverlaps(); }
TEST_F(Ck33CollTileWholePrecise, ABoxOverlappingATileByOnePixelMeetsItOnEverySide) { ExpectMeetsWhereTheBoxOverlaps(); }
TEST_F(Ck33CollTilePrecise, ABoxOverlappingATileByOnePixelMeetsItOnEverySide) { ExpectMeetsWhereTheBoxOverlaps(); }

}  // namespace
