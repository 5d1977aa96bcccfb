// Object types given another parent at run time: the events the type and
// its descendants answer with come through the new chain of parents.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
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
    ASSERT_EQ(StepAndAlarm(leaf), (std::vector<std::string>{"old:3:0:" + id, "leafchild:3:0:" + childId,
                                                            "old:2:0:" + id}));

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
    EXPECT_EQ(StepAndAlarm(leaf), (std::vector<std::string>{"old:3:0:" + id, "leafchild:3:0:" + childId,
                                                            "old:2:0:" + id}));
}
