// Placement of a plain box against a tilemap of one solid tile, in float
// and whole-pixel box modes, with a plain and a precise tile set: the box
// meets the tile wherever the two share a pixel.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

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
        std::vector<uint8_t> pixels(size_t(32) * 16 * 4, 0xFF);
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(32, 16, 0, pixels);
        g.texturePages.push_back(page);
        PackTPageEntry all;
        all.sourceWidth = all.targetWidth = all.boundingWidth = 32;
        all.sourceHeight = all.targetHeight = all.boundingHeight = 16;
        PackTPageEntry box;
        box.sourceWidth = box.targetWidth = box.boundingWidth = 16;
        box.sourceHeight = box.targetHeight = box.boundingHeight = 16;
        g.texturePageEntries = {all, box};
        PackSprite image;
        image.name = "spr_tiles";
        image.width = 32;
        image.height = 16;
        image.bboxRight = 31;
        image.bboxBottom = 15;
        image.bboxMode = 1;
        image.collisionKind = tileKind;
        image.frames.push_back(0);
        image.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(32, 16), 0xFF));
        PackSprite mover;
        mover.name = "spr_box";
        mover.width = mover.height = 16;
        mover.bboxRight = mover.bboxBottom = 15;
        mover.bboxMode = 1;
        mover.collisionKind = 0;
        mover.frames.push_back(1);
        mover.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(16, 16), 0xFF));
        g.sprites = {image, mover};
        PackBackground set;
        set.name = "ts_tiles";
        set.pageEntry = 0;
        PackTileSet ts;
        ts.tileWidth = ts.tileHeight = 16;
        ts.columns = 2;
        ts.tileCount = 2;
        ts.further = 0;
        ts.frameTable = {0, 1};
        set.tileSet = ts;
        g.backgrounds = {set};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        PackLayer tiles;
        tiles.name = "Tiles";
        tiles.id = 1;
        tiles.type = 4;
        tiles.depth = 100;
        tiles.tileset = 0;
        tiles.tilemapWidth = 4;
        tiles.tilemapHeight = 4;
        tiles.cells = std::vector<uint32_t>(16, 0);
        tiles.cells[1 * 4 + 2] = 1;  // column 2, row 1: pixels 32..47 x 16..31
        PackLayer field;
        field.name = "Field";
        field.id = 2;
        field.type = 2;
        room.layers = {field, tiles};
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    RValue MapRef() const
    {
        RValue ref;
        RValue_InitRef(&ref, 0x1000004, int32_t(map));
        return ref;
    }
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
