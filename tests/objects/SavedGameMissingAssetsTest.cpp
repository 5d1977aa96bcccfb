// A saved game holding what game code may leave in an instance but the game
// no longer has: instances of an object type deleted at run time (they live
// on with no type, and no events run for them), and sprite or mask indices
// naming no sprite (noone, a sprite deleted, or added in an earlier session).
// The save made with them loads like any other; an index below -1 comes back
// as -1, which means no sprite as well.
#include "ConsoleCapture.h"
#include "ObjCheck.h"
#include "SavedRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_SaveGame.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { KEPT_ACTOR = 0, DELETED_BLOCK = 1 };

struct Check23Obj_MissingAssetSave : objcheck::SavedRoomGameTest {
    void SetUp() override
    {
        objcheck::SavedRoomGameTest::SetUp();
        ObjectDef actor{"actor", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}};
        ObjectDef block{"block", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}};
        ASSERT_NO_FATAL_FAILURE(StartRooms({actor, block}));
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        objcheck::SavedRoomGameTest::TearDown();
    }
    static void SetVariable(CInstance* i, const char* name, double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        EXPECT_TRUE(Variable_SetBuiltIn(i, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v));
    }
};

}  // namespace

TEST_F(Check23Obj_MissingAssetSave, InstancesOfADeletedTypeLoadAsTheyWereSaved)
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

TEST_F(Check23Obj_MissingAssetSave, SpriteAndMaskIndicesOfNoSpriteLoadAsTheyWereSaved)
{
    CInstance* actor = Find(100001);
    CInstance* block = Find(100002);
    SetVariable(actor, "sprite_index", -4);  // noone
    SetVariable(block, "sprite_index", objcheck::SPRITE_BOX);
    SetVariable(block, "mask_index", 7);  // the game has sprites 0 to 2
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(index));
    SetVariable(actor, "sprite_index", objcheck::SPRITE_BOX);
    SetVariable(actor, "x", 300);
    SetVariable(block, "mask_index", -1);

    ConsoleCapture capture;
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    EXPECT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(std::string(capture.error.Text()), "");
    actor = Find(100001);
    block = Find(100002);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(actor->m_spriteIndex, -1);
    EXPECT_EQ(actor->m_x, 10.0f);
    EXPECT_EQ(block->m_spriteIndex, objcheck::SPRITE_BOX);
    EXPECT_EQ(block->m_maskIndex, 7);
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001", "block:3:0:100002"}));
}
