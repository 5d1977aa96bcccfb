// The object setters called through the table with a value whose valueOf
// deletes the object they set: the value is read first and the deleted
// object is left alone, instead of being written after it was freed.
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Struct.h"

using namespace objtest;
using testval::Num;

namespace {

std::function<void()> g_InstCheck8SetterAction;  // what the valueOf below runs

void F_InstCheck8SetterValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_InstCheck8SetterAction) g_InstCheck8SetterAction();
    RValue_SetReal(&r, 0);
}

// A struct converting to 0 through the valueOf above, which runs action.
RValue InstCheck8SetterStruct(std::function<void()> action)
{
    g_InstCheck8SetterAction = std::move(action);
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_InstCheck8SetterValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

struct InstCheck8Setters : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"kept"}, ObjectDef{"doomed", -1, {{EVENT_STEP, 0, LogEvent}}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        g_InstCheck8SetterAction = nullptr;
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

// The value argument of each setter deletes the object it names.
TEST_F(InstCheck8Setters, ASetterWhoseValueDeletesTheObjectLeavesItAlone)
{
    struct Case {
        const char* name;
        int32_t valueAt;  // the argument that deletes the object
        int32_t count;
    };
    constexpr int32_t kDoomed = 1;
    for (const Case& c : std::vector<Case>{{"object_set_sprite", 1, 2},
                                           {"object_set_mask", 1, 2},
                                           {"object_event_clear", 1, 3},
                                           {"object_event_clear", 2, 3}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.valueAt));
        ASSERT_TRUE(LoadGame({ObjectDef{"kept"}, ObjectDef{"doomed", -1, {{EVENT_STEP, 0, LogEvent}}}}));
        std::vector<RValue> args{Num(kDoomed), Num(EVENT_STEP), Num(0)};
        args.resize(static_cast<size_t>(c.count));
        RValue_Release(&args[static_cast<size_t>(c.valueAt)]);
        args[static_cast<size_t>(c.valueAt)] =
            InstCheck8SetterStruct([] { CallBuiltin("object_delete", {Num(kDoomed)}); });
        CallBuiltin(c.name, std::move(args));
        EXPECT_FALSE(Object_Exists(kDoomed));
        EXPECT_TRUE(Object_Exists(0));
    }
}

// A value that deletes nothing: the setters still set.
TEST_F(InstCheck8Setters, ASetterWhoseValueDeletesNothingStillSets)
{
    CallBuiltin("object_set_sprite", {Num(1), InstCheck8SetterStruct(nullptr)});
    CallBuiltin("object_set_mask", {Num(1), InstCheck8SetterStruct(nullptr)});
    EXPECT_EQ(Object_FindByIndex(1)->m_spriteIndex, 0);
    EXPECT_EQ(Object_FindByIndex(1)->m_maskIndex, 0);
    CallBuiltin("object_event_clear", {Num(1), Num(EVENT_STEP), InstCheck8SetterStruct(nullptr)});
    EXPECT_EQ(Object_FindByIndex(1)->FindEvent(EVENT_STEP, 0), nullptr);
}
