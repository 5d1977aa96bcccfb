// Method values over built-ins called after game code changed what they
// hold: a clone's rebound copy, and a "length" member written or removed.
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "core/Builtin_Names.h"
#include "core/ZBObjectBase.h"

namespace {

struct Check30VmBuiltinMethods : LibraryTest {
    void SetUp() override
    {
        LibraryTest::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        Function_AddArea(BUILTIN_AREA_MATH);
    }
    // A new method value over the built-in, bound to a new struct (bound
    // ones are made anew; the unbound ones are shared for the run).
    RValue* Check30VmBound(const char* builtin)
    {
        RValue* self = Own();
        RValue_SetNewStruct(self);
        return &Call("method", {self, N(Function_FindBuiltin(builtin))});
    }
};

// variable_clone rebinds a method bound to the struct it copies: the copy of
// one over a built-in is called as the original is (it reported "REAL argument
// is unset", the copy having no "length" of its own).
TEST_F(Check30VmBuiltinMethods, ACloneOfAStructCallsItsReboundBuiltInMethod)
{
    RValue* holder = Own();
    ZBObjectBase* h = RValue_SetNewStruct(holder);
    RValue* first = &Call("method", {holder, N(Function_FindBuiltin("array_first"))});
    h->AddRValue("f", first, PROP_DEFAULT);
    RValue* clone = &Call("variable_clone", {holder});
    RValue* copy = &Call("struct_get", {clone, S("f")});
    ASSERT_EQ(KindOf(copy), (uint32_t)VALUE_STRUCT);
    ASSERT_NE(copy->pObj, first->pObj);
    EXPECT_EQ(Call("method_get_self", {copy}).pObj, clone->pObj);
    EXPECT_EQ(Real("struct_get", {copy, S("length")}), Real("struct_get", {first, S("length")}));
    double got = 0;
    EXPECT_EQ(ReportOf([&] { got = Real("method_call", {copy, A({Nums({7, 8})})}); }), "");
    EXPECT_EQ(got, 7);
    // Called with no arguments it reads undefined where its argument stands.
    EXPECT_EQ(ReportOf([&] { Call("method_call", {copy, Nums({})}); }), "method_call :: argument 0 is not an array");
}

// A built-in's body reads as many arguments as the built-in takes, whatever
// game code wrote into its function object's "length" (or took from it): a
// text or a removed member made every call report, and a smaller count let
// a call without arguments (a struct's toString) read past them.
TEST_F(Check30VmBuiltinMethods, ABuiltInMethodReadsItsOwnCountWhateverItsLengthHolds)
{
    struct Case {
        const char* what;
        RValue* length;  // null: the member is removed
    };
    const Case cases[] = {
        {"a text", S("x")}, {"removed", nullptr}, {"zero", N(0)}, {"undefined", U()}, {"an array", Nums({1})},
    };
    for (const Case& c : cases) {
        RValue* first = Check30VmBound("array_first");
        if (c.length) Call("struct_set", {first, S("length"), c.length});
        else Call("struct_remove", {first, S("length")});
        double got = 0;
        EXPECT_EQ(ReportOf([&] { got = Real("method_call", {first, A({Nums({7, 8})})}); }), "") << c.what;
        EXPECT_EQ(got, 7) << c.what;

        // As a struct's toString, called with no arguments at all.
        RValue* text = Check30VmBound("typeof");
        if (c.length) Call("struct_set", {text, S("length"), c.length});
        else Call("struct_remove", {text, S("length")});
        RValue* shown = Own();
        RValue_SetNewStruct(shown)->AddRValue("toString", text, PROP_DEFAULT);
        std::string out;
        EXPECT_EQ(ReportOf([&] { out = Text("string", {shown}); }), "") << c.what;
        EXPECT_EQ(out, "undefined") << c.what;
    }
}

}  // namespace
