// instance_change with events on an instance whose events throw (a throw
// statement): the throw goes on to the caller once the change is whole. It
// left the instance of its old object with its Destroy run and nothing else:
// no CleanUp for what the old object made, no change, and no Create of the
// new object, which the game's catch could then never tell apart from an
// instance that was never asked to change.
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "objects/Function_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

// The event that throws, by type: each case sets one.
int32_t g_Ck46ObjectsThrowingEvent = -1;

void Ck46ObjectsMaybeThrow(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_CurrentEventType != g_Ck46ObjectsThrowingEvent) return;
    RValue thrown;
    RValue_InitReal(&thrown, 7);
    throw ZBTXSException(&thrown);
}

std::vector<EventDef> Ck46ObjectsLifeEvents()
{
    std::vector<EventDef> events;
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE})
        events.push_back({type, 0, Ck46ObjectsMaybeThrow});
    return events;
}

enum : int32_t { kCk46ObjectsOld = 0, kCk46ObjectsNew = 1 };

struct Ck46ObjectsChangeThrows : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"old", -1, Ck46ObjectsLifeEvents()}, ObjectDef{"new", -1, Ck46ObjectsLifeEvents()}};
    }
    void TearDown() override
    {
        g_Ck46ObjectsThrowingEvent = -1;
        GameBuiltinsTest::TearDown();
    }
};

}  // namespace

TEST_F(Ck46ObjectsChangeThrows, TheChangeIsWholeBeforeTheThrowGoesOn)
{
    for (int32_t throwing : {EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE, EVENT_CREATE}) {
        SCOPED_TRACE(throwing);
        CInstance* i = Command_Create(kCk46ObjectsOld, 0, 0, 0, nullptr, nullptr);
        const std::string id = std::to_string(i->m_id);
        Log().clear();
        g_Ck46ObjectsThrowingEvent = throwing;
        bool caught = false;
        try {
            RValue r = CallBuiltin("instance_change", {Num(kCk46ObjectsNew), Num(1)}, i, i);
            RValue_Release(&r);
        } catch (const ZBTXSException& e) {
            caught = e.m_value.val == 7;
        }
        g_Ck46ObjectsThrowingEvent = -1;
        EXPECT_TRUE(caught);
        EXPECT_EQ(Log(), (std::vector<std::string>{"old:1:0:" + id, "old:12:0:" + id, "new:14:0:" + id,
                                                   "new:0:0:" + id}));
        EXPECT_EQ(i->m_objectIndex, kCk46ObjectsNew);
        UpdateActiveLists();
        EXPECT_EQ(CallBuiltinResult("instance_number", {Num(kCk46ObjectsNew)}), 1.0);
        CallBuiltin("instance_destroy", {Num(i->m_id), Num(0)});
        room->RemoveDestroyedInstances(false);
        UpdateActiveLists();
    }
}
