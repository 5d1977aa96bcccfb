// Tilemaps far out along a layer: a cell whose left edge lies past the int
// range in map pixels (a wide tile set on a layer scrolled far) is still
// drawn where the layer's offset brings it.
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "render/Graphics_TextureTable.h"
#include "rooms/Tilemap_Collision.h"
#include "scene/Draw_Tilemap.h"

using namespace drawtest;
using namespace tiletest;

namespace {

class ScnCheck7TilesTest : public LayerDrawTest {
protected:
    std::vector<int32_t> scnCheck7PageMap;
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        scnCheck7PageMap = g_Render.textures.pageMap;
        // Point-sampled, as the game's pixel art is drawn.
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        g_Render.textures.pageMap = scnCheck7PageMap;
        LayerDrawTest::TearDown();
    }
};

TEST_F(ScnCheck7TilesTest, CellsPastTheIntRangeDrawWhereTheLayerBringsThem)
{
    const std::vector<uint32_t> image = TileSetImage();
    const int32_t texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
    ASSERT_GE(texture, 0);
    Background_InitAll();
    // The shared tile set stretched 2^18 times across: the same texture
    // coordinates, tiles 2^20 pixels wide.
    constexpr int32_t kStretch = 1 << 18;
    CBackground* set = TileSetOn(texture);
    set->m_width = 18 * kStretch;
    set->m_tileWidth = 4 * kStretch;
    set->m_separatorX = kStretch;
    const int32_t tileset = Background_Add(set, "wide tiles");
    CLayer* layer = Layer_Create(room, 0, "Wide");
    CLayerTilemapElement* m = Layer_AddTilemap(room, layer, tileset, 0, 0, 4096, 1);
    std::fill(m->m_cells, m->m_cells + 4096, 2u);  // yellow
    // Cell 2048 starts at 2^31 in the map: at x 0 in the room.
    layer->m_x = -2147483648.0f;
    ClearTo(kTmBlack);
    Room_DrawLayers(View(0, 0));
    const auto p = Frame("scncheck7_wide_tiles");
    EXPECT_EQ(At(p, 0, 0), kTmYellow);
    EXPECT_EQ(At(p, W - 1, 3), kTmYellow);
    EXPECT_EQ(At(p, 0, 4), kTmBlack);
}

}  // namespace
