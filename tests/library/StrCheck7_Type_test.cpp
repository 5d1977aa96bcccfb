// is_infinity reads its argument with reports suppressed; a struct's valueOf
// that throws leaves the read, and the suppression must not outlive it.
#include <string>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "core/Error.h"
#include "core/Exception.h"

namespace {

void F_StrCheck7ThrowingValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue thrown;
    RValue_InitReal(&thrown, 7);
    VM_ThrowValue(&thrown);
    RValue_SetReal(&r, 0);
}

struct StrCheck7Type : LibraryTest {};

TEST_F(StrCheck7Type, AThrowingValueOfLeavesReportsOn)
{
    RValue* s = Own();
    ZBObjectBase* o = RValue_SetNewStruct(s);
    TestStruct_PutNative(o, "valueOf", F_StrCheck7ThrowingValueOf);

    bool thrown = false;
    try {
        CompiledTryScope tryBlock;
        Call("is_infinity", {s});
    } catch (const ZBTXSException& e) {
        RValue caught;
        Exception_TakeCaught(e, &caught);
        RValue_Release(&caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(g_ErrorSuppress);
    // A later bad argument is still reported.
    EXPECT_EQ(ReportOf([&] { Call("string_copy", {S("abc"), A({}), N(1)}); }),
              "string_copy argument 2 incorrect type (array) expecting a Number (ZBGI32)");
}

}  // namespace
