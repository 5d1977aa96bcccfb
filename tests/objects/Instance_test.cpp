// Instances: defaults, setters and what they recompute, copying,
// activation, the id map; and instance iteration by target.
#include "Event_TestGame.h"
#include "core/GC.h"
#include "objects/Instance_Iterator.h"

using namespace objtest;

namespace {

void Nop(CInstance*, CInstance*) {}

bool InstancesSpriteExists(int32_t s) { return s >= 0 && s < 3; }
int32_t FrameCount(int32_t s) { return s + 1; }  // sprite 0: 1 frame, 1: 2, 2: 3

// 0 base, 1 child, 2 grandchild, 3 other, 4 solid+persistent
struct Instances : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef solid{"solid", -1, {{3, 0, Nop}}};
        solid.solid = true;
        solid.persistent = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"grandchild", 1},
                              ObjectDef{"other"}, solid}));
    }
    void TearDown() override
    {
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    std::vector<ZBObjectBase*> Walk(int32_t target, ZBObjectBase* self = nullptr, bool deactivated = false)
    {
        std::vector<ZBObjectBase*> out;
        InstanceIterator it;
        it.Start(target, self, nullptr, deactivated);
        while (ZBObjectBase* i = it.Next()) {
            out.push_back(i);
            it.Advance();
        }
        return out;
    }
};

}  // namespace

TEST_F(Instances, NewInstanceDefaults)
{
    CInstance* i = Create(4, 12, 34);
    EXPECT_EQ(i->m_kind, OBJECT_KIND_INSTANCE);
    EXPECT_STREQ(i->m_prototype->m_className, "[[Instance]]");
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) EXPECT_EQ(i->GetAlarm(a), -1);
    EXPECT_EQ(i->m_gravityDirection, 270.0f);
    EXPECT_EQ(i->m_imageSpeed, 1.0f);
    EXPECT_EQ(i->m_imageXScale, 1.0f);
    EXPECT_EQ(i->m_imageYScale, 1.0f);
    EXPECT_EQ(i->m_imageAlpha, 1.0f);
    EXPECT_EQ(i->m_imageBlend, 0xFFFFFFu);
    EXPECT_EQ(i->m_xStart, 12.0f);
    EXPECT_EQ(i->m_yPrevious, 34.0f);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_SOLID);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_PERSISTENT);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DRAWN_BY_SEQUENCE);
    EXPECT_EQ(i->m_id, g_InstanceIdCounter);
    EXPECT_EQ(i->m_createStamp, g_EventStamp);
    // An unknown object index leaves the instance without a type.
    CInstance* loose = Instance_CreateAtDepth(room, 0, 0, 0, 999);
    EXPECT_EQ(loose->m_pObject, nullptr);
    PerformEvent(loose, loose, 999, EVENT_STEP, 0);  // nothing to find, silently
}

TEST_F(Instances, SettersRecomputeOnlyOnChange)
{
    CInstance* i = Create(0);
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    i->SetImageAngle(0);
    i->SetPosition(i->m_x, i->m_y);
    i->SetMaskIndex(i->m_maskIndex);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    i->SetImageAngle(45);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    i->SetImageAngle(0);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    i->SetPathPosition(1.5f);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 1.0f);
    i->SetPathPosition(-2);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 0.0f);
    EXPECT_EQ(i->m_pathTimeline->timelineSpeed, 1.0f);
}

TEST_F(Instances, ImageIndexResetWhenBeyondTheNewSpritesFrames)
{
    g_pSpriteExists = InstancesSpriteExists;
    g_pSpriteFrameCount = FrameCount;
    CInstance* i = Create(0);
    i->SetSpriteIndex(2);
    i->m_imageIndex = 2.5f;
    i->SetSpriteIndex(2);  // unchanged: nothing
    EXPECT_EQ(i->m_imageIndex, 2.5f);
    EXPECT_EQ(i->GetImageNumber(), 3);
    i->SetSpriteIndex(1);
    EXPECT_EQ(i->m_imageIndex, 0.0f);
    i->m_imageIndex = 1.9f;
    i->SetSpriteIndex(2);  // 1 < 3 frames: kept
    EXPECT_EQ(i->m_imageIndex, 1.9f);
}

TEST_F(Instances, CopyFromTakesFieldsMembersAndAlarms)
{
    CInstance* src = Create(1, 5, 6);
    src->SetAlarm(3, 9);
    src->SetPathPosition(0.25f);
    src->FindOrAllocValue("hp")->val = 42;
    src->FindOrAllocValue("hp")->kind = VALUE_NUMBER;
    CInstance* dst = Create(3);
    int32_t ownId = dst->m_id;
    dst->CopyFrom(src, true);
    EXPECT_EQ(dst->m_id, src->m_id);
    dst->m_id = ownId;
    EXPECT_EQ(dst->m_x, 5.0f);
    EXPECT_EQ(dst->GetAlarm(3), 9);
    EXPECT_EQ(dst->m_pathTimeline->pathPosition, 0.25f);
    EXPECT_EQ(dst->FindValue("hp")->val, 42.0);
    EXPECT_EQ(dst->m_pObject, Object_FindByIndex(1));
    EXPECT_TRUE(Object_FindByIndex(1)->m_instances.Contains(dst));
    EXPECT_FALSE(Object_FindByIndex(3)->m_instances.Contains(dst));
    EXPECT_STREQ(dst->m_prototype->m_className, "[[Instance]]");
}

