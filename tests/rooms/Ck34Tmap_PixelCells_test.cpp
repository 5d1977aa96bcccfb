// The pixel built-ins of a tilemap name the cell a pixel is drawn in: the
// first pixel of every column and row belongs to that cell, also for tile
// sizes whose reciprocal is not exact in single precision (41, 47, ...).
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "rooms/Background.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// One still tile set per tile size: tile 1 is image cell 1.
const uint32_t kCk34TmapPixelFrames[2] = {0, 1};

struct Ck34TmapPixelCells : RunnerRoomGameTest {
    Ck34TmapPixelCells() { projectName = "TmapPixelCells"; }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    static int32_t Ck34TmapSet(int32_t tw, int32_t th)
    {
        auto* set = new CBackground();
        set->m_width = 2 * tw;
        set->m_height = th;
        set->m_tileWidth = tw;
        set->m_tileHeight = th;
        set->m_columns = 2;
        set->m_framesPerTile = 1;
        set->m_tileCount = 2;
        set->m_frameTable = reinterpret_cast<const uint8_t*>(kCk34TmapPixelFrames);
        return Background_Add(set, "cells");
    }
};

}  // namespace

TEST_F(Ck34TmapPixelCells, TheFirstPixelOfEachCellNamesThatCell)
{
    Step(1);
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    const struct {
        int32_t tw, th;
        double ox, oy;  // the layer's offset
    } sizes[] = {{41, 47, 0, 0}, {55, 61, 0, 0}, {82, 97, 0, 0}, {8, 16, 0, 0}, {41, 47, 12.5, 3}, {110, 3, 0, 0}};
    int32_t n = 0;
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.tw << " x " << s.th << " at " << s.ox << "," << s.oy);
        const int32_t set = Ck34TmapSet(s.tw, s.th);
        Real("layer_x", {Num(layer), Num(s.ox)});
        Real("layer_y", {Num(layer), Num(s.oy)});
        const double map = Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(set), Num(4), Num(4)});
        ASSERT_GE(map, 0);
        // Cell (c, c) holds tile 1, every other cell is empty.
        for (int32_t c = 0; c < 4; ++c) ASSERT_EQ(Real("tilemap_set", {Num(map), Num(1), Num(c), Num(c)}), 1.0);
        for (int32_t c = 0; c < 4; ++c) {
            const double x = s.ox + c * s.tw, y = s.oy + c * s.th;
            EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(x), Num(y)}), c) << "cell " << c;
            EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {Num(map), Num(x), Num(y)}), c) << "cell " << c;
            EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(x), Num(y)}), 1.0) << "cell " << c;
            if (c > 0) {
                // Just before the cell is the one before it.
                EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(x - 0.25), Num(y)}), c - 1) << c;
                EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {Num(map), Num(x), Num(y - 0.25)}), c - 1) << c;
            }
        }
        // A write at a cell's first pixel lands in that cell.
        ASSERT_EQ(Real("tilemap_set_at_pixel", {Num(map), Num(0), Num(s.ox + s.tw), Num(s.oy + s.th)}), 1.0);
        EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(1)}), 0.0);
        EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 1.0);
        Real("layer_tilemap_destroy", {Num(map)});
        ++n;
    }
    EXPECT_EQ(n, 6);
}
