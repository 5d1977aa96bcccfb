// A member read whose getter reports (the script exception thrown through
// the read) puts the current variable owner back as it found it.
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"

namespace {

struct Check22Prop_OwnerAfterReport : ValueTest {};

// The read object may be freed before the next element write takes the
// owner as its container.
TEST_F(Check22Prop_OwnerAfterReport, AReportingGetterLeavesTheVariableOwner)
{
    CWeakRef* weak = new CWeakRef();
    const int32_t ref = Code_Variable_Lookup("ref");
    ZBObjectBase* before = g_pCurrentVariableOwner;
    EXPECT_EQ(ReportOf([&] {
                  RValue r;
                  RValue_InitUnset(&r);
                  Variable_GetValue(weak, ref, 3, &r, false, false);
                  RValue_Release(&r);
              }),
              "trying to index a property which is not an array");
    EXPECT_EQ(g_pCurrentVariableOwner, before);
}

}  // namespace
