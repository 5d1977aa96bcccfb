// Layer ids, element ids and tile set indices that are numbers no int32
// holds (NaN, an infinity, past the range, an int64 past it) name none: kept
// to their low word, 2^32 + n named layer, element or tile set n and NaN
// named 0. The element creators read their arguments in script order, and a
// restored tilemap frame that no frame of its set holds is taken into them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Check31LayGame.h"
#include "ConsoleCapture.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "TileSetPackGame.h"
#include "objects/Room.h"
#include "rooms/Layer.h"

namespace Ck40Layer {

using namespace check31lay;
using testval::I64;
using testval::Num;
using testval::Str;

constexpr double kCk40LayerInf = std::numeric_limits<double>::infinity();
constexpr double kCk40Layer2p32 = 4294967296.0;

// The "Back" layer (depth 100) has id 0 here; "Field" (depth 0) has id 1.
struct Ck40LayerIds : Check31LayGame {
    void AdjustGame(PackGame& g) override
    {
        Check31LayGame::AdjustGame(g);
        g.rooms[0]->layers[1].id = 0;
    }
    // The ids of the elements on a layer, in list order.
    static std::vector<int32_t> Ck40Layer_Elements(double layer)
    {
        RValue r = CallBuiltin("layer_get_all_elements", {Num(layer)});
        std::vector<int32_t> ids;
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) {
                const RValue* v = &r.pRefArray->items[k];
                ids.push_back((v->kind & KIND_MASK) == VALUE_REF ? v->v32 : static_cast<int32_t>(v->val));
            }
        RValue_Release(&r);
        return ids;
    }
};

// A call that may raise a script error: its result, or -1 when it raised one.
double Ck40Layer_Try(const char* name, std::vector<RValue> args)
{
    double out = -1;
    ReportedScriptError([&] { out = Check31LayGame::Check31Lay_Call(name, std::move(args)); });
    return out;
}

// Numbers that name no layer or element, as values of both number kinds.
std::vector<RValue> Ck40Layer_Far(double near)
{
    return {Num(near + kCk40Layer2p32),
            Num(near - kCk40Layer2p32),
            Num(near + 2 * kCk40Layer2p32),
            I64(static_cast<int64_t>(near) + (int64_t(1) << 32)),
            Num(kCk40LayerInf),
            Num(-kCk40LayerInf),
            Num(std::nan(""))};
}

TEST_F(Ck40LayerIds, ALayerIdNoInt32HoldsNamesNoLayer)
{
    Step(1);
    const double element = Check31Lay_Call("layer_sprite_create", {Str("Field"), Num(0), Num(0), Num(1)});
    ASSERT_GE(element, 0);
    const std::vector<int32_t> field = Ck40Layer_Elements(1), back = Ck40Layer_Elements(0);
    for (const RValue& far : Ck40Layer_Far(1)) {
        SCOPED_TRACE(testing::Message() << "layer " << (far.kind == VALUE_INT64 ? double(far.v64) : far.val));
        ConsoleCapture capture;
        EXPECT_EQ(Check31Lay_Call("layer_get_depth", {far}), -1.0);
        EXPECT_EQ(Check31Lay_Call("layer_exists", {far}), 0.0);
        EXPECT_EQ(Check31Lay_Call("layer_tilemap_get_id", {far}), -1.0);
        EXPECT_LT(Ck40Layer_Try("layer_tilemap_create", {far, Num(0), Num(0), Num(0), Num(2), Num(2)}), 0);
        EXPECT_LT(Ck40Layer_Try("layer_sprite_create", {far, Num(0), Num(0), Num(1)}), 0);
        EXPECT_LT(Ck40Layer_Try("layer_background_create", {far, Num(1)}), 0);
        EXPECT_LT(Check31Lay_Call("layer_tile_create", {far, Num(0), Num(0), Num(1), Num(0), Num(0), Num(4), Num(4)}),
                  0);
        Check31Lay_Call("layer_element_move", {Num(element), far});
        EXPECT_EQ(Check31Lay_Call("layer_get_element_layer", {Num(element)}), 1.0);
        Check31Lay_Call("layer_destroy", {far});
        EXPECT_NE(std::string(capture.error.Text()).find("layer_element_move() - can't find target layer\n"),
                  std::string::npos);
    }
    // Both layers are there as they were, and the player sees the green square on top.
    EXPECT_EQ(Ck40Layer_Elements(1), field);
    EXPECT_EQ(Ck40Layer_Elements(0), back);
    EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Num(0)}), 100.0);
    EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Num(1)}), 0.0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
    // The ids themselves still name their layers.
    Check31Lay_Call("layer_element_move", {Num(element), Num(0)});
    EXPECT_EQ(Check31Lay_Call("layer_get_element_layer", {Num(element)}), 0.0);
}

