// Room changes asked for while the game ends: a Room End event that asks for
// the running room again (room_goto, room_restart), a restart or a game end
// holds back neither the other instances' Room End nor the Game End events.
#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Room_Switch.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"
#include "scene/Graphics_Camera.h"

using testval::Num;

namespace {

// What the Room End event of instance 100001 calls.
std::string g_roomCheck10Call;

void RoomCheck10_Event(CInstance* self, CInstance*)
{
    objtest::Log().push_back(std::to_string(g_CurrentEventType) + ":" + std::to_string(g_CurrentEventNumber) + ":" +
                             std::to_string(self->m_id));
    if (g_CurrentEventType != EVENT_OTHER || g_CurrentEventNumber != OTHER_ROOM_END || self->m_id != 100001) return;
    if (g_roomCheck10Call.empty()) return;
    std::vector<RValue> args;
    if (g_roomCheck10Call == "room_goto") args.push_back(Num(g_RunState.roomIndex));
    RValue r = CallBuiltin(g_roomCheck10Call.c_str(), std::move(args));
    RValue_Release(&r);
}

struct RoomCheck10 : roomtest::TwoRoomGameTest {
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
        g_roomCheck10Call.clear();
        objtest::Log().clear();
    }
    void TearDown() override
    {
        TwoRoomGameTest::TearDown();
        g_roomCheck10Call.clear();
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        g_GameHeader.version2 = false;
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_CameraManager.Clear();
    }
    // Room 0 "first" holds 100001 and 100002 of "obj_ra10" on layer "Field";
    // room 1 "second" holds 100003. The object logs its Create, Room End and
    // Game End events.
    void Load()
    {
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_ra10", -1,
                                                          {{EVENT_CREATE, 0, RoomCheck10_Event},
                                                           {EVENT_OTHER, OTHER_ROOM_END, RoomCheck10_Event},
                                                           {EVENT_OTHER, OTHER_GAME_END, RoomCheck10_Event}}}}));
        PackGame g;
        g.header.roomOrder = {0, 1};
        PackRoom r0, r1;
        r0.name = "first";
        r0.version = 2;
        r0.instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
        PackLayer field;
        field.name = "Field";
        field.id = 1;
        field.type = 2;
        field.depth = 20;
        field.instanceIds = {100001, 100002};
        r0.layers = {field};
        r1.name = "second";
        r1.version = 2;
        r1.instances = {{5, 5, 0, 100003}};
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

}  // namespace

// The game ends (game_end, then the runner's end of the game); the Room End
// of 100001 asks for something more. The end goes on as without the request.
TEST_F(RoomCheck10, ARequestFromRoomEndAsTheGameEndsKeepsTheEndEvents)
{
    // A room change is refused; a restart or a game end is pending at once
    // (the other Room End events wait for no change) and waits for the Game
    // End events.
    const std::vector<std::string> refused = {"7:5:100001", "7:5:100002", "7:3:100001", "7:3:100002"};
    const std::vector<std::string> pending = {"7:5:100001", "7:3:100001", "7:3:100002"};
    for (const char* call : {"room_goto", "room_restart", "game_restart", "game_end"}) {
        SCOPED_TRACE(call);
        const bool roomChange = std::string(call).rfind("room_", 0) == 0;
        ASSERT_NO_FATAL_FAILURE(Load());
        ConsoleCapture consoles;
        Run_Start();
        ASSERT_EQ(g_RunState.roomIndex, 0);
        g_roomCheck10Call = call;
        objtest::Log().clear();
        RValue r = CallBuiltin("game_end", {});
        RValue_Release(&r);
        Run_Frame();
        EXPECT_EQ(g_RunState.running, 0);
        Run_EndGame();
        EXPECT_EQ(objtest::Log(), roomChange ? refused : pending);
        EXPECT_TRUE(RoomSwitch_EndsGame(g_RoomSwitchCode)) << g_RoomSwitchCode;
        if (roomChange) {
            EXPECT_EQ(std::string(consoles.error.Text()), "Unable to change room when exiting the game\n");
        }
        // The next round loads the game again.
        g_roomCheck10Call.clear();
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        Room_InitAll();
        GameLists_Clear();
    }
}

// A restart asked for by game code: the Room End request is refused the
// same way and the restarted game starts in the first room.
TEST_F(RoomCheck10, ARoomRequestFromRoomEndAsTheGameRestartsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Load());
    ConsoleCapture consoles;
    Run_Start();
    RValue r = CallBuiltin("game_restart", {});
    RValue_Release(&r);
    g_roomCheck10Call = "room_goto";
    objtest::Log().clear();
    Run_Frame();
    EXPECT_EQ(g_RunState.running, 1);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(objtest::Log(), (std::vector<std::string>{"7:5:100001", "7:5:100002", "7:3:100001", "7:3:100002",
                                                        "0:0:100001", "0:0:100002"}));
    EXPECT_EQ(std::string(consoles.error.Text()), "Unable to change room when exiting the game\n");
    // Away from the ending game a Room End request still gives way silently
    // to the change under way.
    g_roomCheck10Call.clear();
    r = CallBuiltin("room_goto", {Num(1)});
    RValue_Release(&r);
    Run_Frame();
    EXPECT_EQ(g_RunState.roomIndex, 1);
}
