// A background layer of the room data in the room the game starts: the
// background element the running room holds for it is found by the layer's
// name and reads back the record's fields, and the step animates it.
#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "rooms/Layer.h"
#include "rooms/Room_Backgrounds.h"

namespace {

using testval::Num;
using testval::Str;

struct BackdropRoomData : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        g_LayerIdCounter = 0;
        g_LastDataLayerId = 0;
        Room_InstallHooks();
    }
    void TearDown() override
    {
        Function_Free();
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
    }
    // Room 0 holds the background layer "Clouds" (id 7): sprite 4 (which
    // does not exist), tiled across, colour 0x80FF0000, image index 2.5,
    // speed 0.5 per step.
    void Load()
    {
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_plain"}}));
        PackGame g;
        g.header.roomOrder = {0, 1};
        PackRoom r0, r1;
        r0.name = "sky";
        r0.version = 2;
        PackLayer clouds;
        clouds.name = "Clouds";
        clouds.id = 7;
        clouds.type = 1;
        clouds.depth = 100;
        clouds.bgSprite = 4;
        clouds.bgHtiled = true;
        clouds.bgColour = 0x80FF0000u;
        clouds.bgImageIndex = 2.5f;
        clouds.bgImageSpeed = 0.5f;
        clouds.bgSpeedType = 1;
        r0.layers = {clouds};
        r1.name = "ground";
        r1.version = 2;
        g.rooms = {r0, r1};
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        g_GameHeader.version2 = true;
        ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
};

TEST_F(BackdropRoomData, TheStartedRoomsBackgroundIsFoundByItsLayersName)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    EnterBuiltinArea(BUILTIN_AREA_GAME);

    const double id = Real("layer_background_get_id", {Str("clouds")});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Real("layer_background_get_id", {Num(7)}), id);
    EXPECT_EQ(Real("layer_background_exists", {Str("CLOUDS"), Num(id)}), 1);
    const struct {
        const char* getter;
        double value;
    } fields[] = {
        {"layer_background_get_visible", 1},       {"layer_background_get_sprite", 4},
        {"layer_background_get_htiled", 1},        {"layer_background_get_vtiled", 0},
        {"layer_background_get_stretch", 0},       {"layer_background_get_xscale", 1},
        {"layer_background_get_yscale", 1},        {"layer_background_get_blend", 0xFF0000},
        {"layer_background_get_alpha", 128 / 255.0f}, {"layer_background_get_index", 2.5},
        {"layer_background_get_speed", 0.5},
    };
    for (const auto& f : fields) EXPECT_FLOAT_EQ(Real(f.getter, {Num(id)}), f.value) << f.getter;

    // Speed type 1: the index grows by the speed each step; with no sprite
    // there are no frames to wrap it into.
    Run_Frame();
    EXPECT_FLOAT_EQ(Real("layer_background_get_index", {Num(id)}), 3.0f);

    // A background made at run time on that layer has no name.
    const double made = Real("layer_background_create", {Num(7), Num(4)});
    ASSERT_GE(made, 0);
    EXPECT_EQ(Real("layer_background_get_id", {Str("clouds")}), id);
    Real("layer_background_destroy", {Num(id)});
    EXPECT_EQ(Real("layer_background_get_id", {Str("clouds")}), -1);
    EXPECT_EQ(Real("layer_background_exists", {Num(7), Num(made)}), 1);
}

}  // namespace

namespace {

// Each frame of the running game moves the room's background slots by their
// speeds once, after the draw.
TEST_F(BackdropRoomData, EachFrameScrollsTheRoomsBackgroundSlots)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);
    RoomBackground& slot = Room_GetBackgrounds(g_RunRoom)[1];
    slot.hspeed = 3;
    slot.vspeed = -0.5f;
    for (int32_t frame = 0; frame < 4; ++frame) Run_Frame();
    EXPECT_EQ(slot.x, 12);
    EXPECT_EQ(slot.y, -2);
    EXPECT_EQ(Room_GetBackgrounds(g_RunRoom)[0].x, 0);
}

}  // namespace
