// Values past the 32-bit integer range where the rooms module makes integers
// of floats: an instance depth that game code sets far out, an instance
// image index of NaN or far out tested precisely against a tilemap, a map
// frame far out, a frame-table entry far below the tile set image, a view
// and layer scripts saved far out or at NaN, and the room's background
// colour written far out or at NaN. Each
// conversion is checked first (an out-of-range float conversion has no
// defined value), so the results below are the engine's own.
#include <algorithm>
#include <cmath>
#include <limits>

#include "LayerGame.h"
#include "TilemapRoom.h"
#include "core/IBuffer.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Command_Collision.h"
#include "objects/Event_Steps.h"
#include "rooms/Room_Save.h"
#include "rooms/Tilemap_Collision.h"

using namespace layertest;
using testval::Num;

namespace {

// Tile set image 8 x 4 of two 4 x 4 tiles, every pixel solid, precise.
const uint8_t kCheck12Mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
uint32_t s_check12Frames[2] = {0, 1};

bool Check12TileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{8, 4, true, COLLISION_KIND_PRECISE, kCheck12Mask};
        return true;
    }
    if (sprite == 1) {
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}

struct RoomCheck12Conversions : LayerGame {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};

    void SetUp() override
    {
        LayerGame::SetUp();
        s_check12Frames[1] = 1;
        tiles.SetUp(room, {Check12TileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames},
                    s_check12Frames, 2);
        map = tiles.AddMap(0, 0, 3, 3);
        for (int32_t c = 0; c < 9; ++c) map->m_cells[c] = 1;
        RValue_InitRef(&ref, 0x1000004, map->m_id);
    }
    void TearDown() override
    {
        tiles.TearDown();
        s_check12Frames[1] = 1;
        LayerGame::TearDown();
    }
};

}  // namespace

TEST_F(RoomCheck12Conversions, FarDepthsKeepTheInstanceOnALayer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CInstance* i = Create(0);
    for (const float depth : {1e10f, 30.0f, -1e10f, 2147483648.0f, nan, 30.0f}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        i->m_depth = depth;
        g_DepthChangeList.AddUnique(i);
        UpdateActiveLists();
        ASSERT_TRUE(i->m_instanceFlags & INSTANCE_ON_LAYER);
        ASSERT_NE(Room_FindLayer(room, i->m_layerId), nullptr);
        const std::vector<int32_t> d = Depths();
        EXPECT_TRUE(std::is_sorted(d.begin(), d.end())) << "the layer list stays in depth order";
    }
    EXPECT_EQ(Room_FindLayer(room, i->m_layerId)->m_depth, 30);
    EXPECT_EQ(i->m_depth, 30.0f);
}

TEST_F(RoomCheck12Conversions, FarImageIndicesAndFramesAgainstAPreciseTilemap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CInstance* inst = Create(0, 100, 100);
    inst->SetSpriteIndex(1);
    // The image index only picks the instance's mask frame: the box still meets the tiles.
    for (const float index : {nan, 1e10f, -1e10f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "image index " << index);
        inst->m_imageIndex = index;
        EXPECT_TRUE(Tilemap_InstancePlace(inst, 2, 2, ref, nullptr, true));
        EXPECT_FALSE(Tilemap_InstancePlace(inst, 40, 40, ref, nullptr, true));
    }
    // A map frame far out names no frame-table entry: the tiles are not there.
    ASSERT_TRUE(Tilemap_PointPlace(5, 5, ref, nullptr));
    for (const float frame : {1e10f, -1e10f, nan}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        map->m_frame = frame;
        EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
        EXPECT_FALSE(Tilemap_CollisionRect(1, 1, 10, 10, ref, nullptr, true));
        EXPECT_FALSE(Tilemap_InstancePlace(inst, 2, 2, ref, nullptr, true));
    }
    map->m_frame = 0;
    // An entry far below the image (row 2^31 of 4-pixel rows is past 2^32
    // pixels) samples nothing by point, box, ellipse, line or instance.
    s_check12Frames[1] = 0xFFFFFFFEu;
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
    EXPECT_FALSE(Tilemap_CollisionRect(4, 4, 7, 7, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionEllipse(4, 4, 7, 7, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(4, 5, 7, 6, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 4, 4, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionRect(4, 4, 7, 7, ref, nullptr, false)) << "not precise: the tile counts";
}

// A game saved with a view and layer scripts that game code put far out or
// at NaN: the record stores the engine's truncation of each and loads back.
TEST_F(RoomCheck12Conversions, FarViewsAndLayerScriptsAreSavedAsWholeNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    room->m_views[2].x = 1e10f;
    room->m_views[2].y = nan;
    room->m_views[2].width = -3e9f;
    room->m_views[2].height = 240.75f;
    CLayer* l = tiles.layer;
    Real("layer_script_begin", {Num(l->m_id), Num(1e10)});
    Real("layer_script_end", {Num(l->m_id), Num(std::nan(""))});
    IBuffer b;
    Room_Serialise(room, &b);
    CRoom other;
    IBuffer in(b.Data(), static_cast<int32_t>(b.UsedSize()), buffer_fixed, 1, false);
    ASSERT_TRUE(Room_Deserialise(&other, &in, false));
    EXPECT_EQ(other.m_views[2].x, -2147483648.0f);
    EXPECT_EQ(other.m_views[2].y, -2147483648.0f);
    EXPECT_EQ(other.m_views[2].width, -2147483648.0f);
    EXPECT_EQ(other.m_views[2].height, 240.0f);
    const CLayer* back = Room_FindLayer(&other, l->m_id);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->HasBeginScript()) << "a script index past the integer range names no script";
    EXPECT_FALSE(back->HasEndScript());
    Room_FreeLayers(&other);
}

// background_colour takes any number game code writes: rounded into the
// colour's 32 bits, a NaN or a value past 64 bits becomes black.
TEST_F(RoomCheck12Conversions, TheBackgroundColourTakesFarAndNaNValues)
{
    Variable_BuiltIn_Init();
    const int32_t slot = Variable_BuiltIn_Find("background_colour");
    const struct {
        double written;
        uint32_t stored;
    } cases[] = {{255.6, 256}, {-1, 0xFFFFFFFFu}, {4294967301.0, 5}, {std::nan(""), 0}, {1e30, 0}, {-1e30, 0}};
    for (const auto& c : cases) {
        RValue v = Num(c.written);
        EXPECT_TRUE(Variable_SetBuiltIn(nullptr, slot, 0, &v));
        EXPECT_EQ(room->m_backgroundColour, c.stored) << c.written;
    }
    Variable_BuiltIn_Free();
}
