// event_perform and event_perform_object given an event type or sub-kind, and
// event_user a number, that no int32 holds (NaN, an infinity, 2^32 + a kind,
// an int64 past the range): it names no event. Read by its low word, NaN
// performed the Create event again (user event 0 for event_user) and 2^32 + 3
// the Step event.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "objects/Event_Kinds.h"

namespace Ck41Var {

void Ck41VarLogged(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

RValue Ck41VarNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

struct Ck41VarEventKinds : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        if (Function_FindBuiltin("event_perform") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{
            "actor", -1,
            {{EVENT_CREATE, 0, Ck41VarLogged}, {EVENT_STEP, 0, Ck41VarLogged}, {EVENT_OTHER, 10, Ck41VarLogged}}}}));
    }
    void CallOn(CInstance* self, const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        RValue_Release(&r);
    }
};

TEST_F(Ck41VarEventKinds, AKindNoInt32HoldsPerformsNoEvent)
{
    CInstance* self = Create(0);
    objtest::Log().clear();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan(""), wrap = 4294967296.0;
    const double step = EVENT_STEP;
    // {type, sub-kind}: each names an event of the object by its low words.
    const std::pair<double, double> kinds[] = {
        {nan, nan}, {nan, 0}, {EVENT_CREATE, nan}, {wrap + step, 0}, {EVENT_STEP, wrap},
        {EVENT_OTHER, wrap + 10}, {-wrap + step, 0}, {inf, 0}, {EVENT_STEP, -inf}};
    for (const auto& [type, sub] : kinds) {
        SCOPED_TRACE(std::to_string(type) + " " + std::to_string(sub));
        CallOn(self, "event_perform", {Ck41VarNumber(type), Ck41VarNumber(sub)});
        CallOn(self, "event_perform_object", {Ck41VarNumber(0), Ck41VarNumber(type), Ck41VarNumber(sub)});
        EXPECT_TRUE(objtest::Log().empty());
        objtest::Log().clear();
    }
    // event_user of such a number: no user event (NaN was user event 0).
    for (double n : {nan, inf, -inf, wrap, -wrap}) {
        SCOPED_TRACE(n);
        CallOn(self, "event_user", {Ck41VarNumber(n)});
        EXPECT_TRUE(objtest::Log().empty());
        objtest::Log().clear();
    }
    RValue big;
    RValue_InitInt64(&big, (int64_t{1} << 32) + EVENT_STEP);
    CallOn(self, "event_perform", {big, Ck41VarNumber(0)});
    EXPECT_TRUE(objtest::Log().empty());
    objtest::Log().clear();
    // The kinds themselves still run.
    CallOn(self, "event_perform", {Ck41VarNumber(EVENT_STEP), Ck41VarNumber(0)});
    CallOn(self, "event_perform_object", {Ck41VarNumber(0), Ck41VarNumber(EVENT_OTHER), Ck41VarNumber(10)});
    ASSERT_EQ(objtest::Log().size(), 2u);
    EXPECT_EQ(objtest::Log()[0], "actor:3:0:" + std::to_string(self->m_id));
    EXPECT_EQ(objtest::Log()[1], "actor:7:10:" + std::to_string(self->m_id));
}

}  // namespace Ck41Var

namespace Ck41Var {

// alarm_get and alarm_set of an alarm number no int32 holds: no alarm (NaN was
// alarm 0, read and overwritten).
TEST_F(Ck41VarEventKinds, AnAlarmNumberNoInt32HoldsIsNoAlarm)
{
    CInstance* self = Create(0);
    CallOn(self, "alarm_set", {Ck41VarNumber(0), Ck41VarNumber(7)});
    ASSERT_EQ(self->GetAlarm(0), 7);
    const double inf = std::numeric_limits<double>::infinity();
    for (double n : {std::nan(""), inf, -inf, 4294967296.0, -4294967296.0}) {
        SCOPED_TRACE(n);
        RValue got = CallBuiltin("alarm_get", {Ck41VarNumber(n)}, self, self);
        EXPECT_EQ(got.val, -1);
        RValue_Release(&got);
        CallOn(self, "alarm_set", {Ck41VarNumber(n), Ck41VarNumber(3)});
        EXPECT_EQ(self->GetAlarm(0), 7);
    }
}

}  // namespace Ck41Var
