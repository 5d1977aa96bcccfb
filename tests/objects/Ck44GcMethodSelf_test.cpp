// method's self argument past the 32-bit range: a number that no int32 holds
// (2^32 + an instance id, NaN) names no instance, so the method is not bound
// to the instance of its low word.
#include "BuiltinVar_Support.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "objects/Command_Instance.h"

namespace Ck44GcMethodSelf {

using namespace objtest;
using testval::Num;

struct Ck44GcMethodSelfTest : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override { return {ObjectDef{"thing"}}; }
};

TEST_F(Ck44GcMethodSelfTest, ASelfPastTheRangeNamesNoInstance)
{
    Function_AddArea(BUILTIN_AREA_MATH);
    CInstance* a = Command_Create(0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    const double row = Function_FindBuiltin("array_first");
    RValue bound = CallBuiltin("method", {Num(a->m_id), Num(row)});
    RValue self = CallBuiltin("method_get_self", {bound});
    EXPECT_EQ(self.val, a->m_id);
    RValue_Release(&bound);

    for (double target : {4294967296.0 + a->m_id, -4294967296.0 + a->m_id, std::nan("")}) {
        RValue made;
        RValue_InitUndefined(&made);
        const std::string report = ReportOf([&] { made = CallBuiltin("method", {Num(target), Num(row)}); });
        EXPECT_EQ(report, "Unable to find instance for id -4") << target;
        EXPECT_EQ(made.kind & KIND_MASK, (uint32_t)VALUE_UNDEFINED) << target;
        RValue_Release(&made);
    }
}

}  // namespace Ck44GcMethodSelf
