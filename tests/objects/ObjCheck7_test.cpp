// Instances, collisions and events: an instance of a type with collision
// events that stops being solid keeps its place in the collision tree; the
// name of a running collision event with an object past index 255 outlasts
// the events it runs; an object deleted from its own event is still named
// by the error report; a CleanUp that throws as its room goes is reported;
// instance_number (all) counts what instance_find (all) walks.
#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "ObjCheck.h"
#include "Square16Sprite.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "runner/Run_Frame.h"

using namespace objtest;

namespace {

void Check7Log(CInstance* self, CInstance* other) { LogEvent(self, other); }

// 0 "mover" (collides with 1), 1 "wall" (solid, collides with 0)
struct Check7Collision : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        square16::Install();
        ObjectDef wall{"wall", -1, {{EVENT_COLLISION, 0, Check7Log}}};
        wall.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"mover", -1, {{EVENT_COLLISION, 1, Check7Log}}}, wall}));
        CollisionTree_Rebuild(true);
    }
    void TearDown() override
    {
        delete room;
        room = nullptr;
        g_RunRoom = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        BuiltinVarTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
};

}  // namespace

TEST_F(Check7Collision, AWallThatStopsBeingSolidStillMeetsWhatRunsIntoIt)
{
    CInstance* mover = Make(0, 0, 0);
    CInstance* wall = Make(1, 40, 0);
    Run_Update();
    Run_Update();
    ASSERT_TRUE(Set("solid", wall, 0));  // the wall stands still from here on
    mover->SetHSpeed(10);
    Run_Update();  // x 10
    Run_Update();  // x 20
    Log().clear();
    Run_Update();  // x 30: the boxes overlap
    const std::string m = std::to_string(mover->m_id), w = std::to_string(wall->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"mover:4:1:" + m, "wall:4:0:" + w}));
    EXPECT_EQ(mover->m_x, 30.0f);  // neither is solid: nothing is moved back
}

namespace {

std::string& Check7SeenEventName()
{
    static std::string name;
    return name;
}

// Runs a nested event first; the error report's view of the running event
// is read afterwards.
void Check7NestedThenName(CInstance* self, CInstance*)
{
    Perform_EventCatch(self, self, EVENT_OTHER, OTHER_USER0);
    Check7SeenEventName() = g_ErrorContext.eventName ? g_ErrorContext.eventName : "";
}

struct Check7Events : GameTest {};

}  // namespace

// Collision events with an object past index 255 have no slot in the table of
// event names; the name the error report shows stays theirs across a nested
// event.
TEST_F(Check7Events, ACollisionEventWithALateObjectKeepsItsNameAcrossANestedEvent)
{
    constexpr int32_t kLate = 300;
    std::vector<std::optional<ObjectDef>> objects(kLate + 1);
    objects[0] = ObjectDef{
        "hitter", -1, {{EVENT_COLLISION, kLate, Check7NestedThenName}, {EVENT_OTHER, OTHER_USER0, Check7Log}}};
    objects[kLate] = ObjectDef{"late"};
    ASSERT_TRUE(LoadGame(objects));
    CInstance* hitter = Create(0);
    CInstance* late = Create(kLate);
    Perform_EventCatch(hitter, late, EVENT_COLLISION, kLate);
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Check7SeenEventName(), " Step Eventlate");
}

namespace {

// Deletes the object whose event runs, then reads the name the error report
// would give for it.
void Check7DeleteOwnObject(CInstance* self, CInstance*)
{
    CallBuiltin("object_delete", {testval::Num(self->m_objectIndex)}, self);
    Check7SeenEventName() = g_ErrorContext.objectName ? g_ErrorContext.objectName : "";
}

}  // namespace

// The name stays readable to the end of the event (and of the events it runs
// in): an error there is reported with it.
TEST_F(Check7Events, AnObjectDeletedFromItsOwnEventIsStillNamedByTheErrorReport)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"doomed", -1, {{EVENT_OTHER, OTHER_USER0, Check7DeleteOwnObject}}}}));
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    CInstance* i = Create(0);
    Perform_EventCatch(i, i, EVENT_OTHER, OTHER_USER0);
    EXPECT_EQ(Check7SeenEventName(), "doomed");
    EXPECT_FALSE(Object_Exists(0));
    Function_Free();
}

namespace {

// A CleanUp event that throws, as a script's throw statement does.
void Check7ThrowingCleanUp(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    RValue thrown;
    RValue_InitReal(&thrown, 7);
    throw ZBTXSException(&thrown);
}

void Check7DropRoomWithThrowingCleanUp()
{
    g_GameHeader.version2 = true;  // the instances a room still holds get CleanUp
    Command_Create(0, 0, 0, 0, nullptr, nullptr);
    delete g_RunRoom;
}

}  // namespace

// Thrown while the room goes, the exception is reported as unhandled (the
// process ends through the report) instead of leaving the room's destructor.
TEST_F(Check7Events, ACleanUpThatThrowsAsItsRoomGoesIsReportedAsUnhandled)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"fragile", -1, {{EVENT_CLEANUP, 0, Check7ThrowingCleanUp}}}}));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        Check7DropRoomWithThrowingCleanUp(), [](int status) { return WIFEXITED(status); }, "");
}

namespace {

struct Check7Counts : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"counted"}};
    }
};

}  // namespace

// An instance activated in this step is still on the room's inactive list:
// the room's active list (all) counts it from the next step, as instance_find
// and with (all) meet it; the object's count takes it at once, as its walk
// does.
TEST_F(Check7Counts, InstanceNumberAgreesWithInstanceFindRightAfterAnActivation)
{
    Create(0);
    CInstance* b = Create(0);
    b->Deactivate();
    UpdateActiveLists();
    ASSERT_TRUE(room->m_inactive.Contains(b));
    CallBuiltin("instance_activate_all", {});
    for (const auto& [target, count] : std::vector<std::pair<int32_t, double>>{{TARGET_ALL, 1}, {0, 2}}) {
        EXPECT_EQ(objcheck::Real("instance_number", {testval::Num(target)}), count) << target;
        for (int32_t n = 0; n < static_cast<int32_t>(count); ++n)
            EXPECT_GT(objcheck::Hit("instance_find", {testval::Num(target), testval::Num(n)}), 0) << target << "," << n;
        EXPECT_EQ(objcheck::Hit("instance_find", {testval::Num(target), testval::Num(count)}), -4) << target;
    }
    UpdateActiveLists();
    EXPECT_EQ(objcheck::Real("instance_number", {testval::Num(TARGET_ALL)}), 2.0);
}
