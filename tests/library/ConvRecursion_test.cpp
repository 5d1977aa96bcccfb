// A struct whose valueOf converts the struct itself again recurses through
// the conversions; the recursion ends with a report, not a machine-stack
// overflow (a toString of itself is met by the text's recursion mark).
#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "core/Conversions.h"

namespace convrecursion {

RValue* Looping = nullptr;  // the struct whose members convert it again

void ConvRecursion_RealOfSelf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&r, RValue_ToReal(Looping));
}

struct ConvRecursionTest : LibraryTest {
    RValue* Converting(const char* member, TBuiltinFunction fn)
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, member, fn);
        return v;
    }
    void TearDown() override
    {
        Looping = nullptr;
        LibraryTest::TearDown();
    }
};

TEST_F(ConvRecursionTest, AConversionOfItselfEndsWithAReport)
{
    Looping = Converting("valueOf", ConvRecursion_RealOfSelf);
    EXPECT_EQ(ReportOf([&] { Call("real", {Looping}); }), "Stack overflow detected - valueOf");
}

}  // namespace convrecursion
