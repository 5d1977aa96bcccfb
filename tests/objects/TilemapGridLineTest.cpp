// collision_line against a tilemap whose tiles are solid over their
// rectangles (no precise masks): a level or upright line lying on a line of
// the tile grid, and a line of no length, meet the tiles whose first pixel
// row or column they run along, as they meet an instance's box there and
// as they meet the same tiles tested precisely. The separating-axis test
// counted a touch as a miss, so a level line at a multiple of the tile
// height crossed a solid map without meeting it.
#include "TilemapTargetsTest.h"

namespace {

using Check27InstTileLines = TilemapTargets;

// A tile set image 8 x 4 whose mask has every bit set: the same tiles, precise.
bool GetPreciseTileSet(int32_t sprite, TileSetSprite* out)
{
    static const uint8_t kSolid[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (sprite != 0) return false;
    *out = TileSetSprite{8, 4, true, COLLISION_KIND_PRECISE, kSolid};
    return true;
}

}  // namespace

TEST_F(Check27InstTileLines, GridLinesMeetTheTilesTheyRunAlong)
{
    // Map A covers 0..12 on both axes in 4 x 4 tiles, every one solid.
    const uint64_t a = PayloadOf(mapA);
    struct Case {
        float x1, y1, x2, y2;
        uint64_t expected;
    };
    const Case cases[] = {
        {-10, 4, 30, 4, a},      // level, on the top of row 1
        {-10, 0, 30, 0, a},      // level, on the map's top edge
        {30, 8, -10, 8, a},      // level, drawn right to left
        {8, -10, 8, 30, a},      // upright, on the left of column 2
        {0, 30, 0, -10, a},      // upright, on the map's left edge
        {4, 4, 4, 4, a},         // no length, on a tile corner
        {0, 0, 0, 0, a},         // no length, the map's first pixel
        {-10, 4, 0, 4, a},       // ending on the map's left edge
        {-10, 12, 30, 12, kNoone},  // on the map's bottom edge: below its last row
        {12, -10, 12, 30, kNoone},  // on its right edge
        {12, 12, 12, 12, kNoone},
        {-10, -0.5f, 30, -0.5f, kNoone},
        {-10, 5, 30, 5, a},      // inside a row, as before
        {-10, -4, 20, 26, a},    // slanted, as before
    };
    for (bool precise : {false, true}) {
        if (precise) g_pSpriteGetTileSet = GetPreciseTileSet;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (precise ? "precise " : "") << "(" << c.x1 << ", " << c.y1 << ")-("
                                            << c.x2 << ", " << c.y2 << ")");
            EXPECT_EQ(Payload(Call("collision_line",
                                   {Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2), Map(mapA), Num(precise), Num(0)})),
                      c.expected);
        }
    }
}

// An instance whose box covers the map answers the same level lines alike.
TEST_F(Check27InstTileLines, AnInstanceBoxMeetsTheSameLines)
{
    CInstance* box = Make(TILE_PLAYER, 8, 8);  // its box is 0..16
    for (float y : {0.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Payload(Call("collision_line", {Num(-10), Num(y), Num(30), Num(y), Num(TILE_PLAYER), Num(0), Num(0)})),
                  PayloadOf(box));
        EXPECT_EQ(Payload(Call("collision_line", {Num(-10), Num(y), Num(30), Num(y), Map(mapA), Num(0), Num(0)})),
                  PayloadOf(mapA));
    }
}