TEST_F(Ck40LayerIds, AnElementIdNoInt32HoldsNamesNoElement)
{
    Step(1);
    const double tile =
        Check31Lay_Call("layer_tile_create", {Str("Field"), Num(10), Num(10), Num(1), Num(0), Num(0), Num(8), Num(8)});
    const double sprite = Check31Lay_Call("layer_sprite_create", {Str("Field"), Num(20), Num(20), Num(1)});
    const double back = Check31Lay_Call("layer_background_create", {Str("Back"), Num(1)});
    ASSERT_GE(tile, 0);
    ASSERT_GE(sprite, 0);
    ASSERT_GE(back, 0);
    const std::vector<int32_t> field = Ck40Layer_Elements(1), backs = Ck40Layer_Elements(0);
    // What the getters give for an id that names nothing.
    const double missingX = Check31Lay_Call("layer_tile_get_x", {Num(-12345)});
    for (double id : {tile, sprite, back}) {
        for (const RValue& far : Ck40Layer_Far(id)) {
            SCOPED_TRACE(testing::Message()
                         << "element " << id << " as " << (far.kind == VALUE_INT64 ? double(far.v64) : far.val));
            EXPECT_EQ(Check31Lay_Call("layer_tile_exists", {far}), 0.0);
            EXPECT_EQ(Check31Lay_Call("layer_tile_exists", {Str("Field"), far}), 0.0);
            EXPECT_EQ(Check31Lay_Call("layer_sprite_exists", {Str("Field"), far}), 0.0);
            EXPECT_EQ(Check31Lay_Call("layer_background_exists", {Str("Back"), far}), 0.0);
            EXPECT_EQ(Check31Lay_Call("layer_get_element_type", {far}), -1.0);
            EXPECT_EQ(Check31Lay_Call("layer_get_element_layer", {far}), -1.0);
            EXPECT_EQ(Check31Lay_Call("layer_tile_get_x", {far}), missingX);
            EXPECT_EQ(Check31Lay_Call("layer_sprite_get_x", {far}), missingX);
            Check31Lay_Call("layer_tile_x", {far, Num(99)});
            Check31Lay_Call("layer_tile_region", {far, Num(1), Num(1), Num(2), Num(2)});
            Check31Lay_Call("layer_sprite_x", {far, Num(99)});
            Check31Lay_Call("layer_background_visible", {far, Num(0)});
            Check31Lay_Call("layer_background_index", {far, Num(0)});
            Check31Lay_Call("layer_element_move", {far, Num(0)});
            Check31Lay_Call("layer_tile_destroy", {far});
            Check31Lay_Call("layer_sprite_destroy", {far});
            Check31Lay_Call("layer_background_destroy", {far});
        }
    }
    EXPECT_EQ(Ck40Layer_Elements(1), field);
    EXPECT_EQ(Ck40Layer_Elements(0), backs);
    EXPECT_EQ(Check31Lay_Call("layer_tile_get_x", {Num(tile)}), 10.0);
    EXPECT_EQ(Check31Lay_Call("layer_sprite_get_x", {Num(sprite)}), 20.0);
    EXPECT_EQ(Check31Lay_Call("layer_background_get_visible", {Num(back)}), 1.0);
    EXPECT_EQ(Check31Lay_Call("layer_tile_exists", {Str("Field"), Num(tile)}), 1.0);
    // The instances are on their layer and drawn.
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
    Check31Lay_Call("layer_tile_destroy", {Num(tile)});
    EXPECT_EQ(Check31Lay_Call("layer_tile_exists", {Num(tile)}), 0.0);
}

