// PerformEvent and its variants: creation events, inheritance through
// parents, event_inherited, the nesting limit, the room-change filter.
#include "Builtins.h"
#include "Event_TestGame.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"

using namespace objtest;

namespace {

// The shape of event_inherited: the same event on the parent of the type
// that owns the running code.
void Inherited(CInstance* self, CInstance* other)
{
    CObjectType* owner = Object_FindByIndex(g_CurrentObject);
    if (owner) PerformEvent(self, other, owner->m_parentIndex, g_CurrentEventType, g_CurrentEventNumber);
}

void LogAndInherit(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    Inherited(self, other);
}

int g_runs = 0;
void Recurse(CInstance* self, CInstance*)
{
    ++g_runs;
    PerformEvent(self, self, self->m_objectIndex, EVENT_OTHER, OTHER_USER0);
}

// 0 a, 1 b (parent a), 2 c (parent b), 3 d (parent c), 4 plain, 5 recursive
struct Dispatch : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({
            ObjectDef{"a", -1, {{7, 11, LogEvent}, {7, 12, LogEvent}}},
            ObjectDef{"b", 0, {{7, 11, LogAndInherit}}},
            ObjectDef{"c", 1, {{7, 12, LogAndInherit}}},
            ObjectDef{"d", 2, {}},
            ObjectDef{"plain", -1, {{14, 0, LogEvent}, {0, 0, LogEvent}, {1, 0, LogEvent}, {12, 0, LogEvent}}},
            ObjectDef{"recursive", -1, {{7, 10, Recurse}}},
        }));
    }
};

}  // namespace

TEST_F(Dispatch, CreatePerformsPreCreateThenCreate)
{
    CInstance* i = Create(4, 10, 20);
    ASSERT_NE(i, nullptr);
    std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain:14:0:" + id, "plain:0:0:" + id}));
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
    EXPECT_EQ(Instance_FindById(i->m_id), i);
    EXPECT_EQ(room->m_active.last, i);
    EXPECT_EQ(g_CurrentEventType, 0);
    EXPECT_EQ(ReportOf([&] { Create(99); }), "Creating instance for non-existing object: 99");
    g_RunRoom = nullptr;
    EXPECT_EQ(Create(4), nullptr);
    g_RunRoom = room;
}

TEST_F(Dispatch, DestroyPerformsDestroyAndCleanUpOnce)
{
    CInstance* i = Create(4);
    Log().clear();
    Command_Destroy(i);
    Command_Destroy(i);
    std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain:1:0:" + id, "plain:12:0:" + id}));
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(ReportOf([] { Command_Destroy(nullptr); }), "not an instance");
    // The sweep takes it off the room and out of the id map.
    int32_t saved = i->m_id;
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(room->m_active.count, 0);
    EXPECT_EQ(Instance_FindById(saved), nullptr);
    EXPECT_EQ(Object_FindByIndex(4)->m_instances.Count(), 0);
    delete i;  // the collector's part in these tests
}

TEST_F(Dispatch, InheritedEventFoundThroughTwoParentsAndEventInheritedReachesTheGrandparent)
{
    CInstance* d = Create(3);
    std::string id = std::to_string(d->m_id);
    const int32_t outer = g_CurrentObject;
    // d -> c -> b: User 1 is b's own event, found two parents up; b's code
    // performs the inherited event, which runs a's.
    PerformEvent(d, d, d->m_objectIndex, EVENT_OTHER, 11);
    EXPECT_EQ(Log(), (std::vector<std::string>{"b:7:11:" + id, "a:7:11:" + id}));
    Log().clear();
    // User 2 is c's own; its inherited event looks at b, whose map holds a's
    // event (the grandparent's), which runs as a's.
    PerformEvent(d, d, d->m_objectIndex, EVENT_OTHER, 12);
    EXPECT_EQ(Log(), (std::vector<std::string>{"c:7:12:" + id, "a:7:12:" + id}));
    EXPECT_EQ(g_CurrentObject, outer);  // restored to the outer values
    EXPECT_EQ(g_PerformEventDepth, 0);
}

TEST_F(Dispatch, RecursionStopsAtDepth32WithItsReport)
{
    CInstance* r = Create(5);
    g_runs = 0;
    g_CurrentObject = 77;
    std::string message = ReportOf([&] { PerformEvent(r, r, r->m_objectIndex, EVENT_OTHER, OTHER_USER0); });
    EXPECT_EQ(message, "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(g_runs, 32);
    EXPECT_EQ(g_PerformEventDepth, 0);
    EXPECT_EQ(g_CurrentObject, 77);
    g_CurrentObject = -1;

    // With reports suppressed the 33rd run is skipped and the outer runs go on.
    g_runs = 0;
    g_ErrorSuppress = true;
    PerformEvent(r, r, r->m_objectIndex, EVENT_OTHER, OTHER_USER0);
    g_ErrorSuppress = false;
    EXPECT_EQ(g_runs, 32);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(g_PerformEventDepth, 0);
}

TEST_F(Dispatch, NonInstanceSelfIsReportedAndNothingRuns)
{
    RValue s;
    JS_NewObject(&s);
    EXPECT_EQ(ReportOf([&] { PerformEvent(s.pObj, nullptr, 4, 0, 0); }), "Attempt to dispatch event on non-instance object");
    RValue_Release(&s);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Dispatch, PendingRoomChangeLetsOnlySomeEventsThroughForPersistentInstancesOrRooms)
{
    CInstance* i = Create(4);
    Log().clear();
    g_RoomSwitchCode = 3;
    PerformEvent(i, i, 4, EVENT_CREATE, 0);
    EXPECT_TRUE(Log().empty());  // neither the instance nor the room is persistent
    i->m_instanceFlags |= INSTANCE_PERSISTENT;
    PerformEvent(i, i, 4, EVENT_CREATE, 0);
    EXPECT_EQ(Log().size(), 1u);
    PerformEvent(i, i, 4, EVENT_STEP, 0);  // not one of the allowed types
    EXPECT_EQ(Log().size(), 1u);
    i->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    room->m_persistent = true;
    PerformEvent(i, i, 4, EVENT_PRECREATE, 0);
    EXPECT_EQ(Log().size(), 2u);
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    // CleanUp waits while the error flag is set.
    g_ErrorFlag = true;
    PerformEvent(i, i, 4, EVENT_CLEANUP, 0);
    EXPECT_EQ(Log().size(), 2u);
    g_ErrorFlag = false;
    // No room: nothing.
    g_RunRoom = nullptr;
    PerformEvent(i, i, 4, EVENT_CREATE, 0);
    g_RunRoom = room;
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(Dispatch, EventAllWalksTheActiveListSkippingExcludedInstances)
{
    CInstance* a = Create(4);
    CInstance* b = Create(4);
    CInstance* c = Create(4);
    b->Deactivate();
    Log().clear();
    Perform_EventAll(EVENT_CREATE, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain:0:0:" + std::to_string(a->m_id), "plain:0:0:" + std::to_string(c->m_id)}));
}

// event_inherited outside every event (a script called from no event) has no
// current object: it is reported and nothing runs.
TEST_F(Dispatch, EventInheritedOutsideEveryEventIsReported)
{
    if (Function_FindBuiltin("event_inherited") < 0) Function_AddArea(BUILTIN_AREA_MISC);
    CInstance* b = Create(1);
    Log().clear();
    EXPECT_EQ(ReportOf([&] {
                  RValue r = CallBuiltin("event_inherited", {}, b, b);
                  RValue_Release(&r);
              }),
              "Attempt to dispatch event on non-instance object");
    EXPECT_TRUE(Log().empty());
}
