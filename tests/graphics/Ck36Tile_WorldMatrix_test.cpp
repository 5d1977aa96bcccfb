// draw_tilemap under a world matrix: the cells the matrix brings under the
// view are drawn (a map drawn at half size fills the view it covers), while
// without one the drawing still visits only the cells under the view.
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Draw_Tilemap.h"

using namespace drawtest;
using testval::Num;
using namespace tiletest;

namespace {

class Ck36TileWorldMatrix : public LayerDrawTest {
protected:
    int32_t ck36Tileset = -1;
    CBackground* ck36Set = nullptr;
    CLayer* ck36Layer = nullptr;
    std::vector<int32_t> ck36PageMap;

    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        if (Function_FindBuiltin("matrix_set") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        ck36PageMap = g_Render.textures.pageMap;
        const std::vector<uint32_t> image = TileSetImage();
        const int32_t texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
        ASSERT_GE(texture, 0);
        g_Render.textures.pageMap = {texture};
        Background_InitAll();
        ck36Set = TileSetOn(texture);
        ck36Tileset = Background_Add(ck36Set, "tiles");
        ck36Layer = Layer_Create(room, 0, "Tiles");
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        Ck36World({0, 0, 0, 0, 0, 0, 1, 1, 1});
        g_Render.textures.pageMap = ck36PageMap;
        LayerDrawTest::TearDown();
    }
    // matrix_set(matrix_world, matrix_build(...)) as a script does it.
    static void Ck36World(const std::vector<double>& build)
    {
        std::vector<RValue> args;
        for (double v : build) args.push_back(Num(v));
        RValue m = CallBuiltin("matrix_build", std::move(args));
        RValue r = CallBuiltin("matrix_set", {Num(2), m});
        RValue_Release(&r);
        RValue_Release(&m);
    }
    // The tile set through a trimmed page entry (one part drawn per tile).
    void Ck36UseTrimmedEntry()
    {
        ck36Set->m_hasPageEntry = true;
        TPageEntry e{};
        e.boundingWidth = 18;
        e.boundingHeight = 6;
        e.sourceX = e.sourceY = e.targetX = e.targetY = 1;
        e.sourceWidth = e.targetWidth = 16;
        e.sourceHeight = e.targetHeight = 4;
        ck36Set->m_pageEntry = e;
    }
};

}  // namespace

TEST_F(Ck36TileWorldMatrix, CellsTheMatrixBringsUnderTheViewAreDrawn)
{
    // 20 x 20 yellow cells of 4 x 4 pixels: 80 pixels a side, 40 at half size.
    CLayerTilemapElement* m = Layer_AddTilemap(room, ck36Layer, ck36Tileset, 0, 0, 20, 20);
    ASSERT_NE(m, nullptr);
    std::fill(m->m_cells, m->m_cells + 400, 2u);
    const struct {
        const char* what;
        std::vector<double> build;
    } cases[] = {
        {"half size", {0, 0, 0, 0, 0, 0, 0.5, 0.5, 1}},
        {"half size turned about the view's far corner", {32, 32, 0, 0, 0, 180, 0.5, 0.5, 1}},
        {"a quarter size moved left", {-4, 0, 0, 0, 0, 0, 0.25, 0.5, 1}},
    };
    for (const bool trimmed : {false, true})
        for (const auto& c : cases) {
            if (trimmed) Ck36UseTrimmedEntry();
            ClearTo(kTmBlack);
            View(0, 0);
            Ck36World(c.build);
            RValue r = CallBuiltin("draw_tilemap", {Num(m->m_id), Num(0), Num(0)});
            RValue_Release(&r);
            Ck36World({0, 0, 0, 0, 0, 0, 1, 1, 1});
            const auto p = Frame("ck36_world_matrix");
            const int32_t yellow = int32_t(std::count(p.begin(), p.end(), kTmYellow));
            // The quarter-size map is 20 pixels wide from x = -4: 16 columns shown.
            const int32_t want = c.build[6] == 0.25 ? 16 * H : W * H;
            EXPECT_EQ(yellow, want) << c.what << (trimmed ? ", trimmed entry" : "");
        }

    ck36Set->m_hasPageEntry = false;
    // Without a world matrix only the cells under the view are visited.
    Tilemap_Draw(View(0, 0), nullptr, m, 0, 0, 0);
    EXPECT_LE(Tilemap_LastReservedQuads(), 9 * 9);
    EXPECT_GE(Tilemap_LastReservedQuads(), 8 * 8);
}
