// The instance built-ins called as game code calls them: positions past the
// int32 range are past every instance, and destroying a self that is no
// instance (a struct in a with-statement) is an error.
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"

namespace Ck38Inst {

using namespace objtest;
using testval::Num;

void Ck38InstLogged(CInstance* self, CInstance* other) { LogEvent(self, other); }

std::vector<EventDef> Ck38InstLifeEvents()
{
    std::vector<EventDef> events;
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE})
        events.push_back({type, 0, Ck38InstLogged});
    return events;
}

// The built-in's result: an instance reference's id, a number as it is, NaN else.
double Ck38InstResult(RValue r)
{
    const uint32_t kind = r.kind & KIND_MASK;
    double v = std::nan("");
    if (kind == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE) v = static_cast<int32_t>(r.bits);
    else if (kind == VALUE_NUMBER) v = r.val;
    RValue_Release(&r);
    return v;
}

struct Ck38InstBuiltins : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // "child" is a child of "parent"; "loner" stands apart.
        ASSERT_TRUE(LoadGame({ObjectDef{"parent", -1, Ck38InstLifeEvents()}, ObjectDef{"child", 0, {}},
                              ObjectDef{"loner", -1, Ck38InstLifeEvents()}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

TEST_F(Ck38InstBuiltins, PositionsPastTheInt32RangeFindNoInstance)
{
    CInstance* first = Create(0);
    CInstance* second = Create(1);
    Create(2);
    struct Case {
        double n;
        double idGet;  // instance_id_get (n)
        double find;   // instance_find (parent, n)
    };
    const double noone = TARGET_NOONE;
    const std::vector<Case> cases = {
        {0, double(first->m_id), double(first->m_id)},
        {1, double(second->m_id), double(second->m_id)},
        {3, noone, noone},
        {-1, noone, noone},
        // Wrapped onto the int32 range these read as 0 and 1.
        {4294967296.0, noone, noone},
        {4294967297.0, noone, noone},
        {-4294967295.0, noone, noone},
        {1e300, noone, noone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ck38InstResult(CallBuiltinOnNumbers("instance_id_get", {c.n}, first)), c.idGet) << c.n;
        EXPECT_EQ(Ck38InstResult(CallBuiltinOnNumbers("instance_find", {0, c.n}, first)), c.find) << c.n;
    }
}

TEST_F(Ck38InstBuiltins, DestroyingASelfThatIsNoInstanceIsAnError)
{
    CInstance* kept = Create(0);
    RValue holder;
    ZBObjectBase* object = RValue_SetNewStruct(&holder);
    auto* structSelf = reinterpret_cast<CInstance*>(object);
    struct Case {
        std::vector<double> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{}, "not an instance"},
        {{TARGET_SELF}, "not an instance"},
        {{TARGET_SELF, 1}, "not an instance"},
        {{TARGET_SELF, 0}, "Attempt to dispatch event on non-instance object"},
        {{TARGET_OTHER, 0}, "Attempt to dispatch event on non-instance object"},
    };
    for (const Case& c : cases) {
        Log().clear();
        const std::string error = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Num(d));
            RValue r = CallBuiltin("instance_destroy", std::move(args), structSelf, structSelf);
            RValue_Release(&r);
        });
        EXPECT_EQ(error, c.error) << c.args.size() << " arguments";
        EXPECT_TRUE(Log().empty());
    }
    // An instance target from the struct's code is destroyed as ever.
    Log().clear();
    EXPECT_EQ(ReportedScriptError([&] {
                  RValue r = CallBuiltin("instance_destroy", {Num(kept->m_id)}, structSelf, structSelf);
                  RValue_Release(&r);
              }),
              "");
    EXPECT_TRUE(kept->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Log().size(), 2u);
    // Self given as no object at all stays a call that does nothing.
    EXPECT_EQ(ReportedScriptError([&] {
                  RValue r = CallBuiltin("instance_destroy", {});
                  RValue_Release(&r);
              }),
              "");
    RValue_Release(&holder);
}

}  // namespace Ck38Inst
