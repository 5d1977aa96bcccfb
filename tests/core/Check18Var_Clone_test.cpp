// variable_clone of the structs of native classes (audio effects, weak
// references): their members are accessors that read the object they were
// made for, so the plain clone takes the values they read.
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace {

struct Check18VarClone : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        Function_AddArea(BUILTIN_AREA_MATH);
        Function_AddArea(BUILTIN_AREA_SOUND);
    }
    void TearDown() override { Function_Free(); }
};

RValue Check18VarText(const char* t)
{
    RValue v;
    RValue_InitString(&v, t);
    return v;
}

RValue Check18VarNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Check18VarCopy(const RValue& s)
{
    RValue v;
    RValue_CopyConstruct(&v, &s);
    return v;
}

double Check18VarMember(const RValue& s, const char* name)
{
    RValue m = CallBuiltin("struct_get", {Check18VarCopy(s), Check18VarText(name)});
    const double n = KindOf(&m) == VALUE_UNDEFINED ? NAN : RValue_AsReal(&m);
    RValue_Release(&m);
    return n;
}

// Kind 1 is the delay effect. The clone of a delay effect was a plain struct linked to the effect
// prototype: reading its "type" or writing its "mix" ran the effect's
// accessors over the plain struct, past its end.
TEST_F(Check18VarClone, AnAudioEffectClonesIntoItsValues)
{
    RValue effect = CallBuiltin("audio_effect_create", {Check18VarNumber(1)});
    ASSERT_EQ(KindOf(&effect), VALUE_STRUCT);
    RValue clone = CallBuiltin("variable_clone", {Check18VarCopy(effect)});
    ASSERT_EQ(KindOf(&clone), VALUE_STRUCT);
    EXPECT_EQ(clone.pObj->m_kind, OBJECT_KIND_STRUCT);
    EXPECT_DOUBLE_EQ(Check18VarMember(clone, "type"), Check18VarMember(effect, "type"));
    EXPECT_NEAR(Check18VarMember(clone, "time"), Check18VarMember(effect, "time"), 1e-6);
    const double mix = Check18VarMember(effect, "mix");

    RValue r = CallBuiltin("struct_set", {Check18VarCopy(clone), Check18VarText("mix"), Check18VarNumber(0.9)});
    RValue_Release(&r);
    EXPECT_DOUBLE_EQ(Check18VarMember(clone, "mix"), 0.9);
    EXPECT_DOUBLE_EQ(Check18VarMember(effect, "mix"), mix);
    RValue text = CallBuiltin("string", {Check18VarCopy(clone)});
    EXPECT_NE(TextOf(text).find("time"), std::string::npos) << TextOf(text);
    RValue_Release(&text);
    RValue_Release(&clone);
    RValue_Release(&effect);
}

// A weak reference's "ref" is an accessor of its own: the clone held an
// empty struct there in place of what the reference reads.
TEST_F(Check18VarClone, AWeakReferenceClonesWhatItReads)
{
    RValue target;
    RValue_InitUndefined(&target);
    RValue_SetNewStruct(&target);
    RValue r = CallBuiltin("struct_set", {Check18VarCopy(target), Check18VarText("n"), Check18VarNumber(5)});
    RValue_Release(&r);
    RValue weak = CallBuiltin("weak_ref_create", {Check18VarCopy(target)});
    ASSERT_EQ(KindOf(&weak), VALUE_STRUCT);
    RValue clone = CallBuiltin("variable_clone", {Check18VarCopy(weak)});
    RValue ref = CallBuiltin("struct_get", {Check18VarCopy(clone), Check18VarText("ref")});
    ASSERT_EQ(KindOf(&ref), VALUE_STRUCT);
    EXPECT_NE(ref.pObj, target.pObj);
    EXPECT_DOUBLE_EQ(Check18VarMember(ref, "n"), 5);
    RValue_Release(&ref);
    RValue_Release(&clone);
    RValue_Release(&weak);
    RValue_Release(&target);
}

}  // namespace

// A plain struct given an effect's prototype with static_set reads and
// writes through the effect's accessors, which ran over the plain struct as
// if it were the effect (past its end). They leave such a struct alone.
TEST_F(Check18VarClone, APlainStructLinkedToAnEffectPrototypeIsNoEffect)
{
    RValue effect = CallBuiltin("audio_effect_create", {Check18VarNumber(1)});
    ASSERT_EQ(KindOf(&effect), VALUE_STRUCT);
    RValue plain;
    RValue_InitUndefined(&plain);
    RValue_SetNewStruct(&plain);
    RValue proto = CallBuiltin("static_get", {Check18VarCopy(effect)});
    RValue r = CallBuiltin("static_set", {Check18VarCopy(plain), Check18VarCopy(proto)});
    RValue_Release(&r);
    // A member without a setter may refuse the write with a script error.
    auto call = [](const char* name, std::vector<RValue> args) {
        try {
            RValue got = CallBuiltin(name, std::move(args));
            RValue_Release(&got);
        } catch (...) {
        }
    };
    for (const char* member : {"type", "mix", "time", "feedback"}) {
        EXPECT_TRUE(std::isnan(Check18VarMember(plain, member))) << member;
        call("struct_set", {Check18VarCopy(plain), Check18VarText(member), Check18VarNumber(0.5)});
    }
    call("string", {Check18VarCopy(plain)});
    // The effect itself still reads through them.
    EXPECT_DOUBLE_EQ(Check18VarMember(effect, "type"), 1);
    RValue_Release(&proto);
    RValue_Release(&plain);
    RValue_Release(&effect);
}
