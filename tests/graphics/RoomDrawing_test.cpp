// Drawing a room as game code sets it up through the built-ins, read back:
// draw_tilemap culls to the view area in force when it is called (a surface
// target set in a Draw event, the GUI's area), not to the area of the view
// that was being drawn before; a tile set whose image is still loading draws
// nothing (not cells cut from the stand-in image); an instance that moves itself to another
// layer from a draw event leaves the rest of its old layer drawn; tiles on
// a scrolled layer are culled where they are drawn.
#include <cstring>
#include <functional>

#include "BuiltinCalls.h"
#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Draw_Tilemap.h"

using namespace drawtest;
using builtincalls::Real;
using testval::Num;

namespace {

// What the Draw events below work on.
int32_t s_mapId = -1;
int32_t s_surface = -1;

// A Draw event drawing the tilemap into a surface at the surface's origin.
void RoomDrawingMapIntoSurface(CInstance*, CInstance*)
{
    ASSERT_TRUE(Surface_SetTarget(0, s_surface));
    GR_Clear(tiletest::kTmBlack, 1.0f, 3);
    Real("draw_tilemap", {Num(s_mapId), Num(0), Num(0)});
    ASSERT_TRUE(Surface_ResetTarget());
}

// A GUI event drawing the tilemap at the GUI's origin.
void RoomDrawingMapInGUI(CInstance*, CInstance*) { Real("draw_tilemap", {Num(s_mapId), Num(0), Num(0)}); }

struct RoomDrawingTest : LayerDrawTest {
    int32_t texture = -1;
    CBackground* tileset = nullptr;

    // A running room whose first object draws in Draw, the second in Draw GUI,
    // and an 8 x 8 tilemap of tile 1 (4 x 4 pixels: red, green, blue and
    // white quadrants) on a layer.
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"painter", -1, {objtest::EventDef{8, 0, RoomDrawingMapIntoSurface}}},
                   objtest::ObjectDef{"gui", -1, {objtest::EventDef{8, 64, RoomDrawingMapInGUI}}}});
        const std::vector<uint32_t> image = tiletest::TileSetImage();
        texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
        ASSERT_GE(texture, 0);
        tileset = tiletest::TileSetOn(texture);
        const int32_t set = Background_Add(tileset, "tiles");
        CLayer* tiles = Layer_Create(room, 10, "Tiles");
        tiles->m_visible = false;  // drawn only by the events
        CLayerTilemapElement* map = Layer_AddTilemap(room, tiles, set, 0, 0, 8, 8);
        std::fill(map->m_cells, map->m_cells + 64, 1u);
        s_mapId = map->m_id;
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        if (s_surface >= 0) Surface_Free(s_surface, true);
        s_surface = -1;
        s_mapId = -1;
        if (texture >= 0) GR_Texture_Free(texture);
        LayerDrawTest::TearDown();
    }
};

TEST_F(RoomDrawingTest, TilemapDrawnIntoASurfaceIsCulledToTheSurface)
{
    s_surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(s_surface, 0);
    CLayer* things = Layer_Create(room, 0, "Things");
    Command_Create(0, 0, 0, 0, nullptr, nullptr, things->m_id);

    // The view is far from the map; the surface shows the room from (0, 0).
    Room_DrawLayers(View(500, 500));
    uint8_t* bytes = Surface_ReadPixels(s_surface, 0, 0, 16, 16);
    ASSERT_NE(bytes, nullptr);
    std::vector<uint32_t> p(16 * 16);
    memcpy(p.data(), bytes, p.size() * 4);
    MEM_FREE(bytes);
    for (const int32_t at : {0, 4, 12}) {
        EXPECT_EQ(p[size_t(at) * 16 + at], tiletest::kTmR) << "tile at " << at;
        EXPECT_EQ(p[size_t(at + 3) * 16 + at + 3], tiletest::kTmW) << "tile at " << at;
    }
}

TEST_F(RoomDrawingTest, TilemapInTheGUIIsCulledToTheGUIArea)
{
    Command_Create(1, 0, 0, 0, nullptr, nullptr, Layer_Create(room, 0, "HUD")->m_id);
    View(0, 0, 8, 8);  // the last view showed 2 x 2 cells of the map
    // The GUI spans 32 x 32: all 8 x 8 cells lie under it.
    DrawRegion gui;
    gui.right = gui.bottom = 32;
    Perform_DrawEvent(gui, 8, 64);
    EXPECT_EQ(Tilemap_LastReservedQuads(), 64);
}

// The tile set's image as a page or a texture of its own that is not loaded
// yet: drawing would borrow the stand-in texture (solid yellow here) and cut
// cells out of it; the map draws nothing until its image is there.
TEST_F(RoomDrawingTest, ATileSetWhoseImageIsLoadingDrawsNothing)
{
    const std::vector<uint32_t> yellow(18 * 6, tiletest::kTmYellow);
    const int32_t standIn = GR_Texture_Create(18, 6, yellow.data(), yellow.size() * 4, 6);
    const int32_t loading = GR_Texture_Register(nullptr, 18, 6);
    ASSERT_GE(standIn, 0);
    const int32_t keptFallback = g_Render.textures.fallbackId;
    const std::vector<int32_t> keptPages = g_Render.textures.pageMap;
    g_Render.textures.fallbackId = standIn;
    g_Render.textures.pageMap = {loading};
    for (const bool page : {false, true}) {
        tileset->m_textureId = loading;
        tileset->m_hasPageEntry = page;
        tileset->m_pageEntry = TPageEntry{};
        TPageEntry& e = tileset->m_pageEntry;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 18;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 6;
        ClearTo(tiletest::kTmBlack);
        View(0, 0);
        Real("draw_tilemap", {Num(s_mapId), Num(0), Num(0)});
        GR_Batch_Flush();
        const auto p = Frame("tileset_loading");
        EXPECT_EQ(std::count(p.begin(), p.end(), tiletest::kTmBlack), W * H) << (page ? "page entry" : "own texture");
    }
    g_Render.textures.fallbackId = keptFallback;
    g_Render.textures.pageMap = keptPages;
    GR_Texture_Free(loading);
    GR_Texture_Free(standIn);
}

