// variable_struct_set_pre and variable_struct_set_post on structs whose
// members are accessors kept on their class's prototype (audio effects):
// the write goes through the accessor, as struct_set's does. It made a new
// own member instead, which hid the accessor: the effect kept its value, the
// struct listed the member twice and set_post answered undefined.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace {

struct Ck34VarsSetPrePost : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        Function_AddArea(BUILTIN_AREA_MATH);
        Function_AddArea(BUILTIN_AREA_SOUND);
    }
    void TearDown() override { Function_Free(); }
};

RValue Ck34VarsCopy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// A member read back through the table, NaN when it is not a number.
double Ck34VarsMember(const RValue& s, const char* name)
{
    RValue m = CallBuiltin("struct_get", {Ck34VarsCopy(s), testval::Str(name)});
    const double n = KindOf(&m) == VALUE_NUMBER ? m.val : std::nan("");
    RValue_Release(&m);
    return n;
}

TEST_F(Ck34VarsSetPrePost, AnEffectsMembersAreWrittenThroughTheirAccessors)
{
    using testval::Num;
    using testval::Str;
    RValue effect = CallBuiltin("audio_effect_create", {Num(1)});  // a delay
    ASSERT_EQ(KindOf(&effect), VALUE_STRUCT);
    const double mix = Ck34VarsMember(effect, "mix");
    ASSERT_FALSE(std::isnan(mix));

    RValue old = CallBuiltin("variable_struct_set_post", {Ck34VarsCopy(effect), Str("mix"), Num(0.9)});
    ASSERT_EQ(KindOf(&old), VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(old.val, mix);
    RValue written = CallBuiltin("variable_struct_set_pre", {Ck34VarsCopy(effect), Str("time"), Num(0.25)});
    ASSERT_EQ(KindOf(&written), VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(written.val, 0.25);

    EXPECT_NEAR(Ck34VarsMember(effect, "mix"), 0.9, 1e-6);
    EXPECT_NEAR(Ck34VarsMember(effect, "time"), 0.25, 1e-6);
    // No own member took the values: removing the names leaves the effect's.
    EXPECT_EQ(CallBuiltinResult("struct_names_count", {Ck34VarsCopy(effect)}), 0);
    RValue r = CallBuiltin("struct_remove", {Ck34VarsCopy(effect), Str("mix")});
    RValue_Release(&r);
    EXPECT_NEAR(Ck34VarsMember(effect, "mix"), 0.9, 1e-6);
    RValue text = CallBuiltin("string", {Ck34VarsCopy(effect)});
    const std::string shown = TextOf(text);
    EXPECT_EQ(shown.find("mix"), shown.rfind("mix")) << shown;
    RValue_Release(&text);
    RValue_Release(&effect);
}

// A plain value inherited from a static struct is not an accessor: the
// writers still give the struct its own member, and set_post the own
// member's old value (none).
TEST_F(Ck34VarsSetPrePost, AnInheritedPlainValueStillBecomesAnOwnMember)
{
    using testval::Num;
    using testval::Str;
    RValue statics, s;
    JS_NewObject(&statics);
    JS_NewObject(&s);
    RValue r = CallBuiltin("struct_set", {Ck34VarsCopy(statics), Str("count"), Num(5)});
    RValue_Release(&r);
    r = CallBuiltin("static_set", {Ck34VarsCopy(s), Ck34VarsCopy(statics)});
    RValue_Release(&r);

    RValue old = CallBuiltin("variable_struct_set_post", {Ck34VarsCopy(s), Str("count"), Num(6)});
    EXPECT_EQ(KindOf(&old), VALUE_UNDEFINED);
    EXPECT_EQ(Ck34VarsMember(s, "count"), 6);
    EXPECT_EQ(Ck34VarsMember(statics, "count"), 5);
    EXPECT_EQ(CallBuiltinResult("struct_names_count", {Ck34VarsCopy(s)}), 1);
    RValue_Release(&old);
    RValue_Release(&s);
    RValue_Release(&statics);
}

}  // namespace
