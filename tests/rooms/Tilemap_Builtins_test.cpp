// The tilemap and tile built-ins through the built-in table: tile words,
// cells and their bounds, the index test against the tile set with the two
// masks, the pixel queries, resizing, the layer_tilemap built-ins and the
// arguments draw_tile and draw_tilemap hand to the drawing.
#include "LayerGame.h"
#include "rooms/Background.h"
#include "rooms/Tilemap.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

// Tile set: 3 tiles of 8 x 4 pixels, 2 frames per tile (entry = tile * 10 + frame).
const uint32_t kTmFrames[6] = {0, 1, 10, 11, 20, 21};

struct DrawnTile {
    uint32_t entry, flags;
    float x, y, depth;
};
std::vector<DrawnTile> s_drawnTiles;
std::vector<int32_t> s_drawnMaps;

struct TilemapGame : LayerGame {
    CLayer* layer = nullptr;
    int32_t tileset = -1;

    void SetUp() override
    {
        LayerGame::SetUp();
        Background_InitAll();
        auto* b = new CBackground();
        b->m_tileWidth = 8;
        b->m_tileHeight = 4;
        b->m_columns = 3;
        b->m_framesPerTile = 2;
        b->m_tileCount = 3;
        b->m_frameTable = reinterpret_cast<const uint8_t*>(kTmFrames);
        tileset = Background_Add(b, "tiles");
        layer = Layer_Create(room, 0, "Tiles");
        layer->m_x = 100;
        layer->m_y = 50;
        g_TilemapGlobalMask = 0x7FFFFFFF;
        s_drawnTiles.clear();
        s_drawnMaps.clear();
        g_TilemapDrawHooks.drawTile = [](CBackground*, uint32_t entry, uint32_t flags, float x, float y, float d) {
            s_drawnTiles.push_back({entry, flags, x, y, d});
        };
        g_TilemapDrawHooks.drawTilemap = [](CLayerTilemapElement* m, float, float, float) {
            s_drawnMaps.push_back(m->m_id);
        };
    }
    void TearDown() override
    {
        g_TilemapDrawHooks = TilemapDrawHooks{};
        g_TilemapGlobalMask = 0x7FFFFFFF;
        Room_FreeLayers(room);
        Background_InitAll();
        LayerGame::TearDown();
    }
    // A 3 x 2 map at (4, 8) on the layer, made through the built-in.
    int32_t MakeMap(int32_t w = 3, int32_t h = 2)
    {
        RValue r = Call("layer_tilemap_create", {Str("tiles"), Num(4), Num(8), Num(tileset), Num(w), Num(h)});
        EXPECT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
        const int32_t id = static_cast<int32_t>(r.bits & 0xFFFFFFFFu);
        RValue_Release(&r);
        return id;
    }
    CLayerTilemapElement* Map(int32_t id)
    {
        return static_cast<CLayerTilemapElement*>(Room_FindElement(room, id, nullptr));
    }
};

TEST_F(TilemapGame, TileWordsAreTakenApartAndPutTogether)
{
    const struct {
        const char* name;
        double word, arg;  // arg < -1e8: one argument
        double want;
    } rows[] = {
        {"tile_set_index", 0x20000000 | 3, 7, 0x20000000 | 7},
        {"tile_set_index", 5, 0x80000, 0x80000},  // not masked: bit 19 set, index 0
        {"tile_set_mirror", 5, 1, 0x10000000 | 5},
        {"tile_set_flip", 0x20000005, 0.4, 5},
        {"tile_set_rotate", 5, 0.6, 0x40000000 | 5},
        {"tile_set_empty", 0x10000000 | 9, -1e9, 0x10000000},
        {"tile_get_empty", 0x70000000, -1e9, 1},
        {"tile_get_empty", 2, -1e9, 0},
        {"tile_get_index", 0x10080003, -1e9, 3},
        {"tile_get_mirror", 0x10000000, -1e9, 1},
        {"tile_get_flip", 0x10000000, -1e9, 0},
        {"tile_get_rotate", 0x40000000, -1e9, 1},
    };
    for (const auto& row : rows) {
        const double got = row.arg < -1e8 ? Real(row.name, {Num(row.word)}) : Real(row.name, {Num(row.word), Num(row.arg)});
        EXPECT_EQ(got, row.want) << row.name << " " << row.word;
    }
    // Built words are signed; a word with bit 31 comes back negative.
    EXPECT_EQ(Real("tile_set_rotate", {Num(-2147483648.0), Num(0)}), -2147483648.0);
    EXPECT_NE(ReportOf([&] { Call("tile_get_index", {Num(1), Num(2)}); })
                  .find("tilemap_tile_get_index() - wrong number of arguments"),
              std::string::npos);
}