// Sprite indices and target rooms that no int32 holds name none: kept to
// their low word, 2^32 drew sprite 0 and 2^32 + 1 made the layer built-ins
// work on room 1.
TEST_F(Ck40LayerIds, ASpriteOrRoomNoInt32HoldsNamesNone)
{
    Step(1);
    // A background without a sprite fills its layer with its blend colour.
    const uint32_t bare = 0xFFFFFFu;
    const double sprite =
        Check31Lay_Call("layer_sprite_create", {Str("Field"), Num(100), Num(100), Num(kCk40Layer2p32)});
    const double tile = Check31Lay_Call(
        "layer_tile_create", {Str("Field"), Num(100), Num(60), Num(kCk40Layer2p32), Num(0), Num(0), Num(16), Num(16)});
    const double back = Check31Lay_Call("layer_background_create", {Str("Back"), Num(kCk40Layer2p32)});
    EXPECT_EQ(Check31Lay_Call("layer_sprite_get_sprite", {Num(sprite)}), -1.0);
    EXPECT_EQ(Check31Lay_Call("layer_tile_get_sprite", {Num(tile)}), -1.0);
    EXPECT_EQ(Check31Lay_Call("layer_background_get_sprite", {Num(back)}), -1.0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(108, 108), bare) << "no sprite element drawn over it";
    EXPECT_EQ(ScreenPixelAt(108, 68), bare) << "no tile drawn over it";
    EXPECT_EQ(ScreenPixelAt(10, 10), bare) << "the background, not sprite 0";
    // Given a sprite, then one past the range.
    Check31Lay_Call("layer_sprite_change", {Num(sprite), Num(1)});
    Check31Lay_Call("layer_tile_change", {Num(tile), Num(1)});
    Check31Lay_Call("layer_background_sprite", {Num(back), Num(1)});
    EXPECT_EQ(Check31Lay_Call("layer_background_get_sprite", {Num(back)}), 1.0);
    for (const RValue& far : Ck40Layer_Far(0)) {
        Check31Lay_Call("layer_sprite_change", {Num(sprite), far});
        Check31Lay_Call("layer_tile_change", {Num(tile), far});
        Check31Lay_Call("layer_background_change", {Num(back), far});
        EXPECT_EQ(Check31Lay_Call("layer_sprite_get_sprite", {Num(sprite)}), -1.0);
        EXPECT_EQ(Check31Lay_Call("layer_tile_get_sprite", {Num(tile)}), -1.0);
        EXPECT_EQ(Check31Lay_Call("layer_background_get_sprite", {Num(back)}), -1.0);
        // Room 1 has no "Back" layer.
        Check31Lay_Call("layer_set_target_room", {Num(1 + kCk40Layer2p32)});
        EXPECT_EQ(Check31Lay_Call("layer_exists", {Str("Back")}), 1.0);
        EXPECT_EQ(Check31Lay_Call("layer_get_target_room", {}), -1.0);
        Check31Lay_Call("layer_reset_target_room", {});
    }
    Step(1);
    EXPECT_EQ(ScreenPixelAt(108, 108), bare);
    EXPECT_EQ(ScreenPixelAt(10, 10), bare);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
}

// With several arguments of a wrong kind, the first in script order is reported.
TEST_F(Ck40LayerIds, TheElementCreatorsReportTheFirstBadArgument)
{
    Step(1);
    const struct {
        const char* name;
        int32_t count;
    } cases[] = {{"layer_sprite_create", 4}, {"layer_tile_create", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args = {Str("Field")};
            for (int32_t k = 1; k < c.count; ++k) args.push_back(Str("bad"));
            RValue r = CallBuiltin(c.name, std::move(args));
            RValue_Release(&r);
        });
        const std::string expected = std::string(c.name) + " argument 2 incorrect type (string)";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
}

// A depth past the int32 range is held at its nearest end: kept to its low
// word, 3e9 put a layer in front of the room and 1e30 at depth -1.
TEST_F(Ck40LayerIds, AHugeDepthIsHeldAtItsEnd)
{
    Step(1);
    const struct {
        double given, depth;
    } cases[] = {{3e9, 2147483647.0},
                 {-3e9, -2147483648.0},
                 {1e30, 2147483647.0},
                 {kCk40LayerInf, 2147483647.0},
                 {kCk40Layer2p32 + 5, 2147483647.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.given);
        const double made = Check31Lay_Call("layer_create", {Num(c.given), Str("Far")});
        ASSERT_GE(made, 0);
        EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Num(made)}), c.depth);
        EXPECT_EQ(Check31Lay_Array("layer_get_id_at_depth", {Num(c.given)}), std::vector<double>{made});
        Check31Lay_Call("layer_destroy", {Num(made)});
        Check31Lay_Call("layer_force_draw_depth", {Num(0), Num(c.given)});
        EXPECT_EQ(Check31Lay_Call("layer_get_forced_depth", {}), c.depth > 0 ? 16000.0 : -16000.0);
    }
    Check31Lay_Call("layer_force_draw_depth", {Num(0), Num(0)});
    // A red sprite on "Back" (depth 100), behind the green square; moved to
    // -3e9 it goes in front of "Field" (depth 0).
    ASSERT_GE(Check31Lay_Call("layer_sprite_create", {Str("Back"), Num(40), Num(40), Num(0)}), 0);
    Step(1);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
    Check31Lay_Call("layer_depth", {Str("Back"), Num(-3e9)});
    EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Str("Back")}), -2147483648.0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed);
    Check31Lay_Call("layer_depth", {Str("Back"), Num(3e9)});
    EXPECT_EQ(Check31Lay_Call("layer_get_depth", {Str("Back")}), 2147483647.0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
}

