// Tilemaps read back where a view edge meets a cell edge: a map at a
// fractional place fills the view to its first and last rows and columns,
// through the tile set's own texture and a trimmed page entry alike.
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Draw_Tilemap.h"

using namespace drawtest;
using testval::Num;
using testval::Str;
using namespace tiletest;

namespace {

class Audit32TileDraw : public LayerDrawTest {
protected:
    int32_t tileset = -1;
    CBackground* set = nullptr;
    CLayer* layer = nullptr;
    std::vector<int32_t> savedPageMap;

    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        savedPageMap = g_Render.textures.pageMap;
        const std::vector<uint32_t> image = TileSetImage();
        const int32_t texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
        ASSERT_GE(texture, 0);
        g_Render.textures.pageMap = {texture};
        Background_InitAll();
        set = TileSetOn(texture);
        tileset = Background_Add(set, "tiles");
        layer = Layer_Create(room, 0, "Tiles");
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        g_Render.textures.pageMap = savedPageMap;
        LayerDrawTest::TearDown();
    }
    // The tile set's image as a page entry with the separator ring trimmed.
    void UseTrimmedEntry()
    {
        set->m_hasPageEntry = true;
        TPageEntry e{};
        e.boundingWidth = 18;
        e.boundingHeight = 6;
        e.sourceX = e.sourceY = e.targetX = e.targetY = 1;
        e.sourceWidth = e.targetWidth = 16;
        e.sourceHeight = e.targetHeight = 4;
        set->m_pageEntry = e;
    }
    // A 20 x 20 map of yellow tiles (4 x 4 pixels) at (x, y), made and
    // filled through the built-ins.
    int32_t YellowMap(double x, double y)
    {
        RValue r = CallBuiltin("layer_tilemap_create", {Str("Tiles"), Num(x), Num(y), Num(tileset), Num(20), Num(20)});
        const int32_t id = static_cast<int32_t>(r.bits & 0xFFFFFFFFu);
        RValue_Release(&r);
        RValue c = CallBuiltin("tilemap_clear", {Num(id), Num(2)});
        RValue_Release(&c);
        return id;
    }
};

TEST_F(Audit32TileDraw, AMapAtAFractionFillsTheViewToItsEdges)
{
    const struct {
        float mapX, mapY, viewX, viewY;
        const char* what;
    } cases[] = {
        // The view's left and top edges on a cell edge of the map cut to
        // whole pixels: the first column and row are the previous cells'.
        {0.75f, 0.75f, 8, 8, "map at +0.75, view on a cell edge"},
        {8.6f, 4.9f, 12, 8, "map at +8.6/+4.9"},
        // The view's right and bottom edges just past a cell edge.
        {-0.75f, -0.75f, 7.8f, 7.8f, "map at -0.75, view at 7.8"},
        {0.25f, 0.25f, 8, 8, "map at +0.25"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) UseTrimmedEntry();
        for (const auto& c : cases) {
            const int32_t id = YellowMap(c.mapX, c.mapY);
            ClearTo(kTmBlack);
            Room_DrawLayers(View(c.viewX, c.viewY));
            const auto p = Frame("a32tile_edges");
            const auto yellow = static_cast<int64_t>(std::count(p.begin(), p.end(), kTmYellow));
            EXPECT_EQ(yellow, int64_t{W} * H) << c.what << (pass ? " (trimmed)" : " (own texture)") << ": " << std::hex
                                              << At(p, 0, 0) << " " << At(p, W - 1, H - 1);
            RValue r = CallBuiltin("layer_tilemap_destroy", {Num(id)});
            RValue_Release(&r);
        }
    }
}

}  // namespace