TEST_F(TilemapGame, CellsAreReadAndWrittenInsideTheGridOnly)
{
    const int32_t id = MakeMap();
    EXPECT_EQ(Real("tilemap_get_width", {Num(id)}), 3);
    EXPECT_EQ(Real("tilemap_get_height", {Num(id)}), 2);
    EXPECT_EQ(Real("tilemap_get_tile_width", {Num(id)}), 8);
    EXPECT_EQ(Real("tilemap_get_tile_height", {Num(id)}), 4);

    EXPECT_EQ(Real("tilemap_set", {Num(id), Num(0x30000002), Num(2), Num(1)}), 1);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(2), Num(1)}), 0x30000002);
    // Outside the grid: -1 / false and nothing printed.
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(3), Num(0)}), -1);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(0), Num(-1)}), -1);
    EXPECT_EQ(Real("tilemap_set", {Num(id), Num(1), Num(3), Num(0)}), 0);
    EXPECT_EQ(Errors(), "");

    // Index = count is refused and leaves the cell; mask 0 lets every index pass, stored whole.
    EXPECT_EQ(Real("tilemap_set", {Num(id), Num(3), Num(0), Num(0)}), 0);
    EXPECT_EQ(Errors(), "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(0), Num(0)}), 0);
    Real("tilemap_set_mask", {Num(id), Num(0)});
    EXPECT_EQ(Real("tilemap_get_mask", {Num(id)}), 0);
    EXPECT_EQ(Real("tilemap_set", {Num(id), Num(0x10000063), Num(0), Num(0)}), 1);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(0), Num(0)}), 0x10000063);

    // The global mask narrows the drawing, never what tilemap_get returns.
    Real("tilemap_set_global_mask", {Num(0x7FFFF)});
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), 0x7FFFF);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(2), Num(1)}), 0x30000002);

    Real("tilemap_clear", {Num(id), Num(-1)});
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(1), Num(1)}), 4294967295.0);

    // Missing maps and maps of another kind.
    EXPECT_EQ(Real("tilemap_get", {Num(999), Num(0), Num(0)}), -1);
    EXPECT_EQ(Real("tilemap_get_width", {Num(999)}), -1);
    EXPECT_NE(Errors().find("tilemap_get() - couldn't find specified tilemap\n"), std::string::npos);
}

TEST_F(TilemapGame, PixelQueriesUseTheLayerOffsetAndStopAtTheGridEdge)
{
    const int32_t id = MakeMap();  // origin (104, 58), cells 8 x 4, grid 24 x 8
    Real("tilemap_set", {Num(id), Num(2), Num(0), Num(0)});
    Real("tilemap_set", {Num(id), Num(1), Num(2), Num(1)});
    const struct {
        double x, y, cellX, cellY, word;
    } rows[] = {
        {104, 58, 0, 0, 2},       // exactly the origin
        {127.9, 61.9, 2, 0, 0},   // last pixel of row 0
        {120, 62, 2, 1, 1},
        {128, 58, -1, -1, -1},    // origin x + tw * width
        {103.9, 58, -1, -1, -1},
        {104, 66, -1, -1, -1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(id), Num(r.x), Num(r.y)}), r.cellX) << r.x << "," << r.y;
        EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {Num(id), Num(r.x), Num(r.y)}), r.cellY) << r.x << "," << r.y;
        EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(id), Num(r.x), Num(r.y)}), r.word) << r.x << "," << r.y;
    }
    EXPECT_EQ(Real("tilemap_set_at_pixel", {Num(id), Num(2), Num(112), Num(62)}), 1);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(1), Num(1)}), 2);
    EXPECT_EQ(Real("tilemap_set_at_pixel", {Num(id), Num(3), Num(112), Num(62)}), 0);
    EXPECT_EQ(Errors(), "tilemap_set_at_pixel() - tile index outside tile set count\n");

    // A map whose tile set is gone reports it.
    Real("tilemap_tileset", {Num(id), Num(42)});
    EXPECT_EQ(Real("tilemap_get_tileset", {Num(id)}), 42);
    EXPECT_NE(ReportOf([&] { Call("tilemap_get_at_pixel", {Num(id), Num(104), Num(58)}); })
                  .find("tilemap_get_at_pixel() - could not find tileset for this map"),
              std::string::npos);
}

TEST_F(TilemapGame, ResizeKeepsTheOverlapAndZeroFillsTheRest)
{
    const int32_t id = MakeMap(3, 2);
    CLayerTilemapElement* m = Map(id);
    for (uint32_t k = 0; k < 6; ++k) m->m_cells[k] = k + 1;  // (c, r) -> 1 + c + 3r
    Real("tilemap_set_width", {Num(id), Num(2)});
    Real("tilemap_set_height", {Num(id), Num(3)});
    ASSERT_EQ(m->m_width, 2);
    ASSERT_EQ(m->m_height, 3);
    EXPECT_EQ(std::vector<uint32_t>(m->m_cells, m->m_cells + 6), (std::vector<uint32_t>{1, 2, 4, 5, 0, 0}));
    Tilemap_Resize(m, 0, 5);
    EXPECT_EQ(m->m_width, 1);
    EXPECT_EQ(m->m_height, 5);
    EXPECT_EQ(m->m_cells[1], 4u);
    Real("tilemap_set_width", {Num(id), Num(-7)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(id)}), 1);

    // Cells lying in the game data are copied, never written or freed.
    uint32_t dataCells[2] = {1, 2};
    Tilemap_Resize(m, 2, 1);
    MEM_FREE(m->m_cells);
    m->m_cells = dataCells;
    m->m_ownsCells = false;
    EXPECT_EQ(Real("tilemap_set", {Num(id), Num(2), Num(0), Num(0)}), 1);
    EXPECT_EQ(dataCells[0], 1u);
    EXPECT_TRUE(m->m_ownsCells);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(0), Num(0)}), 2);
    EXPECT_EQ(Real("tilemap_get", {Num(id), Num(1), Num(0)}), 2);
}

