// A saved game that holds instances of an object type the game deleted at
// run time: such instances live on with no type (no events run for them),
// and the save made with them loads like any other.
#include "../runner/RoomGame.h"
#include "ConsoleCapture.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/Path.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { KEPT_ACTOR = 0, DELETED_BLOCK = 1 };

struct Audit23Obj_DeletedTypeSave : roomtest::TwoRoomGameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        Variable_Global_Init();
        IO_CreateVirtualKeys();
        Path_FreeAll();
        ObjectDef actor{"actor", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}};
        ObjectDef block{"block", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}};
        ASSERT_NO_FATAL_FAILURE(LoadRooms({actor, block}));
        Run_Start();
        ASSERT_EQ(g_RunState.roomIndex, 0);
        sprites = std::make_unique<objcheck::SpriteHooks>();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Log().clear();
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        sprites.reset();
        roomtest::TwoRoomGameTest::TearDown();
        Function_Free();
        Path_FreeAll();
        Buffer_FreeAll();
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_GlobalGame = GlobalGameState{};
        g_CameraManager.Clear();
    }
    static CInstance* Find(int32_t id)
    {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_id == id) return i;
        return nullptr;
    }
};

}  // namespace

TEST_F(Audit23Obj_DeletedTypeSave, InstancesOfADeletedTypeLoadAsTheyWereSaved)
{
    CInstance* block = Find(100002);
    ASSERT_NE(block, nullptr);
    block->SetPosition(40, 50);
    objcheck::Real("object_delete", {Num(DELETED_BLOCK)});
    ASSERT_FALSE(Object_Exists(DELETED_BLOCK));
    ASSERT_EQ(Find(100002), block);  // left as it was, of no type

    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(index));
    Find(100001)->SetPosition(300, 300);
    block->SetPosition(1, 1);

    ConsoleCapture capture;
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    EXPECT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(std::string(capture.error.Text()), "");
    CInstance* actor = Find(100001);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->m_x, 10.0f);
    CInstance* loaded = Find(100002);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_pObject, nullptr);
    EXPECT_EQ(loaded->m_objectIndex, DELETED_BLOCK);
    EXPECT_EQ(loaded->m_x, 40.0f);
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}), 1.0);

    // The loaded game goes on: the actor steps, the typeless block runs nothing.
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001"}));
}
