// Tilemaps and tiles read back under the offscreen driver: mirrored, flipped
// and rotated tiles through the tile set's own texture, an untrimmed and a
// trimmed page entry (batched and per-tile paths alike), drawn by
// draw_tilemap and by a layer with an offset; the quads a view reserves;
// bad words, frames and tile sets drawing nothing; and draw_tile with the
// global mask and a negative frame. A map at a fractional place fills the
// view to its first and last rows and columns where a view edge meets a cell
// edge.
#include "render/Graphics_Primitive.h"
#include "render/Render_State.h"
#include "scene/Draw_Tilemap.h"
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "rooms/Tilemap_Collision.h"

using namespace drawtest;
using testval::Num;
using testval::Str;
using namespace tiletest;

namespace {

enum class TmSource { OwnTexture, UntrimmedEntry, TrimmedEntry };

class TilemapDrawTest : public LayerDrawTest {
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
        // Point-sampled, as the game's pixel art is drawn.
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        g_Render.textures.pageMap = savedPageMap;
        Draw_SetColour(0);
        LayerDrawTest::TearDown();
    }
    void Use(TmSource source)
    {
        set->m_hasPageEntry = source != TmSource::OwnTexture;
        TPageEntry e{};
        e.sourceWidth = e.targetWidth = e.boundingWidth = 18;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 6;
        if (source == TmSource::TrimmedEntry) {
            // Only the cells are on the page: the outer separator ring is trimmed.
            e.sourceX = e.sourceY = e.targetX = e.targetY = 1;
            e.sourceWidth = e.targetWidth = 16;
            e.sourceHeight = e.targetHeight = 4;
        }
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
    // A 4 x 2 map: plain, mirrored, flipped and rotated tile 1; then tile 2,
    // an index past the tile set, the largest index and an empty cell.
    CLayerTilemapElement* Map(float x, float y)
    {
        CLayerTilemapElement* m = Layer_AddTilemap(room, layer, tileset, x, y, 4, 2);
        const uint32_t words[8] = {1, 1 | TILE_MIRROR, 1 | TILE_FLIP, 1 | kTmRotate, 2, 5, 0x7FFFF, 0};
        std::copy(words, words + 8, m->m_cells);
        return m;
    }
    // Quadrant colours (top-left, top-right, bottom-left, bottom-right) of
    // the 4 x 4 tile at (x, y).
    static std::vector<uint32_t> Quadrants(const std::vector<uint32_t>& p, int x, int y)
    {
        return {At(p, x, y), At(p, x + 3, y), At(p, x, y + 3), At(p, x + 3, y + 3)};
    }
    // The map of Map() drawn with its top-left at (4, 8).
    static void ExpectMap(const std::vector<uint32_t>& p, const char* what)
    {
        EXPECT_EQ(Quadrants(p, 4, 8), (std::vector<uint32_t>{kTmR, kTmG, kTmB, kTmW})) << what << " plain";
        EXPECT_EQ(Quadrants(p, 8, 8), (std::vector<uint32_t>{kTmG, kTmR, kTmW, kTmB})) << what << " mirrored";
        EXPECT_EQ(Quadrants(p, 12, 8), (std::vector<uint32_t>{kTmB, kTmW, kTmR, kTmG})) << what << " flipped";
        EXPECT_EQ(Quadrants(p, 16, 8), (std::vector<uint32_t>{kTmB, kTmR, kTmW, kTmG})) << what << " rotated";
        EXPECT_EQ(Quadrants(p, 4, 12), (std::vector<uint32_t>(4, kTmYellow))) << what;
        for (int x = 8; x < 20; ++x)
            for (int y = 12; y < 16; ++y) ASSERT_EQ(At(p, x, y), kTmBlack) << what << " bad words at " << x << "," << y;
        EXPECT_EQ(At(p, 3, 8), kTmBlack) << what;
        EXPECT_EQ(At(p, 20, 8), kTmBlack) << what;
        EXPECT_EQ(At(p, 4, 7), kTmBlack) << what;
    }
};

TEST_F(TilemapDrawTest, MirroredFlippedAndRotatedTilesThroughEveryPath)
{
    const struct {
        TmSource source;
        const char* name;
    } paths[] = {
        {TmSource::OwnTexture, "own"}, {TmSource::UntrimmedEntry, "untrimmed"}, {TmSource::TrimmedEntry, "trimmed"}};
    CLayerTilemapElement* m = Map(0, 0);
    for (const auto& path : paths) {
        Use(path.source);
        // draw_tilemap places the map itself.
        ClearTo(kTmBlack);
        View(0, 0);
        RValue r = CallBuiltin("draw_tilemap", {Num(m->m_id), Num(4), Num(8)});
        RValue_Release(&r);
        ExpectMap(Frame(std::string("tilemap_") + path.name), path.name);

        // On a layer 100 pixels to the right, seen from 100 pixels to the right.
        m->m_x = 4;
        m->m_y = 8;
        layer->m_x = 100;
        ClearTo(kTmBlack);
        Room_DrawLayers(View(100, 0));
        ExpectMap(Frame(std::string("tilemap_layer_") + path.name), path.name);
        m->m_x = m->m_y = 0;
        layer->m_x = 0;
    }
}

TEST_F(TilemapDrawTest, AViewReservesOnlyTheCellsUnderIt)
{
    CLayerTilemapElement* m = Layer_AddTilemap(room, layer, tileset, 0, 0, 100, 100);
    std::fill(m->m_cells, m->m_cells + 100 * 100, 2u);
    // 10 x 8 cells of 4 x 4 pixels, aligned and not.
    for (float at : {0.0f, 2.0f, 1.5f}) {
        Tilemap_Draw(View(at, at, 40, 32), nullptr, m, 0, 0, 0);
        EXPECT_LE(Tilemap_LastReservedQuads(), 11 * 9) << at;
        EXPECT_GE(Tilemap_LastReservedQuads(), 10 * 8) << at;
        GR_Batch_Flush();
    }
    // The whole map: every cell, in blocks the batch can hold.
    Tilemap_Draw(View(0, 0, 400, 400), nullptr, m, 0, 0, 0);
    EXPECT_EQ(Tilemap_LastReservedQuads(), 100 * 100);
    const auto p = Frame("tilemap_whole");
    EXPECT_EQ(At(p, 0, 0), kTmYellow);
    EXPECT_EQ(At(p, 31, 31), kTmYellow);
    // Empty cells give their reservation back.
    std::fill(m->m_cells, m->m_cells + 100 * 100, 0u);
    const int32_t before = GR_Batch_GetInfo().count;
    Tilemap_Draw(View(0, 0, 40, 32), nullptr, m, 0, 0, 0);
    EXPECT_EQ(GR_Batch_GetInfo().count, before);
}

TEST_F(TilemapDrawTest, BadFramesAndTileSetsDrawNothing)
{
    CLayerTilemapElement* m = Map(4, 8);
    const struct {
        const char* what;
        void (*spoil)(CLayerTilemapElement* m, CBackground* set);
    } cases[] = {
        {"frame past the frame count", [](CLayerTilemapElement* m, CBackground*) { m->m_frame = 1; }},
        {"negative frame", [](CLayerTilemapElement* m, CBackground*) { m->m_frame = -1; }},
        {"no columns", [](CLayerTilemapElement*, CBackground* s) { s->m_columns = 0; }},
        {"no tile width", [](CLayerTilemapElement*, CBackground* s) { s->m_tileWidth = 0; }},
        {"no frames", [](CLayerTilemapElement*, CBackground* s) { s->m_framesPerTile = 0; }},
        {"no texture", [](CLayerTilemapElement*, CBackground* s) { s->m_textureId = -1; }},
        {"page outside the page map",
         [](CLayerTilemapElement*, CBackground* s) {
             s->m_hasPageEntry = true;
             s->m_pageEntry.texturePage = 7;
         }},
    };
    for (const auto& c : cases) {
        const CBackground kept = *set;
        c.spoil(m, set);
        ClearTo(kTmBlack);
        Room_DrawLayers(View(0, 0));
        const auto p = Frame("tilemap_bad");
        EXPECT_EQ(std::count(p.begin(), p.end(), kTmBlack), W * H) << c.what;
        *set = kept;
        m->m_frame = 0;
    }
}

TEST_F(TilemapDrawTest, DrawTileWithMaskFramesAndBadIndices)
{
    ErrorCapture errors;
    Draw_SetColour(0xFFFFFF);
    View(0, 0);
    ClearTo(kTmBlack);
    auto drawTile = [&](uint32_t word, double frame, float x, float y) {
        RValue r =
            CallBuiltin("draw_tile", {Num(tileset), Num(static_cast<int32_t>(word)), Num(frame), Num(x), Num(y)});
        RValue_Release(&r);
    };
    drawTile(1 | TILE_MIRROR, 0, 4, 4);
    drawTile(kTmRotate | 3, 0, 12, 4);  // index 3 of 3 tiles: refused
    g_TilemapGlobalMask = 0x7FFFF;      // the mirror bit is masked away
    drawTile(1 | TILE_MIRROR | TILE_FLIP, 0, 4, 12);
    g_TilemapGlobalMask = 0x7FFFFFFF;

    // Two frames per tile: tile 1 shows cell 1, then cell 2; frame -1 is its last.
    const uint32_t twoFrames[6] = {0, 0, 1, 2, 2, 1};
    set->m_framesPerTile = 2;
    set->m_frameTable = reinterpret_cast<const uint8_t*>(twoFrames);
    drawTile(1, -1, 20, 4);
    drawTile(1, -2, 20, 12);
    const auto p = Frame("draw_tile");
    EXPECT_EQ(Quadrants(p, 4, 4), (std::vector<uint32_t>{kTmG, kTmR, kTmW, kTmB}));
    EXPECT_EQ(Quadrants(p, 12, 4), (std::vector<uint32_t>(4, kTmBlack)));
    EXPECT_EQ(Quadrants(p, 4, 12), (std::vector<uint32_t>{kTmR, kTmG, kTmB, kTmW}));
    EXPECT_EQ(Quadrants(p, 20, 4), (std::vector<uint32_t>(4, kTmYellow)));
    EXPECT_EQ(Quadrants(p, 20, 12), (std::vector<uint32_t>{kTmR, kTmG, kTmB, kTmW}));
    EXPECT_NE(errors.Text().find("draw_tile() - tile index outside tile set count"), std::string::npos);
}

TEST_F(TilemapDrawTest, AMapAtAFractionFillsTheViewToItsEdges)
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
        if (pass == 1) Use(TmSource::TrimmedEntry);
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