TEST_F(Instances, ActivationMovesBetweenTheRoomListsAfterTheBatch)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    b->Deactivate();
    EXPECT_EQ(room->m_active.count, 2);  // until UpdateActiveLists
    UpdateActiveLists();
    EXPECT_EQ(room->m_active.count, 1);
    EXPECT_EQ(room->m_inactive.first, b);
    EXPECT_TRUE(b->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
    EXPECT_FALSE(Object_FindByIndex(0)->m_instances.Contains(b));
    // Reactivated: found through the pending activation list before the batch ends.
    b->Activate();
    EXPECT_EQ(Walk(0), (std::vector<ZBObjectBase*>{a, b}));
    UpdateActiveLists();
    EXPECT_EQ(room->m_active.count, 2);
    EXPECT_TRUE(Object_FindByIndex(0)->m_instances.Contains(b));
    EXPECT_EQ(Walk(0), (std::vector<ZBObjectBase*>{a, b}));
}

TEST_F(Instances, IteratorTargets)
{
    CInstance* b1 = Create(0);
    CInstance* c1 = Create(1);
    CInstance* g1 = Create(2);
    CInstance* o1 = Create(3);
    CInstance* b2 = Create(0);
    // A parent yields every descendant in the order they were added.
    EXPECT_EQ(Walk(0), (std::vector<ZBObjectBase*>{b1, c1, g1, b2}));
    EXPECT_EQ(Walk(1), (std::vector<ZBObjectBase*>{c1, g1}));
    EXPECT_EQ(Walk(TARGET_ALL), (std::vector<ZBObjectBase*>{b1, c1, g1, o1, b2}));
    EXPECT_EQ(Walk(TARGET_SELF, o1), (std::vector<ZBObjectBase*>{o1}));
    EXPECT_EQ(Walk(g1->m_id), (std::vector<ZBObjectBase*>{g1}));
    EXPECT_TRUE(Walk(999999).empty());
    EXPECT_TRUE(Walk(TARGET_NOONE).empty());
    EXPECT_TRUE(Walk(77).empty());
    // Changed into the target earlier in the frame, before UpdateActiveLists.
    o1->ChangeObject(1);
    EXPECT_EQ(Walk(1), (std::vector<ZBObjectBase*>{c1, g1, o1}));
    // Deactivated instances only on request.
    UpdateActiveLists();
    c1->Deactivate();
    UpdateActiveLists();
    EXPECT_EQ(Walk(1), (std::vector<ZBObjectBase*>{g1, o1}));
    EXPECT_EQ(Walk(1, nullptr, true), (std::vector<ZBObjectBase*>{g1, o1, c1}));
    g_RunRoom = nullptr;
    EXPECT_TRUE(Walk(TARGET_ALL).empty());
    g_RunRoom = room;
}

TEST_F(Instances, IdMapAndRemovalFromTheTypeLists)
{
    CInstance* c = Create(2);
    EXPECT_TRUE(Object_FindByIndex(0)->m_instancesRecursive.Contains(c));
    EXPECT_EQ(Instance_FindById(c->m_id), c);
    EXPECT_EQ(Instance_FindById(-5), nullptr);
    int32_t id = c->m_id;
    room->m_active.Remove(c);
    GC_RemoveRoot(c);  // no freed instance may stay among the collector's roots
    delete c;
    EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_FALSE(Object_FindByIndex(0)->m_instancesRecursive.Contains(c));
    EXPECT_EQ(Object_FindByIndex(2)->m_instances.Count(), 0);
    // Deleting a type leaves its instances without one, not dangling.
    CInstance* g = Create(2);
    Object_Delete(2);
    EXPECT_EQ(g->m_pObject, nullptr);
    EXPECT_FALSE(Object_FindByIndex(0)->m_instancesRecursive.Contains(g));
    // An instance freed while a change of type is pending leaves the lists of
    // the type it was changing from.
    CInstance* k = Create(3);
    k->ChangeObject(1);
    EXPECT_TRUE(Object_FindByIndex(3)->m_instances.Contains(k));
    room->m_active.Remove(k);
    GC_RemoveRoot(k);
    delete k;
    EXPECT_FALSE(Object_FindByIndex(3)->m_instances.Contains(k));
    EXPECT_FALSE(Object_FindByIndex(1)->m_instances.Contains(k));
    // Freeing the whole table at shut-down does the same for every instance
    // the collector still holds: freeing one later never reaches a freed type.
    // That includes one the room has already let go of (on no type list).
    CInstance* h = Create(1);
    CInstance* released = Create(4);
    room->m_active.Remove(released);
    released->ReleaseFromRoom();
    Object_FreeTable();
    EXPECT_EQ(h->m_pObject, nullptr);
    EXPECT_EQ(released->m_pObject, nullptr);
    room->m_active.Remove(h);
    GC_RemoveRoot(h);
    delete h;
    GC_RemoveRoot(released);
    released->Free(false);
}
