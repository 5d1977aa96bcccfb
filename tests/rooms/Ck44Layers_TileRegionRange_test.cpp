// The source region of a tile element (left, top, width, height) given as
// numbers past the 32-bit range is held at the range's nearest end, as a
// sprite's origin and rectangle are: kept to its low word, 2^32 + 8 was a
// width of 8 and 2^32 + 16 a left edge of 16, so the tile showed a part of
// its sprite that no number of the call named.
#include <limits>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace Ck44Layers {

constexpr double kCk44Region2p32 = 4294967296.0;

struct Ck44LayersTileRegion : LayerGame {};

TEST_F(Ck44LayersTileRegion, ARegionPastTheRangeIsHeldAtItsEnds)
{
    const double layer = Real("layer_create", {Num(0), Str("Tiles")});
    constexpr double kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const struct {
        double left, top, width, height;
        std::vector<double> region;
    } cases[] = {
        {16, 32, 8, 8, {16, 32, 8, 8}},
        {kCk44Region2p32 + 16, -kCk44Region2p32 - 1, kCk44Region2p32 + 8, 1e20, {kMax, kMin, kMax, kMax}},
        {-1e300, 2147483647.0, -2147483648.0, kCk44Region2p32 * 3 + 4, {kMin, kMax, kMin, kMax}},
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 4.7, -4.7,
         {kMax, kMin, 4, -4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.width << ", " << c.height);
        const double tile = Real("layer_tile_create", {Num(layer), Num(0), Num(0), Num(1), Num(c.left), Num(c.top),
                                                      Num(c.width), Num(c.height)});
        ASSERT_GE(tile, 0);
        EXPECT_EQ(Array("layer_tile_get_region", {Num(tile)}), c.region) << "made";
        Real("layer_tile_region", {Num(tile), Num(0), Num(0), Num(1), Num(1)});
        Real("layer_tile_region", {Num(tile), Num(c.left), Num(c.top), Num(c.width), Num(c.height)});
        EXPECT_EQ(Array("layer_tile_get_region", {Num(tile)}), c.region) << "set";
        Real("layer_tile_destroy", {Num(tile)});
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck44Layers
