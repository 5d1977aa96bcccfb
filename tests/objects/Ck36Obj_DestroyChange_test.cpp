// instance_destroy of an instance whose Destroy event changes its object
// without events: the CleanUp that follows is the one of the object
// destroyed, as the Destroy was. It was the CleanUp of the object changed
// into, whose Create never ran to make what that CleanUp frees, while the
// destroyed object's CleanUp never ran. Changed with events, the new
// object's Create runs and its CleanUp follows.
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

// What the Destroy event of "doomed" does besides logging.
std::function<void(CInstance*)>& Ck36ObjDestroyHook()
{
    static std::function<void(CInstance*)> hook;
    return hook;
}

void Ck36ObjLogged(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_CurrentEventType == EVENT_DESTROY && std::string(Object_GetName(g_CurrentObject)) == "doomed" &&
        Ck36ObjDestroyHook()) {
        const auto hook = Ck36ObjDestroyHook();
        hook(self);
    }
}

std::vector<EventDef> Ck36ObjLifeEvents()
{
    std::vector<EventDef> events;
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE})
        events.push_back({type, 0, Ck36ObjLogged});
    return events;
}

enum : int32_t { kCk36ObjDoomed = 0, kCk36ObjHeir = 1, kCk36ObjChild = 2 };

struct Ck36ObjDestroyChange : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // "child" inherits all of doomed's events.
        ASSERT_TRUE(LoadGame({ObjectDef{"doomed", -1, Ck36ObjLifeEvents()}, ObjectDef{"heir", -1, Ck36ObjLifeEvents()},
                              ObjectDef{"child", kCk36ObjDoomed, {}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Ck36ObjDestroyHook() = nullptr;
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Ck36ObjDestroyChange, TheCleanUpIsOfTheObjectDestroyed)
{
    struct Case {
        int32_t object;
        bool changeEvents;
        std::vector<std::string> expected;  // with "#" for the id
    };
    const std::vector<Case> cases = {
        {kCk36ObjDoomed, false, {"doomed:1:0:#", "doomed:12:0:#"}},
        // Changed with events: the heir's PreCreate and Create run (not
        // doomed's CleanUp, destroy has started), then the heir's CleanUp.
        {kCk36ObjDoomed, true, {"doomed:1:0:#", "heir:14:0:#", "heir:0:0:#", "heir:12:0:#"}},
        // Inherited events: the CleanUp is the one the destroyed child has.
        {kCk36ObjChild, false, {"doomed:1:0:#", "doomed:12:0:#"}},
    };
    for (const Case& c : cases) {
        CInstance* i = Create(c.object);
        const bool events = c.changeEvents;
        Ck36ObjDestroyHook() = [events](CInstance* self) {
            CallBuiltin("instance_change", {Num(kCk36ObjHeir), Num(events ? 1 : 0)}, self);
        };
        const int32_t destroyedBefore = room->m_destroyedCount;
        Log().clear();
        CallBuiltin("instance_destroy", {}, i);
        std::vector<std::string> expected;
        for (const std::string& line : c.expected)
            expected.push_back(line.substr(0, line.size() - 1) + std::to_string(i->m_id));
        EXPECT_EQ(Log(), expected) << "object " << c.object << ", change events " << c.changeEvents;
        EXPECT_EQ(i->m_objectIndex, kCk36ObjHeir);
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
        EXPECT_EQ(room->m_destroyedCount, destroyedBefore + 1);
        // Asked again, nothing runs.
        Log().clear();
        CallBuiltin("instance_destroy", {Num(i->m_id)}, i);
        EXPECT_TRUE(Log().empty());
    }
}
