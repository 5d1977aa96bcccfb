// The string built-ins that take the texts of an array's elements (string_join_ext,
// string_concat_ext, string_ext, string_split_ext): an element that is itself an
// array holds structs whose toString is script code, and that code may move the
// outer array's storage or replace the element being turned into text.
#include <string>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"

namespace arrcheck8_elementtext {

RValue* Outer = nullptr;

// toString: appends enough to Outer to move its storage, gives "s".
void ArrCheck8_GrowOuter(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    for (int i = 0; i < 64; ++i) {
        RValue n;
        RValue_InitReal(&n, 100 + i);
        Array_SetValueDirect(Outer, &n, nullptr, Outer->pRefArray->length);
    }
    RValue_SetString(&r, "s");
}

// toString: puts the number 9 where Outer's first element was, gives "s".
void ArrCheck8_ReplaceFirst(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue n;
    RValue_InitReal(&n, 9);
    Array_SetValueDirect(Outer, &n, nullptr, 0);
    RValue_SetString(&r, "s");
}

struct ArrCheck8ElementText : LibraryTest {
    RValue* Texted(TBuiltinFunction fn)
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, "toString", fn);
        return v;
    }
    void TearDown() override
    {
        Outer = nullptr;
        LibraryTest::TearDown();
    }
};

// Each element's text is made from what the element held when its turn came;
// the walk keeps the length it started with.
TEST_F(ArrCheck8ElementText, AnElementsToStringMayMoveOrReplaceTheArray)
{
    for (TBuiltinFunction meddle : {ArrCheck8_GrowOuter, ArrCheck8_ReplaceFirst}) {
        auto fresh = [&] {
            Outer = A({A({Texted(meddle), N(5), N(6)}), N(1)});
            return Outer;
        };
        EXPECT_EQ(Text("string_join_ext", {S("|"), fresh()}), "[ s,5,6 ]|1");
        EXPECT_EQ(Text("string_concat_ext", {fresh()}), "[ s,5,6 ]1");
        EXPECT_EQ(Text("string_ext", {S("{0}/{1}"), fresh()}), "[ s,5,6 ]/1");
        // The delimiters' texts are "[ s,5,6 ]" and "1".
        RValue& pieces = Call("string_split_ext", {S("a1b[ s,5,6 ]c"), fresh()});
        EXPECT_EQ(Show(pieces), "[ \"a\",\"b\",\"c\" ]");
    }
}

}  // namespace arrcheck8_elementtext
