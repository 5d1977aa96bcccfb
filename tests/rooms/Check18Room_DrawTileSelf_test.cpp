// draw_tile and draw_tilemap called where self is a struct (a method or a
// constructor of game code): the runner's room on the off-screen driver, the
// tile's vertices looked at in the batch they went to.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// Tile 1 is image cell 1 of a 8 x 4 image of two 4 x 4 cells.
const uint32_t kCheck18SelfFrames[2] = {0, 1};

struct Check18RoomDrawTileSelf : RunnerRoomGameTest {
    Check18RoomDrawTileSelf() { projectName = "TileSelf18"; }

    static int32_t Check18Self_TileSet()
    {
        const std::vector<uint32_t> image(8 * 4, 0xFF00FFFFu);
        auto* set = new CBackground();
        set->m_width = 8;
        set->m_height = 4;
        set->m_textureId = GR_Texture_Create(8, 4, image.data(), image.size() * 4, 6);
        set->m_tileWidth = set->m_tileHeight = 4;
        set->m_columns = 2;
        set->m_framesPerTile = 1;
        set->m_tileCount = 2;
        set->m_frameTable = reinterpret_cast<const uint8_t*>(kCheck18SelfFrames);
        return Background_Add(set, "self_tiles");
    }
    static double Check18Self_Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // The depth of the last vertex the batch holds (one more is reserved
    // on the same texture and handed back).
    static float Check18Self_LastDepth()
    {
        const GR_BatchInfo info = GR_Batch_GetInfo();
        if (info.count < 1) return -1;
        GR_TexturedVertex* next = GR_Batch_AllocTextured(info.kind, info.texture, 1);
        if (next == nullptr) return -1;
        const float z = next[-1].z;
        GR_Batch_ReturnVertices(1);
        return z;
    }
};

}  // namespace

// Both read the caller's depth through self as if it were an instance: a
// struct has no such field, and the read went past the struct's record (the
// sanitizer stopped the game). A self that is no instance draws at the
// current draw depth.
TEST_F(Check18RoomDrawTileSelf, AStructCallerDrawsAtTheCurrentDepth)
{
    Step(2);
    const int32_t tileset = Check18Self_TileSet();
    const double layer = Check18Self_Real("layer_create", {Num(0), Str("SelfTiles")});
    const double map =
        Check18Self_Real("layer_tilemap_create", {Num(layer), Num(0), Num(0), Num(tileset), Num(2), Num(1)});
    ASSERT_EQ(Check18Self_Real("tilemap_set", {Num(map), Num(1), Num(0), Num(0)}), 1.0);
    RValue holder;
    CInstance* self = reinterpret_cast<CInstance*>(RValue_SetNewStruct(&holder));
    const float depthWas = g_Render.view.depth;
    GR_SetDepth(120.0f);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "draw_tilemap" : "draw_tile");
        GR_Batch_Flush();
        if (whole) Check18Self_Real("draw_tilemap", {Num(map), Num(10), Num(10)}, self);
        else Check18Self_Real("draw_tile", {Num(tileset), Num(1), Num(0), Num(10), Num(10)}, self);
        EXPECT_EQ(GR_Batch_GetInfo().count, 6) << "one tile's quad";
        EXPECT_EQ(Check18Self_LastDepth(), 120.0f);
    }
    GR_Batch_Flush();
    GR_SetDepth(depthWas);
    RValue_Release(&holder);
    EXPECT_EQ(std::string(consoles.error.Text()).find("draw_til"), std::string::npos) << consoles.error.Text();
}