// Two layers, A in front of B; the mover's draw events move it to the other one.
int32_t s_layerA = -1, s_layerB = -1;

void RoomDrawingMoveToOtherLayer(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    const int32_t to = self->m_layerId == s_layerA ? s_layerB : s_layerA;
    Real("layer_add_instance", {Num(to), Num(self->m_id)});
}

void RoomDrawingLog(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

struct RoomDrawingLayerTest : LayerDrawTest {};

TEST_F(RoomDrawingLayerTest, AnInstanceLeavingItsLayerWhileItDrawsLeavesTheRestOfTheLayerDrawn)
{
    using objtest::EventDef;
    StartGame({objtest::ObjectDef{"mover", -1, {EventDef{8, 0, RoomDrawingMoveToOtherLayer},
                                                 EventDef{8, 73, RoomDrawingMoveToOtherLayer}}},
               objtest::ObjectDef{"plain", -1, {EventDef{8, 73, RoomDrawingLog}}}});
    const int32_t red = MakeSprite(4, 4, {tiletest::kTmR});
    s_layerA = Layer_Create(room, 0, "A")->m_id;
    s_layerB = Layer_Create(room, 10, "B")->m_id;
    // Instances go to the head of a layer: the mover comes before the plain one.
    Command_Create(1, 10, 10, 0, nullptr, nullptr, s_layerA)->m_spriteIndex = red;
    CInstance* mover = Command_Create(0, 0, 0, 0, nullptr, nullptr, s_layerA);
    objtest::Log().clear();

    // The layer walk: the mover's Draw event takes it to B (drawn already).
    ClearTo(tiletest::kTmBlack);
    Room_DrawLayers(View(0, 0));
    const auto p = Frame("moved_while_drawing");
    EXPECT_EQ(mover->m_layerId, s_layerB);
    EXPECT_EQ(At(p, 11, 11), tiletest::kTmR) << "the instance after the mover is drawn";

    // The performer's walk of Draw End, with the mover first on A again.
    Real("layer_add_instance", {Num(s_layerA), Num(mover->m_id)});
    objtest::Log().clear();
    Perform_DrawEvent(View(0, 0), 8, 73);
    std::vector<std::string> events;
    for (const std::string& line : objtest::Log()) events.push_back(line.substr(0, line.rfind(':')));
    EXPECT_EQ(events, (std::vector<std::string>{"mover:8:73", "plain:8:73"}));
}

// A tile element and a legacy tile, each 4 x 4 at (0, 0) of a layer moved
// 100 pixels right and 50 down: seen by a view from (96, 46), they show at
// (4, 4) of the target however far their own position lies from the view.
TEST_F(RoomDrawingLayerTest, TilesOnAScrolledLayerAreCulledWhereTheyAreDrawn)
{
    StartGame({});
    const int32_t red = MakeSprite(8, 8, {tiletest::kTmR});
    const int32_t green = MakeSprite(8, 8, {tiletest::kTmG});
    CLayer* layer = Layer_Create(room, 0, "Scrolled");
    Real("layer_x", {Num(layer->m_id), Num(100)});
    Real("layer_y", {Num(layer->m_id), Num(50)});
    const struct {
        const char* what;
        uint32_t colour;
        std::function<void()> add;
    } cases[] = {
        {"tile element", tiletest::kTmR,
         [&] {
             Real("layer_tile_create",
                  {Num(layer->m_id), Num(0), Num(0), Num(red), Num(0), Num(0), Num(4), Num(4)});
         }},
        {"legacy tile", tiletest::kTmG,
         [&] {
             auto* tiles = Layer_AllocOldTilemapElement();
             tiles->m_tiles = static_cast<LegacyTileRecord*>(MEM_ALLOC_CLEAR(sizeof(LegacyTileRecord)));
             tiles->m_tileCount = 1;
             LegacyTileRecord& t = tiles->m_tiles[0];
             t.background = green;
             t.width = t.height = 4;
             t.xscale = t.yscale = 1;
             t.colour = 0xFFFFFFFFu;
             Layer_AddNewElement(room, layer, tiles, true);
         }},
    };
    for (const auto& c : cases) {
        while (layer->m_elementsHead) Room_RemoveLayerElement(room, layer, layer->m_elementsHead, false);
        c.add();
        ClearTo(tiletest::kTmBlack);
        Room_DrawLayers(View(96, 46));
        const auto p = Frame("scrolled_tiles");
        EXPECT_EQ(At(p, 4, 4), c.colour) << c.what;
        EXPECT_EQ(At(p, 7, 7), c.colour) << c.what;
        EXPECT_EQ(At(p, 8, 8), tiletest::kTmBlack) << c.what;
    }
}

}  // namespace
