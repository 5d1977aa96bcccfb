// Deactivated managed instances in saved states: a sync test of a game that
// deactivates and reactivates a managed instance runs its frames again
// without a mismatch, and a load puts a saved instance back as it was,
// deactivated or not, without making another.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Object_Class.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollback_test;

namespace {

constexpr int32_t kRock = 1;
// The frames at whose start the stand-in update deactivates the rocks and
// activates them again.
constexpr int64_t kDeactivateAt = 5, kActivateAt = 10;

// Each frame every active managed instance moves one step right and its "t"
// grows by 1 + a random draw; the rocks are deactivated and activated at
// the frames above through the built-ins, then the lists are brought up to
// date as at the end of an event batch.
void DeactivatingUpdate()
{
    const int64_t frame = g_Rollback.currentFrame;
    if (frame == kDeactivateAt) CallBuiltin("instance_deactivate_object", {testval::Num(kRock)});
    if (frame == kActivateAt) CallBuiltin("instance_activate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if (!(i->m_instanceFlags & INSTANCE_MANAGED) || i->IsSkipped()) continue;
        RValue* t = i->FindValue("t");
        i->AddReal("t", (t ? t->val : 0) + 1 + Random_Int(10), PROP_DEFAULT);
        i->m_x += 1;
    }
}

// The rocks' Step events as the event walk runs them, in their object's
// list order, each reading the one before: each rock goes one step right of
// the rock walked before it (the first to 1). At the end of frame 5 the
// first rock is deactivated, at the end of frame 10 activated again.
int32_t s_firstRock = -1;
void OrderedUpdate()
{
    const int64_t frame = g_Rollback.currentFrame;
    float before = 0;
    CObjectType* t = Object_FindByIndex(kRock);
    for (auto* n = t->m_instances.First(); n && n->item; n = n->next) {
        CInstance* i = n->item;
        if (i->IsSkipped()) continue;
        i->m_x = before + 1;
        before = i->m_x;
    }
    if (frame == kDeactivateAt) CallBuiltin("instance_deactivate_object", {testval::Num(s_firstRock)});
    if (frame == kActivateAt) CallBuiltin("instance_activate_object", {testval::Num(s_firstRock)});
    UpdateActiveLists();
}

struct SyncDeactivateTest : RollbackGameTest {
    void SetUp() override
    {
        RollbackGameTest::SetUp();
        if (Function_FindBuiltin("rollback_create_game") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        g_Rollback = RollbackState{};
        g_RollbackInputs = RollbackInputs{};
        g_RollbackRunnerSteps = {};
        g_RollbackRunnerSteps.update = DeactivatingUpdate;
        g_RollbackRunnerSteps.roomIndex = [] { return 2; };
    }
    void TearDown() override
    {
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    // The instances of the object on both of the room's lists.
    int32_t OnLists(int32_t object) const
    {
        int32_t n = 0;
        for (const RoomInstanceList* l : {&room->m_active, &room->m_inactive})
            for (CInstance* i = l->first; i; i = i->m_roomNext)
                if (i->m_objectIndex == object && !(i->m_instanceFlags & INSTANCE_DESTROYED)) ++n;
        return n;
    }
    static double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    // The managed instances' ids in the order the room walks them, active first.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (const RoomInstanceList* l : {&room->m_active, &room->m_inactive})
            for (CInstance* i = l->first; i; i = i->m_roomNext)
                if (i->m_instanceFlags & INSTANCE_MANAGED) ids.push_back(i->m_id);
        return ids;
    }
};

// A two-player sync test over a rock that is deactivated at frame 5 and
// activated at frame 10: no frame run again differs from its first run, the
// rock is the one instance it was throughout (no copy made by a load, none
// taken away), and it missed exactly the frames it was deactivated for.
TEST_F(SyncDeactivateTest, ASyncTestOverADeactivatedAndReactivatedInstanceMatches)
{
    ConsoleCapture out;
    Layer_CreateInRoom(room, 0, "Instances");
    CInstance* rock = Create(kRock);
    CInstance* other = Create(kRock, 5, 0);
    const int32_t rockId = rock->m_id;
    CallBuiltin("rollback_define_player", {testval::Num(0)});
    CallBuiltin("rollback_create_game", {testval::Num(2)});
    SyncTestBackend* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    testing::internal::CaptureStderr();
    // The first frame makes the players' objects.
    Rollback_FrameHook();
    const int32_t instances = Instance_IdMapCount();
    for (int64_t f = 1; f < kActivateAt - 2; ++f) Rollback_FrameHook();
    std::string err = testing::internal::GetCapturedStderr();
    // Deactivated: still the same two rocks, on the inactive list.
    EXPECT_EQ(OnLists(kRock), 2);
    EXPECT_EQ(Instance_FindById(rockId), rock);
    EXPECT_TRUE(rock->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(room->m_inactive.Contains(rock));
    EXPECT_EQ(Number("instance_number", {testval::Num(kRock)}), 0);
    EXPECT_EQ(Instance_IdMapCount(), instances);

    testing::internal::CaptureStderr();
    for (int64_t f = kActivateAt - 2; f < kActivateAt + 6; ++f) Rollback_FrameHook();
    err += testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(sync->Mismatches(), 0);
    EXPECT_EQ(OnLists(kRock), 2);
    EXPECT_EQ(Instance_IdMapCount(), instances);
    EXPECT_EQ(Instance_FindById(rockId), rock);
    EXPECT_FALSE(rock->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(room->m_active.Contains(rock));
    EXPECT_EQ(Number("instance_number", {testval::Num(kRock)}), 2);
    // Frames 0 .. 15 ran, the five from 5 to 9 without the rocks.
    EXPECT_EQ(g_Rollback.currentFrame, kActivateAt + 6);
    EXPECT_EQ(rock->m_x, kActivateAt + 6 - (kActivateAt - kDeactivateAt));
    EXPECT_EQ(other->m_x, 5 + rock->m_x);
}

// The frame that deactivates a rock runs again from a state in which the
// rock is active: the load puts it back in its place in its object's list,
// so the events walk the rocks in the order of the first run.
TEST_F(SyncDeactivateTest, TheFrameThatDeactivatesRunsAgainInTheSameOrder)
{
    ConsoleCapture out;
    g_RollbackRunnerSteps.update = OrderedUpdate;
    Layer_CreateInRoom(room, 0, "Instances");
    CInstance* first = Create(kRock);
    Create(kRock);
    s_firstRock = first->m_id;
    CallBuiltin("rollback_define_player", {testval::Num(0)});
    CallBuiltin("rollback_create_game", {testval::Num(2)});
    SyncTestBackend* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    testing::internal::CaptureStderr();
    for (int64_t f = 0; f < kActivateAt + 4; ++f) Rollback_FrameHook();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(sync->Mismatches(), 0);
    EXPECT_EQ(OnLists(kRock), 2);
    EXPECT_FALSE(first->m_instanceFlags & INSTANCE_DEACTIVATED);
}

// Loads of states saved with the rock active and deactivated, over a room in
// the other state: the rock comes back as it was saved, on the matching
// list, in its saved place, with its saved members; no instance is made and
// the saved bytes come back the same.
TEST_F(SyncDeactivateTest, ALoadPutsADeactivatedInstanceBackAsItWasSaved)
{
    CInstance* ship = Create(0);
    CInstance* rock = Create(kRock, 3, 4);
    Create(0, 7, 0);
    SetNumber(rock, "hp", 3);
    std::vector<int32_t> activeList;
    const std::vector<uint8_t> active = Block(&activeList);
    const std::vector<int32_t> activeOrder = Order();

    CallBuiltin("instance_deactivate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    SetNumber(rock, "hp", 1);
    std::vector<int32_t> deactivatedList;
    const std::vector<uint8_t> deactivated = Block(&deactivatedList);
    ASSERT_EQ(activeList.size(), 4u);
    EXPECT_EQ(deactivatedList, (std::vector<int32_t>{3, activeList[1], activeList[3], rock->m_id}))
        << "the deactivated instance is saved after the active ones";
    const int32_t instances = Instance_IdMapCount();

    struct Case {
        const char* what;
        const std::vector<uint8_t>& block;
        const std::vector<int32_t>& list;
        bool deactivated;
        double hp;
    } cases[] = {
        {"active over deactivated", active, activeList, false, 3},
        {"deactivated over active", deactivated, deactivatedList, true, 1},
        {"deactivated over deactivated", deactivated, deactivatedList, true, 1},
        {"active over active", active, activeList, false, 3},
    };
    for (const Case& c : cases) {
        ConsoleCapture out;
        ASSERT_TRUE(Load(c.block, c.list)) << c.what;
        EXPECT_EQ(Instance_IdMapCount(), instances) << c.what;
        EXPECT_EQ(OnLists(kRock), 1) << c.what;
        EXPECT_EQ(Instance_FindById(rock->m_id), rock) << c.what;
        EXPECT_EQ((rock->m_instanceFlags & INSTANCE_DEACTIVATED) != 0, c.deactivated) << c.what;
        EXPECT_EQ(room->m_inactive.Contains(rock), c.deactivated) << c.what;
        EXPECT_EQ(room->m_active.Contains(rock), !c.deactivated) << c.what;
        EXPECT_EQ(Number("instance_number", {testval::Num(kRock)}), c.deactivated ? 0 : 1) << c.what;
        EXPECT_EQ(Number("instance_exists", {testval::Num(rock->m_id)}), c.deactivated ? 0 : 1) << c.what;
        EXPECT_EQ(rock->FindValue("hp")->val, c.hp) << c.what;
        EXPECT_EQ(rock->m_x, 3) << c.what;
        std::vector<int32_t> list;
        EXPECT_EQ(Block(&list), c.block) << c.what;
        EXPECT_EQ(list, c.list) << c.what;
        if (!c.deactivated) {
            EXPECT_EQ(Order(), activeOrder) << c.what;
        }
        EXPECT_EQ(out.error.Text(), std::string()) << c.what;
    }
    EXPECT_TRUE(room->m_active.Contains(ship));
}

// A managed instance made after the saved frame and deactivated since is
// taken away by the load like any other made then (the room's sweep frees
// it); no copy of it stays behind.
TEST_F(SyncDeactivateTest, ALoadTakesAwayADeactivatedInstanceMadeAfterTheState)
{
    Create(0);
    std::vector<int32_t> list;
    const std::vector<uint8_t> block = Block(&list);
    CInstance* rock = Create(kRock);
    const int32_t rockId = rock->m_id;
    CallBuiltin("instance_deactivate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    ASSERT_TRUE(room->m_inactive.Contains(rock));
    ASSERT_TRUE(Load(block, list));
    EXPECT_TRUE(rock->m_instanceFlags & INSTANCE_DESTROYED);
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(Instance_FindById(rockId), nullptr);
    EXPECT_EQ(OnLists(kRock), 0);
    std::vector<int32_t> after;
    EXPECT_EQ(Block(&after), block);
    EXPECT_EQ(after, list);
}

// A record of a deactivated instance that no longer exists makes it again,
// deactivated: on the inactive list and on no object's list, and saved as
// it was.
TEST_F(SyncDeactivateTest, ALoadMakesAGoneDeactivatedInstanceAgainDeactivated)
{
    Create(0);
    CInstance* rock = Create(kRock, 3, 4);
    SetNumber(rock, "hp", 2);
    CallBuiltin("instance_deactivate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    std::vector<int32_t> list;
    const std::vector<uint8_t> block = Block(&list);
    CallBuiltin("instance_activate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    Instance_DestroyTarget(rock, rock, TARGET_SELF, false, true);
    room->RemoveDestroyedInstances(false);
    ASSERT_EQ(OnLists(kRock), 0);

    ConsoleCapture out;
    ASSERT_TRUE(Load(block, list));
    EXPECT_EQ(OnLists(kRock), 1);
    CInstance* again = room->m_inactive.first;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_objectIndex, kRock);
    EXPECT_TRUE(again->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_EQ(again->FindValue("hp")->val, 2);
    EXPECT_EQ(Number("instance_number", {testval::Num(kRock)}), 0);
    std::vector<int32_t> after;
    EXPECT_EQ(Block(&after), block);
    EXPECT_EQ(after, list);
    // Activated, it counts again.
    CallBuiltin("instance_activate_object", {testval::Num(kRock)});
    UpdateActiveLists();
    EXPECT_EQ(Number("instance_number", {testval::Num(kRock)}), 1);
}

// Every byte of an instance block that holds a deactivated instance
// patched, as a damaged state would come: the load takes it or refuses it,
// and a load of the block as it was then takes the room back, the same
// instances on the same lists in the same order, nothing made left over.
TEST_F(SyncDeactivateTest, APatchedBlockWithADeactivatedInstanceIsTakenBack)
{
    CInstance* ship = Create(0);
    CInstance* rock = Create(kRock, 3, 4);
    Create(kRock, 5, 6);
    SetNumber(ship, "hp", 3);
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, rock->m_id);
    Put(ship, "target", ref);
    CallBuiltin("instance_deactivate_object", {testval::Num(rock->m_id)});
    UpdateActiveLists();
    ASSERT_TRUE(room->m_inactive.Contains(rock));
    std::vector<int32_t> list;
    const std::vector<uint8_t> block = Block(&list);
    const std::vector<int32_t> order = Order();
    const int32_t instances = Instance_IdMapCount();

    ConsoleCapture quiet;
    for (const uint8_t pattern : {0x00, 0xFF, 0x02}) {
        for (size_t at = 4; at < block.size(); ++at) {
            std::vector<uint8_t> patched = block;
            if (patched[at] == pattern) continue;
            patched[at] = pattern;
            Load(patched, list);
            ASSERT_TRUE(Load(block, list)) << at;
            room->RemoveDestroyedInstances(false);
            std::vector<int32_t> back;
            ASSERT_EQ(Block(&back), block) << "not taken back after a patch at " << at;
            ASSERT_EQ(back, list) << at;
            ASSERT_EQ(Order(), order) << at;
            ASSERT_EQ(Instance_IdMapCount(), instances) << at;
            ASSERT_TRUE(room->m_inactive.Contains(rock)) << at;
        }
    }
}

}  // namespace
