// The range and index arguments of the array built-ins may be structs whose
// valueOf runs script code, which may change the array the built-in works
// on: the built-ins use the array as it is after reading them.
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "library/Function_Array.h"

namespace strcheck_range {

RValue* Target = nullptr;
std::vector<std::string> Calls;

// valueOf: cuts the target array to its first element and gives 0.
void F_CutToOneValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(Target->pRefArray, 1);
    RValue_SetReal(&r, 0);
}

void F_Record(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string entry;
    for (int32_t i = 0; i < argc; ++i) entry += (i ? "," : "") + String_ValueText(&args[i]);
    Calls.push_back(entry);
    RValue_SetReal(&r, 0);
}

struct ValueOfTest : LibraryTest {
    // A struct whose conversion to a number cuts Target.
    RValue* Cutter()
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, "valueOf", F_CutToOneValueOf);
        return v;
    }
    // Target becomes a new array of the numbers 1 .. n.
    RValue* Fresh(int n = 64)
    {
        Target = Own();
        RValue_InitArray(Target);
        for (int i = n; i >= 1; --i) {
            RValue item;
            RValue_InitReal(&item, i);
            Array_SetValueDirect(Target, &item, nullptr, i - 1);
        }
        return Target;
    }
    void TearDown() override
    {
        Target = nullptr;
        LibraryTest::TearDown();
    }
};

TEST_F(ValueOfTest, RangeBuiltinsUseTheLengthLeftByTheConversions)
{
    EXPECT_EQ(Show(Call("array_reverse", {Fresh(), Cutter()})), "[ 1 ]");
    EXPECT_EQ(Show(Call("array_shuffle", {Fresh(), Cutter()})), "[ 1 ]");
    EXPECT_EQ(Show(Call("array_unique", {Fresh(), Cutter()})), "[ 1 ]");
    EXPECT_EQ(Real("array_get_index", {Fresh(), N(64), Cutter()}), -1);
    EXPECT_EQ(Real("array_contains", {Fresh(), N(64), Cutter()}), 0);
    EXPECT_EQ(Real("array_reverse_ext", {Fresh(), Cutter()}), 1);
    EXPECT_EQ(Text("string_join_ext", {S(","), Fresh(), Cutter()}), "1");
    Call("array_shuffle_ext", {Fresh(), Cutter()});
    EXPECT_EQ(Show(*Target), "[ 1 ]");
    EXPECT_EQ(Real("array_unique_ext", {Fresh(), Cutter()}), 1);
    EXPECT_EQ(Show(*Target), "[ 1 ]");
    Calls.clear();
    Call("array_foreach", {Fresh(), Fn(F_Record), Cutter()});
    EXPECT_EQ(Calls, (std::vector<std::string>{"1,0"}));
}

TEST_F(ValueOfTest, EditingBuiltinsReadTheirNumbersBeforeTheLength)
{
    // array_delete from 0, three elements, of what is left: the one element.
    Call("array_delete", {Fresh(), Cutter(), N(3)});
    EXPECT_EQ(Show(*Target), "[  ]");
    Call("array_insert", {Fresh(), Cutter(), S("x")});
    EXPECT_EQ(Show(*Target), "[ \"x\",1 ]");
    // The destination index cuts the source: one element is copied.
    RValue* dest = Nums({0, 0});
    RValue* src = Fresh();
    Call("array_copy", {dest, Cutter(), src, N(0), N(64)});
    EXPECT_EQ(Show(*dest), "[ 1,0 ]");
}

TEST_F(ValueOfTest, MethodCallAndWeakReferencesUseTheLengthLeftByTheConversions)
{
    Calls.clear();
    Call("method_call", {Fn(F_Record), Fresh(), Cutter()});
    EXPECT_EQ(Calls, (std::vector<std::string>{"1"}));
    Calls.clear();
    Call("method_call", {Fn(F_Record), Fresh(), N(0), Cutter()});
    EXPECT_EQ(Calls, (std::vector<std::string>{""}));

    // Weak references to live structs; the conversion keeps only the first.
    RValue* s = Own();
    RValue_SetNewStruct(s);
    Target = Own();
    RValue_InitArray(Target);
    for (int i = 0; i < 64; ++i) {
        RValue& w = Call("weak_ref_create", {s});
        Array_SetValueDirect(Target, &w, nullptr, i);
    }
    RValue& alive = Call("weak_ref_any_alive", {Target, Cutter()});
    EXPECT_EQ(alive.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(alive.val, 1);
    EXPECT_EQ(Target->pRefArray->length, 1);
}

}  // namespace strcheck_range
