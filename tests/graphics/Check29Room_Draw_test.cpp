// The room draw checked from outside: views of version-1 data following an
// instance (the border rule, the clamp to the room and the speed limit), and a
// layer drawn into a surface by its own begin and end scripts while the view
// looks elsewhere, whose tilemap and tiled background are culled to the
// surface's area as its sprites are, not to the view's.
#include <cstring>

#include "LayerDrawTest.h"
#include "TileSetImage.h"
#include "core/Struct.h"
#include "objects/Command_Instance.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Graphics_RoomDraw.h"

using namespace drawtest;
using testval::Num;
using testval::Str;

namespace {

// Runs the view-follow rules on version-1 data in a 1000 x 800 room with views on, so every
// expected position below is measured against those walls.
class Check29RoomViewFollowTest : public LayerDrawTest {
protected:
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"hero"}});
        g_GameHeader.version2 = false;
        room->m_width = 1000;
        room->m_height = 800;
        room->m_viewsEnabled = true;
        g_RunRoom = room;
    }
    void TearDown() override
    {
        // The version flag is global and outlives the fixture, so it is set back to true here, or
        // tests run later in the same process would see version-1 data.
        g_GameHeader.version2 = true;
        LayerDrawTest::TearDown();
    }
};

TEST_F(Check29RoomViewFollowTest, AFollowingViewKeepsItsBordersInsideTheRoomAtItsSpeed)
{
    CInstance* hero = Command_Create(0, 0, 0, 0, nullptr, nullptr, Layer_Create(room, 0, "Things")->m_id);
    ASSERT_NE(hero, nullptr);
    // With the hero at 290, a border of 20 and a width of 100, the left edge becomes 290 + 20 -
    // 100 = 210. At 210.7 the left border gives 190.7 and the expected 190 has no fraction. At 995
    // the border asks for 915, which the right wall limits to 1000 - 100 = 900. A view of 1200
    // ends at 1000 - 1200 = -200, so the right wall wins over the left. With speed 4 the view
    // moves only from 200 to 196 or 204, however far the hero is; -1 sets no limit.
    const struct {
        const char* what;
        float viewX, viewW;
        int32_t border, speed;
        float heroX;
        float expectX;
    } cases[] = {
        {"inside the borders: still", 200, 100, 20, -1, 250, 200},
        {"past the left border", 200, 100, 20, -1, 210.7f, 190},
        {"past the right border", 200, 100, 20, -1, 290, 210},
        {"narrower than twice its border: centred", 200, 100, 50, -1, 333, 283},
        {"near the left wall", 200, 100, 20, -1, 5, 0},
        {"near the right wall", 800, 100, 20, -1, 995, 900},
        {"wider than the room", 0, 1200, 20, -1, 500, -200},
        {"limited speed", 200, 100, 20, 4, 100, 196},
        {"limited speed, moving right", 200, 100, 20, 4, 500, 204},
    };
    for (const auto& c : cases) {
        RoomView& v = room->m_views[0];
        // Each case starts from a fresh view, so the position left by the previous one can't leak
        // into the next.
        v = RoomView{};
        v.visible = true;
        v.x = c.viewX;
        v.width = c.viewW;
        v.y = 100;
        v.height = 100;
        v.portWidth = v.portHeight = 100;
        v.hborder = c.border;
        v.vborder = 0;
        v.hspeed = c.speed;
        v.vspeed = -1;
        v.followObject = 0;
        hero->m_x = c.heroX;
        // The hero stands halfway down the view's 100 to 200 with no vertical border, so y must
        // stay 100 while only x is tested.
        hero->m_y = 150;
        View_UpdateAll();
        EXPECT_FLOAT_EQ(room->m_views[0].x, c.expectX) << c.what;
        EXPECT_FLOAT_EQ(room->m_views[0].y, 100) << c.what;
    }
}

// The layer scripts are plain functions that can't reach the fixture, so the surface's id is
// shared with them here; it is -1 outside a test.
int32_t s_check29RoomSurface = -1;

// The layer's begin script: whatever the layer draws after it lands in the surface, until the end
// script takes the target off again.
void Check29RoomIntoSurface(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue done = CallBuiltin("surface_set_target", {Num(s_check29RoomSurface)});
    RValue_Release(&done);
    RValue_SetReal(&r, 0);
}

void Check29RoomOutOfSurface(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue done = CallBuiltin("surface_reset_target", {});
    RValue_Release(&done);
    RValue_SetReal(&r, 0);
}

// Wraps a C++ function as a method value, the form in which the layer script built-ins are given
// their scripts below.
RValue Check29RoomMethod(TBuiltinFunction fn)
{
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(fn, 0, false);
    return method;
}

