// Method values over built-ins called with fewer arguments than the built-in
// declares: the body meets undefined in the missing places.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Struct.h"

using namespace testgame;

namespace {

// The kinds of the second argument a two-argument built-in saw, and its count.
uint32_t s_langSecondKind = 0;
int32_t s_langArgc = -1;
void F_LangSeeSecond(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    s_langArgc = argc;
    s_langSecondKind = KindOf(&args[1]);
    RValue_SetReal(&result, argc);
}

struct LangCheckMethodArgs : CompiledGameTest {
    int32_t row = -1;
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("lang_see_second", F_LangSeeSecond, 2);
        LoadTestGame();
        row = Function_FindBuiltin("lang_see_second");
    }
    void Reset()
    {
        s_langSecondKind = 0xFFFF;
        s_langArgc = -1;
    }
};

}  // namespace

TEST_F(LangCheckMethodArgs, AShortCallOfABuiltinsMethodGivesUndefinedPastItsArguments)
{
    ASSERT_GE(row, 0);
    RValue one = testval::Num(1);
    RValue* args[1] = {&one};
    RValue result;
    RValue_InitUndefined(&result);

    // By number (a method value is made for it) and through the method value.
    RValue number = testval::Num(row);
    Reset();
    Method_CallValue(nullptr, nullptr, &result, 1, &number, args);
    EXPECT_EQ(s_langArgc, 1);
    EXPECT_EQ(s_langSecondKind, static_cast<uint32_t>(VALUE_UNDEFINED));

    RValue method;
    RValue_InitUndefined(&method);
    ASSERT_TRUE(Method_FromFunctionId(&method, row));
    for (int32_t argc : {0, 1}) {
        Reset();
        Method_CallValue(nullptr, nullptr, &result, argc, &method, args);
        EXPECT_EQ(s_langArgc, argc);
        EXPECT_EQ(s_langSecondKind, static_cast<uint32_t>(VALUE_UNDEFINED)) << argc;
    }
    // A full call passes the caller's values as they are.
    RValue two = testval::Num(2);
    RValue* both[2] = {&one, &two};
    Reset();
    Method_CallValue(nullptr, nullptr, &result, 2, &method, both);
    EXPECT_EQ(s_langSecondKind, static_cast<uint32_t>(VALUE_NUMBER));

    // method_call with a shorter array than the built-in takes.
    RValue list;
    RefArray* items = RValue_InitArray(&list);
    Array_Resize(items, 1);
    RValue_SetReal(Array_ItemPtr(items, 0), 5);
    RValue* callArgs[2] = {&method, &list};
    Reset();
    Builtin_Call(nullptr, nullptr, result, 2, Function_FindBuiltin("method_call"), callArgs);
    EXPECT_EQ(s_langArgc, 1);
    EXPECT_EQ(s_langSecondKind, static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue_Release(&list);

    // The same built-in as an accessor's getter, which is called with none.
    RValue undefinedSetter;
    RValue_InitUndefined(&undefinedSetter);
    RValue* pairArgs[2] = {&undefinedSetter, &method};
    RValue pair;
    RValue_InitUndefined(&pair);
    Builtin_Call(nullptr, nullptr, pair, 2, Function_FindBuiltin("@@NewProperty@@"), pairArgs);
    ASSERT_EQ(KindOf(&pair), static_cast<uint32_t>(VALUE_STRUCT));
    RValue holder;
    JS_NewObject(&holder);
    Reset();
    JS_CallAccessorGetter(holder.pObj, &result, &pair);
    EXPECT_EQ(s_langArgc, 0);
    EXPECT_EQ(s_langSecondKind, static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue_Release(&holder);
    RValue_Release(&pair);
    RValue_Release(&method);
    RValue_Release(&result);
}
