// object_set_parent given its parent as a value that converts through a
// valueOf: the conversion (game code) runs once, and the parent it gives is
// checked and set as a plain number would be.
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Struct.h"

using namespace objtest;
using testval::Num;

namespace {

int g_ParentValueOfRuns = 0;
double g_ParentValueOfGives = 0;

void F_ParentValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_ParentValueOfRuns;
    RValue_SetReal(&r, g_ParentValueOfGives);
}

// A struct converting to `gives` through the counting valueOf above.
RValue ParentValue(double gives)
{
    g_ParentValueOfGives = gives;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_ParentValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

struct Check25Asset_SetParent : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"loose"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        g_ParentValueOfRuns = 0;
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
    static double ParentOf(int32_t object)
    {
        RValue r = CallBuiltin("object_get_parent", {Num(object)});
        return r.val;
    }
};

}  // namespace

TEST_F(Check25Asset_SetParent, AParentGivenThroughValueOfIsConvertedOnce)
{
    struct Case {
        double gives;        // what the valueOf answers
        double parentAfter;  // the parent of "loose" (2) afterwards
        bool reported;
    };
    for (const Case& c : std::vector<Case>{{0, 0, false}, {-1, -1, false}, {7, -1, true}}) {
        SCOPED_TRACE(c.gives);
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"loose"}}));
        g_ParentValueOfRuns = 0;
        const std::string error =
            ReportedScriptError([&] { CallBuiltin("object_set_parent", {Num(2), ParentValue(c.gives)}); });
        EXPECT_EQ(g_ParentValueOfRuns, 1);
        EXPECT_EQ(ParentOf(2), c.parentAfter);
        EXPECT_EQ(!error.empty(), c.reported) << error;
    }
}

// Plain numbers and references keep their meaning: -1 clears without a
// line, a reference to an object sets it, one to no object is reported.
TEST_F(Check25Asset_SetParent, NumbersAndReferencesStillSetTheParent)
{
    EXPECT_EQ(ReportedScriptError([] { CallBuiltin("object_set_parent", {Num(1), Num(-1)}); }), "");
    EXPECT_EQ(ParentOf(1), -1);
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_OBJECT, 2);
    EXPECT_EQ(ReportedScriptError([&] { CallBuiltin("object_set_parent", {Num(1), ref}); }), "");
    EXPECT_EQ(ParentOf(1), 2);
    RValue missing;
    RValue_InitRef(&missing, REFTYPE_OBJECT, 40);
    EXPECT_NE(ReportedScriptError([&] { CallBuiltin("object_set_parent", {Num(1), missing}); }), "");
    EXPECT_EQ(ParentOf(1), 2);
}