// Each test fills the layer with one kind of element and reads the surface after DrawnFarAway. The
// view lies far from the surface's 16 x 16 area, so anything culled to the view would leave only
// the clear colour.
class Check29RoomLayerIntoSurfaceTest : public LayerDrawTest {
protected:
    int32_t texture = -1;
    CLayer* layer = nullptr;

    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        // The graphics built-ins are entered only if an earlier test hasn't already done so.
        if (Function_FindBuiltin("surface_set_target") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        s_check29RoomSurface = Surface_Create(16, 16, -1, 6);
        ASSERT_GE(s_check29RoomSurface, 0);
        layer = Layer_Create(room, 0, "IntoSurface");
        const struct {
            const char* name;
            TBuiltinFunction fn;
        } scripts[] = {{"layer_script_begin", Check29RoomIntoSurface}, {"layer_script_end", Check29RoomOutOfSurface}};
        // The scripts are attached by layer name, so the layer has to exist before this loop.
        for (const auto& script : scripts) {
            RValue none = CallBuiltin(script.name, {Str("IntoSurface"), Check29RoomMethod(script.fn)});
            RValue_Release(&none);
        }
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
    }
    void TearDown() override
    {
        Layer_DropScriptInstance();
        Surface_Free(s_check29RoomSurface, true);
        s_check29RoomSurface = -1;
        // Only the tilemap test makes a texture; in the others the id is still -1.
        if (texture >= 0) GR_Texture_Free(texture);
        LayerDrawTest::TearDown();
    }
    // The surface's pixels after the room was drawn through a view at (500, 500).
    std::vector<uint32_t> DrawnFarAway()
    {
        // Clearing first means that a pixel of the expected colour can only come from this draw.
        ClearSurface();
        Room_DrawLayers(View(500, 500));
        // A depth of 0 shows that the end script undid the begin script's target.
        EXPECT_EQ(Surface_StackDepth(), 0);
        uint8_t* bytes = Surface_ReadPixels(s_check29RoomSurface, 0, 0, 16, 16);
        // The buffer starts as zeros, so a failed read yields 256 zero pixels instead of an empty
        // vector that the tests would index past.
        std::vector<uint32_t> p(16 * 16);
        if (bytes) memcpy(p.data(), bytes, p.size() * 4);
        MEM_FREE(bytes);
        return p;
    }
    void ClearSurface()
    {
        RValue done = CallBuiltin("surface_set_target", {Num(s_check29RoomSurface)});
        RValue_Release(&done);
        GR_Clear(tiletest::kTmBlack, 1.0f, 3);
        done = CallBuiltin("surface_reset_target", {});
        RValue_Release(&done);
    }
};

TEST_F(Check29RoomLayerIntoSurfaceTest, ATilemapIsCulledToTheSurfaceItsLayerDrawsInto)
{
    const std::vector<uint32_t> image = tiletest::TileSetImage();
    texture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
    ASSERT_GE(texture, 0);
    const int32_t set = Background_Add(tiletest::TileSetOn(texture), "tiles");
    CLayerTilemapElement* map = Layer_AddTilemap(room, layer, set, 0, 0, 8, 8);
    // Fills all 8 x 8 = 64 cells with the same tile, so the first and last pixels of the surface
    // must both be yellow.
    std::fill(map->m_cells, map->m_cells + 64, 2u);
    const auto p = DrawnFarAway();
    EXPECT_EQ(p[0], tiletest::kTmYellow);
    EXPECT_EQ(p[15 * 16 + 15], tiletest::kTmYellow);
}

TEST_F(Check29RoomLayerIntoSurfaceTest, ATiledBackgroundCoversTheSurfaceItsLayerDrawsInto)
{
    const uint32_t sky = RGBA(0, 128, 255);
    const int32_t sprite = MakeSprite(4, 4, {sky});
    RValue bg = CallBuiltin("layer_background_create", {Str("IntoSurface"), Num(sprite)});
    // The sprite is only 4 x 4, so pixel (15, 15) gets its colour only if the background repeats
    // in both directions.
    for (const char* name : {"layer_background_htiled", "layer_background_vtiled"}) {
        RValue none = CallBuiltin(name, {Num(bg.val), Num(1)});
        RValue_Release(&none);
    }
    RValue_Release(&bg);
    const auto p = DrawnFarAway();
    EXPECT_EQ(p[0], sky);
    EXPECT_EQ(p[15 * 16 + 15], sky);
}

TEST_F(Check29RoomLayerIntoSurfaceTest, ATileIsCulledToTheSurfaceItsLayerDrawsInto)
{
    const uint32_t green = RGBA(0, 200, 0);
    const int32_t sprite = MakeSprite(8, 8, {green});
    RValue tile = CallBuiltin("layer_tile_create",
                              {Str("IntoSurface"), Num(2), Num(2), Num(sprite), Num(0), Num(0), Num(8), Num(8)});
    EXPECT_GE(tile.val, 0);
    RValue_Release(&tile);
    // The 8 x 8 tile at (2, 2) covers pixels 2 to 9 both ways: (2, 2) and (9, 9) are its corners,
    // and (10, 10) just outside keeps the clear colour.
    const auto p = DrawnFarAway();
    EXPECT_EQ(p[2 * 16 + 2], green);
    EXPECT_EQ(p[9 * 16 + 9], green);
    EXPECT_EQ(p[10 * 16 + 10], tiletest::kTmBlack);
}

}  // namespace
