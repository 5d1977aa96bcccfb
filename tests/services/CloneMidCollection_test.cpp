// variable_clone in the middle of an incremental collection: the rebound copy
// of a method takes the method's own flags, not the collector's marks. A copy
// that took "queued" from a method waiting to be marked was never queued
// itself, so the collector freed it while the clone still held it.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Code_Call.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

RValue* CloneMidSelf(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

struct Check21Gc_CloneMidCollection : ServicesTest {};

TEST_F(Check21Gc_CloneMidCollection, TheReboundMethodTakesNoCollectorMarks)
{
    V source;
    RValue_SetNewStruct(&source.v);
    V own;
    Method_Create(&own.v, CloneMidSelf, source.v.pObj);
    Call("struct_set", {source, V("own"), own});
    // As a step of marking leaves it: queued, remembered, forced.
    ZBObjectBase* method = own.v.pObj;
    const uint32_t marks = OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FORCED;
    method->m_flags |= marks | OBJECT_FLAG_EXTENSIBLE;

    V clone = Call("variable_clone", {source});
    V copy = Member(clone, "own");
    ASSERT_EQ(copy.Kind(), VALUE_STRUCT);
    ASSERT_NE(copy.v.pObj, method);
    EXPECT_EQ(copy.v.pObj->m_flags & marks, 0u);
    EXPECT_NE(copy.v.pObj->m_flags & OBJECT_FLAG_EXTENSIBLE, 0u);
    method->m_flags &= ~marks;
}

}  // namespace