TEST_F(TilemapGame, LayerTilemapBuiltins)
{
    const int32_t a = MakeMap();
    const int32_t b = MakeMap(1, 1);
    RValue ref = Call("layer_tilemap_get_id", {Str("TILES")});
    EXPECT_EQ(ref.kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
    // New elements go to the head of the list: the first map made is the one nearer the end.
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{b, a}));
    EXPECT_EQ(static_cast<int32_t>(ref.bits & 0xFFFFFFFFu), a);
    EXPECT_EQ(static_cast<uint32_t>(ref.bits >> 32), 0x1000004u);
    RValue_Release(&ref);
    EXPECT_EQ(Real("layer_tilemap_exists", {Str("tiles"), Num(a)}), 1);
    EXPECT_EQ(Real("layer_tilemap_exists", {Str("tiles"), Num(999)}), 0);
    EXPECT_EQ(Real("layer_tilemap_exists", {Str("none"), Num(a)}), 0);
    EXPECT_EQ(Errors(), "layer_tilemap_exists() - specified tilemap not found\n");

    // A negative size is refused; the layer is untouched.
    const int32_t before = layer->m_elementCount;
    RValue bad = Call("layer_tilemap_create", {Num(layer->m_id), Num(0), Num(0), Num(tileset), Num(-1), Num(2)});
    EXPECT_EQ(static_cast<int32_t>(bad.bits & 0xFFFFFFFFu), -1);
    RValue_Release(&bad);
    EXPECT_EQ(layer->m_elementCount, before);
    // A 0 x 0 map has no cells.
    const int32_t empty = MakeMap(0, 0);
    EXPECT_EQ(Real("tilemap_set", {Num(empty), Num(1), Num(0), Num(0)}), 0);
    EXPECT_NE(Errors().find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"), std::string::npos);

    // layer_tilemap_destroy removes any kind of element.
    CLayerSpriteElement* s = Layer_AllocSpriteElement();
    const int32_t sprite = Layer_AddNewElement(room, layer, s, false);
    Real("layer_tilemap_destroy", {Num(sprite)});
    EXPECT_EQ(Room_FindElement(room, sprite, nullptr), nullptr);
    Real("layer_tilemap_destroy", {Num(a)});
    EXPECT_EQ(Real("tilemap_get_width", {Num(a)}), -1);
}

TEST_F(TilemapGame, DrawTileAndDrawTilemapHandTheirArgumentsToTheDrawing)
{
    const struct {
        double word, frame;
        bool drawn;
        uint32_t entry, flags;
    } rows[] = {
        {0x40000000 | 3, 0, false, 0, 0},           // index = tile count
        {0x40000000 | 2, 0, true, 20, 0x40000000},  // rotated
        {0x30000001, 1, true, 11, 0x30000000},
        {1, 3, true, 11, 0},   // frame modulo frames per tile
        {1, -1, true, 11, 0},  // a negative frame wraps, staying on the tile's own entries
    };
    for (const auto& r : rows) {
        s_drawnTiles.clear();
        capture.error.Clear();
        Real("draw_tile", {Num(tileset), Num(r.word), Num(r.frame), Num(5), Num(6)});
        ASSERT_EQ(s_drawnTiles.size(), r.drawn ? 1u : 0u) << r.word;
        if (!r.drawn) {
            EXPECT_EQ(Errors(), "draw_tile() - tile index outside tile set count\n");
            continue;
        }
        EXPECT_EQ(s_drawnTiles[0].entry, r.entry) << r.word << " frame " << r.frame;
        EXPECT_EQ(s_drawnTiles[0].flags, r.flags);
        EXPECT_EQ(s_drawnTiles[0].x, 5);
        EXPECT_EQ(s_drawnTiles[0].y, 6);
    }
    capture.error.Clear();
    Real("draw_tile", {Num(77), Num(1), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Errors(), "draw_tile() - couldn't find specified tilemap\n");

    // draw_tilemap: a sprite element is not a tilemap.
    const int32_t id = MakeMap();
    CLayerSpriteElement* s = Layer_AllocSpriteElement();
    const int32_t sprite = Layer_AddNewElement(room, layer, s, false);
    capture.error.Clear();
    Real("draw_tilemap", {Num(sprite), Num(0), Num(0)});
    EXPECT_EQ(Errors(), "draw_tilemap() - couldn't find specified tilemap\n");
    Real("draw_tilemap", {Num(id), Num(0), Num(0)});
    EXPECT_EQ(s_drawnMaps, (std::vector<int32_t>{id}));
}

}  // namespace
