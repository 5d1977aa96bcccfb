// The event rows called on an instance with the numbers a script may pass:
// user events by number, the largest numbers included.
#include "../objects/Event_TestGame.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "Builtins.h"

using namespace objtest;

namespace {

void LogRun(CInstance* self, CInstance* other) { LogEvent(self, other); }

struct EventRowsTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        if (Function_FindBuiltin("event_user") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        // User event 0 (Other 10) and the last sub-kind an int32 can name.
        ASSERT_TRUE(LoadGame({ObjectDef{"user", -1, {{EVENT_OTHER, 10, LogRun}, {EVENT_OTHER, INT32_MAX, LogRun}}}}));
    }
    // Calls the row with the instance as self and other, as its event code does.
    void CallOn(CInstance* self, const char* name, std::vector<RValue> args)
    {
        const int32_t row = Function_FindBuiltin(name);
        ASSERT_GE(row, 0) << name;
        RValue result{};
        g_BuiltinFunctions[row].fn(result, self, self, static_cast<int32_t>(args.size()), args.data());
        RValue_Release(&result);
    }
    static RValue Number(double d)
    {
        RValue v{};
        RValue_InitReal(&v, d);
        return v;
    }
};

// event_user(n) performs Other 10 + n; a number so large that 10 + n leaves
// the int32 range names no event and performs nothing (it used to overflow).
TEST_F(EventRowsTest, UserEventNumbersUpToTheInt32Limit)
{
    CInstance* self = Create(0);
    struct Case {
        double n;
        std::vector<std::string> log;
    };
    const std::string id = std::to_string(self->m_id);
    const Case cases[] = {
        {0, {"user:7:10:" + id}},
        {INT32_MAX - 10.0, {"user:7:" + std::to_string(INT32_MAX) + ":" + id}},
        {INT32_MAX - 9.0, {}},
        {INT32_MAX, {}},
        {5, {}},
    };
    for (const Case& c : cases) {
        Log().clear();
        CallOn(self, "event_user", {Number(c.n)});
        EXPECT_EQ(Log(), c.log) << c.n;
    }
}

}  // namespace
