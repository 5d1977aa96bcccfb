// The order a load leaves the room's instances in: a state brings back the
// order its instances were saved in, also for instances that were
// deactivated and activated again since, or that the load makes anew (both
// stand at the end of the room's and their object's lists), so the frame run
// again walks them as its first run did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Object_Class.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_Sync.h"
#include "rooms/Layer.h"

using namespace rollback_test;

namespace {

constexpr int32_t kCk34Rock = 1;

void Ck34RbCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

// Takes the instance off the room's lists and puts it back, as a game that
// deactivates it in one event and activates it in a later one of the frame:
// it comes back at the end of the room's and its object's lists.
void Ck34RbCycle(CInstance* i)
{
    Ck34RbCall("instance_deactivate_object", {testval::Num(i->m_id)});
    UpdateActiveLists();
    Ck34RbCall("instance_activate_object", {testval::Num(i->m_id)});
    UpdateActiveLists();
}

// Each frame the rocks are walked in their object's order, each going one
// step right of the one walked before it; then the first rock of the walk
// is deactivated and activated again, so that the walk's order turns from
// frame to frame.
void Ck34RbTurningUpdate()
{
    float before = 0;
    CInstance* first = nullptr;
    CObjectType* t = Object_FindByIndex(kCk34Rock);
    for (auto* n = t->m_instances.First(); n && n->item; n = n->next) {
        CInstance* i = n->item;
        if (i->IsSkipped()) continue;
        if (first == nullptr) first = i;
        i->m_x = before + 1;
        before = i->m_x;
    }
    if (first) Ck34RbCycle(first);
}

struct Ck34RbOrder : RollbackGameTest {
    void SetUp() override
    {
        RollbackGameTest::SetUp();
        if (Function_FindBuiltin("rollback_create_game") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 2; };
    }
    void TearDown() override
    {
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    std::vector<int32_t> RoomOrder() const
    {
        std::vector<int32_t> ids;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) ids.push_back(i->m_id);
        return ids;
    }
    static std::vector<int32_t> TypeOrder(int32_t object)
    {
        std::vector<int32_t> ids;
        for (auto* n = Object_FindByIndex(object)->m_instances.First(); n && n->item; n = n->next)
            ids.push_back(n->item->m_id);
        return ids;
    }
};

// A state saved before a rock went off and back on its lists: loaded over
// the room (right after the next save, as the sync test loads, and again
// with a frame run between), the rocks are in their saved order again in the
// room and in their object's list.
TEST_F(Ck34RbOrder, ALoadBringsBackTheSavedOrderOfInstancesActivatedSince)
{
    ConsoleCapture quiet;
    g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
    g_Rollback.rollbackActive = true;
    CInstance* a = Create(kCk34Rock);
    Create(kCk34Rock, 5);
    Create(kCk34Rock, 9);
    const std::vector<int32_t> room0 = RoomOrder(), type0 = TypeOrder(kCk34Rock);
    Sync sync{};
    Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    Sync_SaveCurrentFrame(&sync);
    for (const bool worldIsLastSaved : {true, false}) {
        SCOPED_TRACE(worldIsLastSaved);
        Ck34RbCycle(a);
        a->m_x += 1;
        ASSERT_NE(RoomOrder(), room0);
        ASSERT_NE(TypeOrder(kCk34Rock), type0);
        g_Rollback.currentFrame = 1;
        if (worldIsLastSaved) Sync_IncrementFrameBeforeLoad(&sync, 0);
        else Sync_IncrementFrame(&sync);
        if (!worldIsLastSaved) a->m_x += 1;  // a frame run after the save
        ASSERT_TRUE(Sync_LoadFrame(&sync, 0, worldIsLastSaved));
        EXPECT_EQ(RoomOrder(), room0);
        EXPECT_EQ(TypeOrder(kCk34Rock), type0);
        EXPECT_EQ(a->m_x, 0);
    }
    Sync_Free(&sync);
}

// A sync test over a game whose walk of the rocks turns each frame: every
// frame run again walks the rocks in the order of its first run and matches
// it. The load left a rock that went off and on its lists during the frame
// at the end of them, and the second run walked the rocks in the other order.
TEST_F(Ck34RbOrder, ASyncTestOfAGameThatActivatesInstancesEachFrameMatches)
{
    ConsoleCapture quiet;
    g_RollbackRunnerSteps.update = Ck34RbTurningUpdate;
    Layer_CreateInRoom(room, 0, "Instances");
    Create(kCk34Rock);
    Create(kCk34Rock);
    Create(kCk34Rock);
    Ck34RbCall("rollback_define_player", {testval::Num(0)});
    Ck34RbCall("rollback_create_game", {testval::Num(2)});
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < 12; ++f) Rollback_FrameHook();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err.substr(0, 3000);
    EXPECT_EQ(sync->Mismatches(), 0);
    EXPECT_GE(g_Rollback.currentFrame, 10);
}

// A saved instance that no longer exists comes back, made anew, where it was
// saved among the others (not at the end of the room's and its object's
// lists, where a new instance is put), with its id, fields and members, and
// the values naming it name it again: a save right after gives the state
// loaded.
TEST_F(Ck34RbOrder, AnInstanceMadeAnewByALoadTakesItsSavedPlace)
{
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    CInstance* a = Create(kCk34Rock, 3, 4);
    CInstance* b = Create(kCk34Rock, 5, 6);
    CInstance* c = Create(kCk34Rock, 7, 8);
    const int32_t bid = b->m_id;
    SetNumber(b, "hp", 9);
    b->m_alarms[2] = 17;
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, bid);
    Put(a, "target", ref);
    RValue held;
    RValue_InitUndefined(&held);
    held.kind = VALUE_STRUCT;
    held.pObj = b;
    SetValue(c, "who", held);
    std::vector<int32_t> list;
    const std::vector<uint8_t> block = Block(&list);
    const std::vector<int32_t> saved(list.begin() + 1, list.end());

    Instance_DestroyTarget(b, b, TARGET_SELF, true, true);
    room->RemoveDestroyedInstances(false);
    ASSERT_EQ(Instance_FindById(bid), nullptr);
    ASSERT_TRUE(Load(block, list));
    CInstance* again = Instance_FindById(bid);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_objectIndex, kCk34Rock);
    EXPECT_EQ(again->m_x, 5);
    EXPECT_EQ(again->m_alarms[2], 17);
    EXPECT_EQ(Member(again, "hp")->val, 9);
    EXPECT_EQ(Member(c, "who")->pObj, again);
    EXPECT_EQ(RoomOrder(), saved);
    EXPECT_EQ(TypeOrder(kCk34Rock), saved);
    std::vector<int32_t> savedAgain;
    EXPECT_EQ(Block(&savedAgain), block);
    EXPECT_EQ(savedAgain, list);
}

}  // namespace
