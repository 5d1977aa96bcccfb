// instance_change called through the table from the events it runs: an
// instance destroyed from the Destroy event its change performs has its
// CleanUp once.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

// What an event does besides logging, by "<object>:<type>".
std::map<std::string, std::function<void(CInstance*)>>& InstCheck8ChangeHooks()
{
    static std::map<std::string, std::function<void(CInstance*)>> hooks;
    return hooks;
}

void InstCheck8ChangeEvent(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    const auto it = InstCheck8ChangeHooks().find(std::string(Object_GetName(g_CurrentObject)) + ":" +
                                                 std::to_string(g_CurrentEventType));
    if (it != InstCheck8ChangeHooks().end()) {
        const auto hook = it->second;
        hook(self);
    }
}

std::vector<EventDef> InstCheck8ChangeEvents()
{
    std::vector<EventDef> events;
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE})
        events.push_back({type, 0, InstCheck8ChangeEvent});
    return events;
}

struct InstCheck8Change : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"from", -1, InstCheck8ChangeEvents()},
                              ObjectDef{"into", -1, InstCheck8ChangeEvents()}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        InstCheck8ChangeHooks().clear();
        Function_Free();
        GameTest::TearDown();
    }
    // The log's entries of one event type ("<object>:<type>").
    static int32_t Runs(const std::string& objectAndType)
    {
        int32_t n = 0;
        for (const std::string& line : Log())
            if (line.rfind(objectAndType + ":", 0) == 0) ++n;
        return n;
    }
};

}  // namespace

// The Destroy event the change performs destroys the instance: that
// destruction runs Destroy and CleanUp, and the change adds no second
// CleanUp (game code there frees what the instance holds).
TEST_F(InstCheck8Change, AnInstanceDestroyedFromTheChangesDestroyEventIsCleanedUpOnce)
{
    CInstance* i = Create(0);
    InstCheck8ChangeHooks()["from:" + std::to_string(EVENT_DESTROY)] = [](CInstance* self) {
        CallBuiltin("instance_destroy", {}, self);
    };
    Log().clear();
    CallBuiltin("instance_change", {Num(1), Num(1)}, i);
    EXPECT_EQ(Runs("from:" + std::to_string(EVENT_CLEANUP)), 1);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
}

// Without a destruction the change runs each event once, in order.
TEST_F(InstCheck8Change, AChangeWithEventsRunsEachEventOnce)
{
    CInstance* i = Create(0);
    Log().clear();
    CallBuiltin("instance_change", {Num(1), Num(1)}, i);
    const std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"from:1:0:" + id, "from:12:0:" + id, "into:14:0:" + id,
                                               "into:0:0:" + id}));
}
