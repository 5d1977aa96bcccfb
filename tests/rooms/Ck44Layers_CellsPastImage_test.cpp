// A tile set whose data names image cells that lie outside its image (more
// columns than the image is wide, or frame-table entries past its last row)
// draws nothing for those cells: read through the texture page, they showed
// the pixels of whatever image the page holds beside the tile set's. The
// load says so on the error console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"

namespace Ck44Layers {

using testval::Str;
using tilepack::Real;

// The page is 32 x 8: cell 1 the quadrants, then green and blue 8 x 8
// squares. The tile set's image is only the page's first 16 x 8 pixels (its
// cells 0 and 1), but its data says 4 columns; its frame table shows tile i
// as cell i, and tile 4 as cell 9 (row 2 of 4 columns).
struct Ck44LayersCellsPastImage : runnerroom::RunnerRoomGameTest {
    Ck44LayersCellsPastImage() { projectName = "CellsPastImage"; }
    void AdjustGame(PackGame& g) override
    {
        tilepack::AddPage(g, tilepack::kQuadW, tilepack::kQuadH, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, 16, 8)};
        g.sprites = {tilepack::TileImage(16, 8, 0, std::vector<uint8_t>(Pack_MaskSize(16, 8), 0xFF))};
        g.backgrounds = {tilepack::TileSet(8, 4, 5, {0, 1, 2, 3, 9})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(4, 1, {1, 2, 3, 4})};
    }
};

TEST_F(Ck44LayersCellsPastImage, CellsOutsideTheImageDrawNothing)
{
    Step(2);
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    // Tile 1, inside the image, shows its quadrants.
    EXPECT_EQ(ScreenPixelAt(1, 1), 0x0000FFu);
    EXPECT_EQ(ScreenPixelAt(6, 1), 0x00FF00u);
    EXPECT_EQ(ScreenPixelAt(1, 6), 0xFF0000u);
    // Tiles 2, 3 and 4 name cells the image does not hold.
    for (int32_t x : {9, 14, 17, 22, 25, 30})
        for (int32_t y : {1, 6}) EXPECT_EQ(ScreenPixelAt(x, y), runnerroom::kRoomColour) << x << ", " << y;
    // The load said so, once.
    const std::string said = consoles.error.Text();
    const std::string line = "Tile set at ";
    const size_t at = said.find(line);
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_NE(said.find("names cell 2, which its 16 x 8 image does not hold (2 x 1 cells)", at), std::string::npos)
        << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
}

}  // namespace Ck44Layers
