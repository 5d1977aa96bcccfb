// A room's tilemap of a tile set with quadrant-coloured, partly solid tiles
// read back from the screen and met by the collision built-ins: the eight
// mirror, flip and rotate combinations show and collide where their image
// is turned, on a moved layer; animated tiles change their picture and
// their collisions at the same step.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Instance.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;
using tilepack::MapRef;
using tilepack::Real;

constexpr int32_t kCk34TmapT = 8;
constexpr uint32_t kCk34TmapMirror = 1u << 28, kCk34TmapFlip = 1u << 29, kCk34TmapTurn = 1u << 30;

// Image cells of 8 x 8: 0 clear; 1 red, green, blue and white quadrants
// (top-left, top-right, bottom-left, bottom-right), solid over its red one
// only; 2 green and 3 blue, solid. Tile 2 shows images 2 then 3 and tile 3
// images 3 then none, two frames a second.
struct Ck34TmapTurned : RunnerRoomGameTest {
    Ck34TmapTurned()
    {
        projectName = "TmapTurned";
        PackObjectType dot;
        dot.name = "obj_dot";
        dot.sprite = 1;
        objects = {dot};
    }
    void AdjustGame(PackGame& g) override
    {
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        // Tile 1 solid over its red quadrant only; 2 and 3 solid all over.
        std::vector<uint8_t> mask(Pack_MaskSize(W, H), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int cell = 1; cell < 4; ++cell)
                    if (cell > 1 || (x < 4 && y < 4)) mask[size_t(y) * ((W + 7) / 8) + cell] |= uint8_t(0x80 >> x);
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        // The probe's one solid pixel: a pixel of tile 2's image.
        g.texturePageEntries = {tilepack::Entry(0, W, H), tilepack::Entry(16, 1, 1)};
        g.sprites = {tilepack::TileImage(W, H, 1, mask), tilepack::ProbeDot()};

        PackBackground set = tilepack::TileSet(kCk34TmapT, 4, 4, {0, 0, 1, 1, 2, 3, 3, 0});
        set.tileSet->framesPerTile = 2;
        set.tileSet->frameLength = 500000;
        g.backgrounds = {set};

        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(8, 4, std::vector<uint32_t>(32, 0))};
    }
    // The screen pixel as 0xBBGGRR.
    static uint32_t Ck34TmapAt(int32_t x, int32_t y) { return ScreenPixelAt(x, y); }
};

}  // namespace

