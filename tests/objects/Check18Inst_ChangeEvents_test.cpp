// instance_change with events whose Destroy event changes the instance again
// (without events): the CleanUp that follows is the one of the object left,
// as the Destroy was. It was the CleanUp of the object the Destroy event
// changed into, which never made what that CleanUp frees, while the left
// object's CleanUp never ran.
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
std::map<std::string, std::function<void(CInstance*)>>& Check18InstChangeHooks()
{
    static std::map<std::string, std::function<void(CInstance*)>> hooks;
    return hooks;
}

void Check18InstChangeEvent(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    const auto it = Check18InstChangeHooks().find(std::string(Object_GetName(g_CurrentObject)) + ":" +
                                                  std::to_string(g_CurrentEventType));
    if (it != Check18InstChangeHooks().end()) {
        const auto hook = it->second;
        hook(self);
    }
}

std::vector<EventDef> Check18InstChangeEvents()
{
    std::vector<EventDef> events;
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE})
        events.push_back({type, 0, Check18InstChangeEvent});
    return events;
}

enum : int32_t { kLeft = 0, kTarget = 1, kDetour = 2 };

struct Check18InstChange : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"left", -1, Check18InstChangeEvents()},
                              ObjectDef{"target", -1, Check18InstChangeEvents()},
                              ObjectDef{"detour", -1, Check18InstChangeEvents()}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Check18InstChangeHooks().clear();
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check18InstChange, TheCleanUpAfterAChangesDestroyEventIsOfTheObjectLeft)
{
    CInstance* i = Create(kLeft);
    Check18InstChangeHooks()["left:" + std::to_string(EVENT_DESTROY)] = [](CInstance* self) {
        CallBuiltin("instance_change", {Num(kDetour), Num(0)}, self);
    };
    Log().clear();
    CallBuiltin("instance_change", {Num(kTarget), Num(1)}, i);
    const std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"left:1:0:" + id, "left:12:0:" + id, "target:14:0:" + id,
                                               "target:0:0:" + id}));
    EXPECT_EQ(i->m_objectIndex, kTarget);
}
