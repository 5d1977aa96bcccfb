// A persistent room left and entered again through the frame loop keeps its
// layers and their elements: layer ids and order, element ids, the cells a
// script wrote, an element moved to another layer, a layer made at run time
// with its element, and its instances back on their layers (a deactivated
// one at the end of its layer's list); also when the game is saved and
// loaded while it is away.
#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "rooms/Layer.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

using testval::Num;
using testval::Str;

namespace {

struct RoomEdgePersistent : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        g_LayerIdCounter = 0;
        g_LastDataLayerId = 0;
        g_LayerTargetRoomIndex = -1;
        Room_InstallHooks();
        if (Function_FindBuiltin("layer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        if (Function_FindBuiltin("instance_deactivate_object") < 0) EnterBuiltinArea(BUILTIN_AREA_GAME);
        Variable_Global_Init();
        IO_CreateVirtualKeys();
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
        Buffer_FreeAll();
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_GlobalGame = GlobalGameState{};
        g_CameraManager.Clear();
    }
    // Room 0 "keep" (persistent): "Field" at depth 20 with instances 100001
    // and 100002, "Tiles" at depth 50 with a 2 x 2 tilemap. Room 1 "away".
    void Load()
    {
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_plain"}}));
        PackGame g;
        g.header.roomOrder = {0, 1};
        PackRoom r0, r1;
        r0.name = "keep";
        r0.version = 2;
        r0.persistent = true;
        r0.instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
        PackLayer field;
        field.name = "Field";
        field.id = 1;
        field.type = 2;
        field.depth = 20;
        field.instanceIds = {100001, 100002};
        PackLayer tiles;
        tiles.name = "Tiles";
        tiles.id = 2;
        tiles.type = 4;
        tiles.tileset = 0;  // no such tile set: cells are written unchecked
        tiles.depth = 50;
        tiles.tilemapWidth = 2;
        tiles.tilemapHeight = 2;
        tiles.cells = {1, 2, 3, 4};
        r0.layers = {field, tiles};
        r1.name = "away";
        r1.version = 2;
        g.rooms = {r0, r1};
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        g_GameHeader.version2 = true;
        ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
        Command_SetInstanceIdCounter(100010);
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v =
            ((r.kind & KIND_MASK) == VALUE_REF) ? static_cast<double>(static_cast<int32_t>(r.bits)) : r.val;
        RValue_Release(&r);
        return v;
    }
    // Each layer's name and its element ids from the head.
    static std::vector<std::pair<std::string, std::vector<int32_t>>> Layout()
    {
        std::vector<std::pair<std::string, std::vector<int32_t>>> out;
        for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next) {
            std::vector<int32_t> ids;
            for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) ids.push_back(e->m_id);
            out.emplace_back(l->m_name ? l->m_name : "", ids);
        }
        return out;
    }
};

}  // namespace

// Plays room 0, leaves it for room 1 (saving and loading the game there
// when asked), comes back and checks room 0's layers.
void PlayAwayAndBack(RoomEdgePersistent& t, bool saveWhileAway)
{
    ASSERT_NO_FATAL_FAILURE(t.Load());
    ConsoleCapture consoles;
    auto Real = RoomEdgePersistent::Real;
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    int32_t map = static_cast<int32_t>(Real("layer_tilemap_get_id", {Str("Tiles")}));
    ASSERT_GE(map, 0);
    // What the game does in the room before it leaves.
    EXPECT_EQ(Real("tilemap_set", {Num(map), Num(9), Num(1), Num(1)}), 1.0);
    const int32_t extra = static_cast<int32_t>(Real("layer_create", {Num(70), Str("Extra")}));
    int32_t sprite = static_cast<int32_t>(Real("layer_sprite_create", {Str("Extra"), Num(5), Num(6), Num(0)}));
    ASSERT_GE(sprite, 0);
    Real("layer_element_move", {Num(map), Num(extra)});
    EXPECT_EQ(Real("layer_get_element_layer", {Num(map)}), extra);
    Real("instance_deactivate_object", {Num(100002)});
    Run_Frame();
    const auto before = RoomEdgePersistent::Layout();
    const int32_t fieldId = static_cast<int32_t>(Real("layer_get_id", {Str("Field")}));
    auto deactivated = [] {
        for (CInstance* i = g_RunRoom->m_inactive.first; i; i = i->m_roomNext)
            if (i->m_id == 100002) return i;
        return static_cast<CInstance*>(nullptr);
    };
    ASSERT_NE(deactivated(), nullptr) << "100002 is deactivated";

    Command_RoomGotoNext();
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(1)}), -1.0) << "room 1 holds no such tilemap";
    if (saveWhileAway) {
        const int32_t saved = Buffer_Create(16, buffer_grow, 1);
        ASSERT_TRUE(Game_SaveBuffer(saved));
        ASSERT_TRUE(Game_QueueLoadBuffer(saved));
        ASSERT_TRUE(Game_ApplyPendingLoad());
        ASSERT_EQ(g_RunState.roomIndex, 1);
    }
    Command_RoomGotoPrevious();
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);

    if (saveWhileAway) {
        // Restored elements take new ids; the layers keep theirs.
        map = static_cast<int32_t>(Real("layer_tilemap_get_id", {Str("Extra")}));
        for (const CLayerElementBase* e = Room_FindLayer(g_RunRoom, extra)->m_elementsHead; e; e = e->m_next)
            if (e->m_type == eLayerElementType_Sprite) sprite = e->m_id;
    }
    EXPECT_EQ(Real("layer_get_id", {Str("Field")}), fieldId);
    EXPECT_EQ(Real("layer_get_id", {Str("Extra")}), extra);
    EXPECT_EQ(Real("layer_get_element_layer", {Num(map)}), extra);
    EXPECT_EQ(Real("layer_get_element_layer", {Num(sprite)}), extra);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 1.0);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(1)}), 9.0);
    // The instances are back on "Field": the active one at the head, the
    // deactivated one (still deactivated) at the end.
    CInstance* on = Instance_FindById(100001);
    ASSERT_NE(on, nullptr);
    CInstance* off = deactivated();
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(on->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(on->m_layerId, fieldId);
    EXPECT_TRUE(off->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(off->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(off->m_layerId, fieldId);
    const auto after = RoomEdgePersistent::Layout();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
        EXPECT_EQ(after[k].first, before[k].first);
        EXPECT_EQ(after[k].second.size(), before[k].second.size()) << after[k].first;
        if (after[k].first != "Field" && !saveWhileAway) {
            EXPECT_EQ(after[k].second, before[k].second) << after[k].first;
        }
    }
    CLayer* field = Room_FindLayer(g_RunRoom, fieldId);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->m_elementCount, 2);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(field->m_elementsHead)->m_instance, on);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(field->m_elementsTail)->m_instance, off);
    EXPECT_EQ(std::string(consoles.error.Text()), "tilemap_get() - couldn't find specified tilemap\n")
        << "only the look-up made in room 1";
}

TEST_F(RoomEdgePersistent, LeavingAndReturningKeepsLayersAndElements) { PlayAwayAndBack(*this, false); }

TEST_F(RoomEdgePersistent, ASaveLoadedWhileAwayKeepsTheLayersToo) { PlayAwayAndBack(*this, true); }
