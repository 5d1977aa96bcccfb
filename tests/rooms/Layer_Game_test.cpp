// A two-room game with layers through the frame loop: a background layer
// scrolls by layer_vspeed in single-precision steps, placed instances take
// their layer's depth, and a carried persistent instance joins the layer of
// the same name (ignoring case) in the next room.
#include "../runner/RoomGame.h"
#include "rooms/Layer.h"

namespace {

int g_layerSteps = 0;
float g_skyY = 0;  // the sky layer's y at the 300th step

void LayerStep(CInstance*, CInstance*)
{
    if (g_RunState.roomIndex != 0 || ++g_layerSteps != 300) return;
    g_skyY = Room_FindLayerByName(g_RunRoom, "Sky")->m_y;
    Command_RoomGotoNext();
}

struct LayerRoomGame : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        g_layerSteps = 0;
        g_skyY = 0;
        g_LayerIdCounter = 0;
        g_LastDataLayerId = 0;
        Room_InstallHooks();
    }
    void TearDown() override
    {
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
    }
    // Room 0: "BattleField" (instances 100001 of the persistent keeper and
    // 100002 of a plain object, depth 20) and "Sky" (a background at depth
    // 100 scrolling at 0.8). Room 1: "battlefield" at depth 50.
    void Load()
    {
        objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_STEP, 0, LayerStep}});
        keeper.persistent = true;
        ASSERT_TRUE(objtest::LoadGame({keeper, objtest::ObjectDef{"obj_plain"}}));
        PackGame g;
        g.header.roomOrder = {0, 1};
        PackRoom r0, r1;
        r0.name = "stage";
        r0.version = 2;
        r0.instances = {{10, 20, 0, 100001}, {0, 0, 1, 100002}};
        PackLayer field;
        field.name = "BattleField";
        field.id = 1;
        field.type = 2;
        field.depth = 20;
        field.instanceIds = {100001, 100002};
        PackLayer sky;
        sky.name = "Sky";
        sky.id = 2;
        sky.type = 1;
        sky.depth = 100;
        sky.vspeed = 0.8f;
        r0.layers = {field, sky};
        r1.name = "boss";
        r1.version = 2;
        PackLayer field1;
        field1.name = "battlefield";
        field1.id = 3;
        field1.type = 2;
        field1.depth = 50;
        r1.layers = {field1};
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
};

TEST_F(LayerRoomGame, ScrollingAndACarriedInstanceKeepsItsLayer)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Run_Start();
    CInstance* keeper = Instance_FindById(100001);
    ASSERT_NE(keeper, nullptr);
    CLayer* field = Room_FindLayerByName(g_RunRoom, "battlefield");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(keeper->m_layerId, field->m_id);
    EXPECT_EQ(keeper->m_depth, 20.0f) << "a placed instance takes its layer's depth";
    EXPECT_EQ(Instance_FindById(100002)->m_layerId, field->m_id);

    float expected = 0;
    for (int32_t k = 0; k < 300; ++k) expected += 0.8f;
    for (int32_t frame = 0; frame < 300 && g_RunState.running == 1; ++frame) Run_Frame();
    EXPECT_EQ(g_skyY, expected);

    // The 300th step asked for room 1: the keeper joins its "battlefield".
    ASSERT_EQ(g_RunState.roomIndex, 1);
    CLayer* next = Room_FindLayerByName(g_RunRoom, "BattleField");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_id, 3);
    keeper = Instance_FindById(100001);
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(keeper->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(keeper->m_layerId, 3);
    EXPECT_EQ(keeper->m_depth, 50.0f);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_EQ(g_RunRoom->m_layers.count, 1) << "no new layer was needed";
}

}  // namespace
