// A tilemap drawn through a trimmed page entry (one region drawn per tile)
// visits only the cells under the view, as the batched path does: a large
// map costs what the view shows, not what the map holds.
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Draw_Tilemap.h"

using namespace drawtest;
using namespace tiletest;

namespace {

class LayerCheck15TilemapDraw : public LayerDrawTest {
protected:
    std::vector<int32_t> check15PageMap;

    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        check15PageMap = g_Render.textures.pageMap;
    }
    void TearDown() override
    {
        g_Render.textures.pageMap = check15PageMap;
        LayerDrawTest::TearDown();
    }
};

}  // namespace

TEST_F(LayerCheck15TilemapDraw, TrimmedTileSetDrawsOnlyTheCellsInView)
{
    const std::vector<uint32_t> image = TileSetImage();
    const int32_t texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
    ASSERT_GE(texture, 0);
    g_Render.textures.pageMap = {texture};
    Background_InitAll();
    CBackground* set = TileSetOn(texture);
    const int32_t tileset = Background_Add(set, "tiles");
    set->m_hasPageEntry = true;
    TPageEntry e{};
    e.boundingWidth = 18;
    e.boundingHeight = 6;
    // Trimmed: only the cells are on the page.
    e.sourceX = e.sourceY = e.targetX = e.targetY = 1;
    e.sourceWidth = e.targetWidth = 16;
    e.sourceHeight = e.targetHeight = 4;
    set->m_pageEntry = e;

    CLayer* layer = Layer_Create(room, 0, "Tiles");
    CLayerTilemapElement* m = Layer_AddTilemap(room, layer, tileset, 0, 0, 30, 30);
    ASSERT_NE(m, nullptr);
    std::fill(m->m_cells, m->m_cells + 30 * 30, 2u);
    ClearTo(kTmBlack);
    GR_Batch_Flush();
    // 10 x 8 cells of 4 x 4 pixels under the view, one more each way when unaligned.
    Tilemap_Draw(View(2, 2, 40, 32), nullptr, m, 0, 0, 0);
    const int32_t vertices = GR_Batch_GetInfo().count;
    EXPECT_GT(vertices, 0);
    EXPECT_LE(vertices, 6 * 11 * 9);
    const auto p = Frame("check15_trimmed_view");
    EXPECT_EQ(At(p, 0, 0), kTmYellow);
    EXPECT_EQ(At(p, W - 1, H - 1), kTmYellow);
}
