// The event and alarm built-ins given numbers past the int32 range, and
// given a self that is no instance (a struct in a with-statement).
#include <gtest/gtest.h>

#include <climits>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"

namespace Ck38Evt {

using namespace objtest;
using testval::Num;

int g_userRuns = 0;
void CountUserEvent(CInstance*, CInstance*) { ++g_userRuns; }

struct Ck38EvtTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_userRuns = 0;
        ASSERT_TRUE(LoadGame({ObjectDef{"listener", -1, {{EVENT_OTHER, OTHER_USER0, CountUserEvent}}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        RValue_Release(&r);
    }
    static double Result(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
};

// 2^32 is not alarm 0 nor user event 0, and 2^32 + 1 steps is no one-step
// alarm: numbers are held at the int32 range's ends, which name nothing.
TEST_F(Ck38EvtTest, NumbersPastTheInt32RangeAreHeldNotWrapped)
{
    CInstance* i = Create(0);
    ASSERT_NE(i, nullptr);
    Call("alarm_set", {Num(0), Num(4294967297.0)}, i);
    EXPECT_EQ(i->GetAlarm(0), INT_MAX);
    Call("alarm_set", {Num(0), Num(-4294967295.0)}, i);
    EXPECT_EQ(i->GetAlarm(0), INT_MIN);

    Call("alarm_set", {Num(1), Num(7)}, i);
    Call("alarm_set", {Num(4294967296.0), Num(5)}, i);
    Call("alarm_set", {Num(4294967297.0), Num(5)}, i);
    EXPECT_EQ(i->GetAlarm(1), 7);
    EXPECT_EQ(Result("alarm_get", {Num(4294967297.0)}, i), -1);
    EXPECT_EQ(Result("alarm_get", {Num(1)}, i), 7);

    Call("event_user", {Num(4294967296.0)}, i);
    Call("event_user", {Num(-4294967296.0)}, i);
    EXPECT_EQ(g_userRuns, 0);
    Call("event_user", {Num(0)}, i);
    EXPECT_EQ(g_userRuns, 1);
}

// Dispatched with a struct as self, the event is reported (here with reports
// suppressed: the error flag), not dropped without a word.
TEST_F(Ck38EvtTest, AStructSelfIsReportedByTheDispatch)
{
    RValue s;
    RValue_InitUndefined(&s);
    ZBObjectBase* st = RValue_SetNewStruct(&s);
    CInstance* self = reinterpret_cast<CInstance*>(st);
    const bool suppressed = g_ErrorSuppress;
    g_ErrorSuppress = true;
    for (const char* name : {"event_user", "event_perform"}) {
        g_ErrorFlag = false;
        if (std::string(name) == "event_user") Call(name, {Num(0)}, self);
        else Call(name, {Num(EVENT_OTHER), Num(OTHER_USER0)}, self);
        EXPECT_TRUE(g_ErrorFlag) << name;
    }
    g_ErrorSuppress = suppressed;
    g_ErrorFlag = false;
    EXPECT_EQ(g_userRuns, 0);
    RValue_Release(&s);
}

}  // namespace Ck38Evt