// ---- tile sets and saved tilemaps ----

// The room's 8 x 4 map "Tiles" of green tiles, 8 x 8 pixels each, of the one
// still tile set "ts_tiles".
struct Ck40LayerTiles : runnerroom::RunnerRoomGameTest {
    Ck40LayerTiles() { projectName = "LayerTiles40"; }
    void AdjustGame(PackGame& g) override
    {
        const int32_t W = tilepack::kQuadW, H = tilepack::kQuadH;
        tilepack::AddPage(g, W, H, tilepack::Bytes(tilepack::QuadrantImage()));
        g.texturePageEntries = {tilepack::Entry(0, W, H)};
        g.sprites = {tilepack::TileImage(W, H, 0, std::vector<uint8_t>(Pack_MaskSize(W, H), 0xFF))};
        g.backgrounds = {tilepack::TileSet(8, 4, 4, {0, 1, 2, 3})};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        room.layers = {tilepack::FieldLayer(), tilepack::TilesLayer(8, 4, std::vector<uint32_t>(32, 2))};
    }
    static std::string Ck40Layer_Text(const char* name, RValue arg)
    {
        RValue r = CallBuiltin(name, {arg});
        std::string text = (r.kind & KIND_MASK) == VALUE_STRING ? RValue_GetText(&r) : "(no string)";
        RValue_Release(&r);
        return text;
    }
    static uint32_t Ck40Layer_Kind(const char* name, RValue arg)
    {
        RValue r = CallBuiltin(name, {arg});
        const uint32_t kind = r.kind & KIND_MASK;
        RValue_Release(&r);
        return kind;
    }
};

TEST_F(Ck40LayerTiles, ATileSetNoInt32HoldsIsNoTileSet)
{
    Step(1);
    ASSERT_EQ(Ck40Layer_Text("tileset_get_name", Num(0)), "ts_tiles");
    ASSERT_EQ(Ck40Layer_Kind("tileset_get_info", Num(0)), static_cast<uint32_t>(VALUE_STRUCT));
    for (const RValue& far : Ck40Layer_Far(0)) {
        SCOPED_TRACE(testing::Message() << "tile set " << (far.kind == VALUE_INT64 ? double(far.v64) : far.val));
        EXPECT_EQ(Ck40Layer_Text("tileset_get_name", far), "<undefined>");
        EXPECT_EQ(Ck40Layer_Kind("tileset_get_info", far), static_cast<uint32_t>(VALUE_UNDEFINED));
        ConsoleCapture capture;
        const std::string report = ReportedScriptError([&] {
            RValue r = CallBuiltin("tileset_get_uvs", {far});
            RValue_Release(&r);
        });
        EXPECT_EQ(report.rfind("Trying to get texture from non-existing background.", 0), 0u) << report;
    }
}

// A saved map whose frame no frame of its set holds comes back drawn: the
// room update only adds to a frame and wraps it with fmod, and a still set's
// frame is never touched, so such a frame hid the map for good.
TEST_F(Ck40LayerTiles, ARestoredMapFrameIsTakenIntoItsSet)
{
    Step(2);
    ASSERT_EQ(ScreenPixelAt(1, 1), 0x00FF00u);
    const int32_t save = static_cast<int32_t>(tilepack::Real("buffer_create", {Num(4096), Num(1), Num(1)}));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float frame : {nan, inf, -inf, -1e30f, -1.0f, -0.5f, 7.0f}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const double map = tilepack::Real("layer_tilemap_get_id", {Str("Tiles")});
        auto* t = static_cast<CLayerTilemapElement*>(Room_FindElement(g_RunRoom, static_cast<int32_t>(map), nullptr));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->m_type, eLayerElementType_Tilemap);
        // The frame the record holds.
        t->m_frame = frame;
        tilepack::Real("game_save_buffer", {Num(save)});
        t->m_frame = 0;
        tilepack::Real("game_load_buffer", {Num(save)});
        Step(2);
        const double restored =
            tilepack::Real("tilemap_get_frame", {Num(tilepack::Real("layer_tilemap_get_id", {Str("Tiles")}))});
        EXPECT_TRUE(restored >= 0 && restored < 1) << restored;
        EXPECT_EQ(ScreenPixelAt(1, 1), 0x00FF00u);
        EXPECT_EQ(ScreenPixelAt(63, 31), 0x00FF00u);
    }
    tilepack::Real("buffer_delete", {Num(save)});
}

}  // namespace Ck40Layer