TEST_F(Ck34TmapTurned, EveryMirrorFlipAndRotateCombinationCollidesWhereItIsDrawn)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    CInstance* dot =
        Instance_FindById(int32_t(Real("instance_create_layer", {Num(300), Num(200), Str("Field"), Num(0)})));
    ASSERT_NE(dot, nullptr);
    const struct {
        uint32_t bits;
        uint32_t corners[4];  // top-left, top-right, bottom-left, bottom-right on screen
    } cases[8] = {
        {0, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}},
        {kCk34TmapMirror, {0x00FF00, 0x0000FF, 0xFFFFFF, 0xFF0000}},
        {kCk34TmapFlip, {0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00}},
        {kCk34TmapMirror | kCk34TmapFlip, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF}},
        {kCk34TmapTurn, {0xFF0000, 0x0000FF, 0xFFFFFF, 0x00FF00}},
        {kCk34TmapTurn | kCk34TmapMirror, {0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF}},
        {kCk34TmapTurn | kCk34TmapFlip, {0x0000FF, 0xFF0000, 0x00FF00, 0xFFFFFF}},
        {kCk34TmapTurn | kCk34TmapMirror | kCk34TmapFlip, {0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000}},
    };
    // Row 1 of the map, one combination a cell, on a layer moved by (3, 5).
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1 | cases[i].bits), Num(i), Num(1)}), 1.0);
    Real("layer_x", {Str("Tiles"), Num(3)});
    Real("layer_y", {Str("Tiles"), Num(5)});
    Step(1);
    const char* const queries[] = {"point", "rectangle", "upright line", "level line", "ellipse", "placement"};
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "bits " << std::hex << cases[i].bits);
        const int32_t left = 3 + i * kCk34TmapT, top = 5 + kCk34TmapT;
        EXPECT_EQ(Ck34TmapAt(left, top), cases[i].corners[0]);
        EXPECT_EQ(Ck34TmapAt(left + 7, top), cases[i].corners[1]);
        EXPECT_EQ(Ck34TmapAt(left, top + 7), cases[i].corners[2]);
        EXPECT_EQ(Ck34TmapAt(left + 7, top + 7), cases[i].corners[3]);
        // Every query meets the tile exactly on its red (solid) pixels.
        int32_t wrong[6] = {0, 0, 0, 0, 0, 0}, red = 0;
        for (int32_t y = 0; y < kCk34TmapT; ++y)
            for (int32_t x = 0; x < kCk34TmapT; ++x) {
                const double X = left + x, Y = top + y;
                const bool solid = Ck34TmapAt(left + x, top + y) == 0x0000FF;
                red += solid;
                const bool met[6] = {Real("position_meeting", {Num(X), Num(Y), MapRef(map)}) == 1.0,
                                     Real("collision_rectangle", {Num(X), Num(Y), Num(X + 0.5), Num(Y + 0.5),
                                                                  MapRef(map), Num(1), Num(0)}) == map,
                                     Real("collision_line", {Num(X + 0.5), Num(Y + 0.25), Num(X + 0.5), Num(Y + 0.75),
                                                             MapRef(map), Num(1), Num(0)}) == map,
                                     Real("collision_line", {Num(X + 0.25), Num(Y + 0.5), Num(X + 0.75), Num(Y + 0.5),
                                                             MapRef(map), Num(1), Num(0)}) == map,
                                     Real("collision_ellipse", {Num(X + 0.2), Num(Y + 0.2), Num(X + 0.8), Num(Y + 0.8),
                                                                MapRef(map), Num(1), Num(0)}) == map,
                                     Real("place_meeting", {Num(X), Num(Y), MapRef(map)}, dot) == 1.0};
                for (int32_t k = 0; k < 6; ++k) wrong[k] += met[k] != solid;
            }
        EXPECT_EQ(red, 16);
        for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(wrong[k], 0) << queries[k];
    }
    EXPECT_EQ(dot->m_x, 300.0f);
    EXPECT_EQ(dot->m_y, 200.0f);
}

TEST_F(Ck34TmapTurned, AnimatedTilesChangeTheirPictureAndCollisionsAtTheSameStep)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    // Tile 2 (green, then blue) and tile 3 (blue, then nothing) side by side.
    Real("tilemap_set", {Num(map), Num(2), Num(0), Num(1)});
    Real("tilemap_set", {Num(map), Num(3), Num(1), Num(1)});
    // Two frames a second at 60 steps a second: 1/30 of a frame per step.
    std::vector<int32_t> changes;
    Step(1);
    uint32_t before = Ck34TmapAt(2, 10);
    for (int32_t s = 0; s < 100; ++s) {
        Step(1);
        const double frame = Real("tilemap_get_frame", {Num(map)});
        ASSERT_GE(frame, 0.0);
        ASSERT_LT(frame, 2.0);
        const bool second = frame >= 1.0;
        SCOPED_TRACE(testing::Message() << "step " << s << " frame " << frame);
        ASSERT_EQ(Ck34TmapAt(2, 10), second ? 0xFF0000u : 0x00FF00u);
        ASSERT_EQ(Ck34TmapAt(10, 10), second ? kRoomColour : 0xFF0000u);
        ASSERT_EQ(Real("position_meeting", {Num(2), Num(10), MapRef(map)}), 1.0);
        ASSERT_EQ(Real("position_meeting", {Num(10), Num(10), MapRef(map)}), second ? 0.0 : 1.0);
        ASSERT_EQ(Real("collision_rectangle", {Num(9), Num(9), Num(14), Num(14), MapRef(map), Num(0), Num(0)}) == map,
                  !second);
        if (Ck34TmapAt(2, 10) != before) changes.push_back(s);
        before = Ck34TmapAt(2, 10);
    }
    // A change of picture about every 30 steps (the frame is a float
    // summed step by step, so a period may take a step more).
    ASSERT_GE(changes.size(), 3u);
    for (size_t k = 1; k < changes.size(); ++k) {
        EXPECT_GE(changes[k] - changes[k - 1], 30) << k;
        EXPECT_LE(changes[k] - changes[k - 1], 31) << k;
    }
}
