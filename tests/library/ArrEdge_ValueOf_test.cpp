// The element-access built-ins take a reference to the element that holds an
// array; an index given as a struct runs script code (its valueOf) that may
// take that element away. The reference is followed after the numbers are
// read, so a reference whose element went is refused, never read.
#include <string>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "library/Function_Array.h"

namespace arredge_valueof {

RValue* Holder = nullptr;

// valueOf: cuts the holder to its first element and gives 0.
void ArrEdgeValueOf_Cut(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(Holder->pRefArray, 1);
    RValue_SetReal(&r, 0);
}

struct ArrEdgeValueOfTest : LibraryTest {
    RValue* Cutter()
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, "valueOf", ArrEdgeValueOf_Cut);
        return v;
    }
    void TearDown() override
    {
        Holder = nullptr;
        LibraryTest::TearDown();
    }
};

TEST_F(ArrEdgeValueOfTest, AReferenceWhoseElementTheIndexTookAwayIsRefused)
{
    struct Case {
        const char* name;
        int32_t numbers;  // index arguments after the reference
        bool withValue;
        const char* report;
    };
    const Case cases[] = {
        {"array_get", 1, false, "array_get :: argument 0 is not an array 3(00000003)"},
        {"array_set", 1, true, "array_set :: argument 0 is not an array"},
        {"array_set_pre", 1, true, "array_set_pre :: argument 0 is not an array"},
        {"array_set_post", 1, true, "array_set_post :: argument 0 is not an array"},
        {"array_get_2D", 2, false, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D", 2, true, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D_pre", 2, true, "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_post", 2, true, "array_set_2d_post :: argument 0 is not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second element holds the array the reference names.
        Holder = A({N(1), A({A({N(7)}), N(8)})});
        RValue* ref = Own();
        *ref = Call("array_get", {Holder, N(1), B(true)});
        ASSERT_EQ(KindOf(ref), static_cast<uint32_t>(VALUE_PTR));
        std::string report;
        if (c.numbers == 1 && c.withValue) report = ReportOf([&] { Call(c.name, {ref, Cutter(), N(9)}); });
        if (c.numbers == 1 && !c.withValue) report = ReportOf([&] { Call(c.name, {ref, Cutter()}); });
        if (c.numbers == 2 && c.withValue) report = ReportOf([&] { Call(c.name, {ref, Cutter(), N(0), N(9)}); });
        if (c.numbers == 2 && !c.withValue) report = ReportOf([&] { Call(c.name, {ref, Cutter(), N(0)}); });
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(Show(*Holder), "[ 1 ]");
    }
}

}  // namespace arredge_valueof
