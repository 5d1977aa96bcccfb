// Object types given another parent at run time: the events the type and
// its descendants answer with come through the new chain of parents.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

// 0 "old" (Step, Alarm 0), 1 "middle" under it, 2 "leaf" under the middle,
// 3 "new" (Step), 4 "leafchild" under the leaf with a Step of its own.
enum : int32_t { OLD_PARENT = 0, MIDDLE = 1, LEAF = 2, NEW_PARENT = 3, LEAF_CHILD = 4 };

struct Reparent : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"old", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}, {EVENT_ALARM, 0, LogEvent}}},
                              ObjectDef{"middle", OLD_PARENT}, ObjectDef{"leaf", MIDDLE},
                              ObjectDef{"new", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}},
                              ObjectDef{"leafchild", LEAF, {{EVENT_STEP, STEP_NORMAL, LogEvent}}}}));
        Function_Free();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
    std::vector<std::string> StepAndAlarm(CInstance* i)
    {
        Log().clear();
        HandleStep(STEP_NORMAL);
        i->SetAlarm(0, 1);
        HandleAlarm();
        i->SetAlarm(0, -1);
        return Log();
    }
};

}  // namespace

TEST_F(Reparent, DescendantsAnswerThroughTheNewChain)
{
    CInstance* leaf = Create(LEAF);
    CInstance* leafChild = Create(LEAF_CHILD);
    const std::string id = std::to_string(leaf->m_id), childId = std::to_string(leafChild->m_id);
    ASSERT_EQ(StepAndAlarm(leaf),
              (std::vector<std::string>{"old:3:0:" + id, "leafchild:3:0:" + childId, "old:2:0:" + id}));

    // The middle type under the new parent: the leaf two levels below takes
    // the new parent's Step and nothing of the old parent's any more.
    objcheck::Real("object_set_parent", {Num(MIDDLE), Num(NEW_PARENT)});
    EXPECT_EQ(StepAndAlarm(leaf), (std::vector<std::string>{"new:3:0:" + id, "leafchild:3:0:" + childId}));
    EXPECT_EQ(Object_FindByIndex(LEAF)->GetEvent(EVENT_ALARM, 0), nullptr);
    EXPECT_EQ(Object_FindByIndex(LEAF_CHILD)->GetEvent(EVENT_ALARM, 0), nullptr);
    // Its own events stay its own.
    EXPECT_EQ(Object_FindByIndex(LEAF_CHILD)->GetEvent(EVENT_STEP, STEP_NORMAL)->m_ownerIndex, LEAF_CHILD);

    // No parent at all: nothing is inherited.
    objcheck::Real("object_set_parent", {Num(MIDDLE), Num(-1)});
    EXPECT_EQ(StepAndAlarm(leaf), (std::vector<std::string>{"leafchild:3:0:" + childId}));
    // And back under the old parent.
    objcheck::Real("object_set_parent", {Num(MIDDLE), Num(OLD_PARENT)});
    EXPECT_EQ(StepAndAlarm(leaf),
              (std::vector<std::string>{"old:3:0:" + id, "leafchild:3:0:" + childId, "old:2:0:" + id}));
}

namespace {

// Deletes its own object from its Step event.
void DeleteOwnObject(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    objcheck::Real("object_delete", {Num(self->m_objectIndex)});
}

struct DeleteInEvent : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"doomed", -1, {{EVENT_STEP, STEP_NORMAL, DeleteOwnObject}}},
                              ObjectDef{"after", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}}}));
        Function_Free();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(DeleteInEvent, AnObjectDeletedByItsInstancesStepEndsItsWalkAndTheStepGoesOn)
{
    CInstance* a = Create(0);
    Create(0);
    Create(0);
    CInstance* b = Create(1);
    Log().clear();
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{"doomed:3:0:" + std::to_string(a->m_id),
                                               "after:3:0:" + std::to_string(b->m_id)}));
}

namespace {

// Deletes the object of the other side of the collision.
void DeleteOthersObject(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    objcheck::Real("object_delete", {Num(other->m_objectIndex)});
}

// 0 "hunter" with a collision event with 1 "prey" that deletes the prey's
// object; both managed, tested pair by pair while a rollback game runs.
struct DeleteInManagedCollision : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"hunter", -1, {{EVENT_COLLISION, 1, DeleteOthersObject}}}, ObjectDef{"prey"}}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        for (int32_t k : {0, 1}) Object_FindByIndex(k)->m_flags |= OBJECT_MANAGED;
        g_HasManagedObjects = true;
        Object_RebuildEventLists();  // the pairs of managed types
        Function_Free();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
    }
    void TearDown() override
    {
        g_RollbackGameRunning = 0;
        Function_Free();
        sprites.reset();
        GameTest::TearDown();
        g_HasManagedObjects = false;
    }
    CInstance* Make(int32_t obj)
    {
        CInstance* i = Create(obj, 50, 50);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        return i;
    }
};

}  // namespace

TEST_F(DeleteInManagedCollision, ThePassStopsAtATypeAnEventDeleted)
{
    CInstance* hunter = Make(0);
    Make(1);
    Make(1);
    Make(1);
    g_RollbackGameRunning = 1;
    Log().clear();
    HandleCollision();
    // The first pair's event deleted the prey's object: no other pair is
    // tried with instances of it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"hunter:4:1:" + std::to_string(hunter->m_id)}));
}

// A collision event cleared leaves the managed pass no pair of its types.
TEST_F(DeleteInManagedCollision, AClearedCollisionEventTakesItsPairAway)
{
    Make(0);
    Make(1);
    ASSERT_TRUE(Collision_PairSetHas(0, 1));
    objcheck::Real("object_event_clear", {Num(0), Num(EVENT_COLLISION), Num(1)});
    EXPECT_FALSE(Collision_PairSetHas(0, 1));
    g_RollbackGameRunning = 1;
    Log().clear();
    HandleCollision();
    EXPECT_TRUE(Log().empty());
}
