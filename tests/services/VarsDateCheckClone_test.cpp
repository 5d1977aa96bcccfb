// variable_clone of methods: a method bound to the struct being cloned is
// bound to the clone, one bound elsewhere keeps its binding.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Code_Call.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

ZBObjectBase* g_CloneCheckSelf = nullptr;
RValue* CloneCheckRecordSelf(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    g_CloneCheckSelf = reinterpret_cast<ZBObjectBase*>(self);
    return result;
}

V CloneCheckStruct()
{
    V s;
    RValue_SetNewStruct(&s.v);
    return s;
}

V CloneCheckMethod(const V& boundTo)
{
    V m;
    Method_Create(&m.v, CloneCheckRecordSelf, boundTo.v.pObj);
    return m;
}

ZBObjectBase* CloneCheckBoundSelf(const V& s, const char* name)
{
    V m = Member(s, name);
    if (m.Kind() != VALUE_STRUCT || m.v.pObj->m_kind != OBJECT_KIND_METHOD) return nullptr;
    return static_cast<CScriptRef*>(m.v.pObj)->m_boundSelf.pObj;
}

struct VarsDateCheckClone : ServicesTest {};

TEST_F(VarsDateCheckClone, MethodsBoundToTheSourceAreBoundToTheClone)
{
    V source = CloneCheckStruct(), elsewhere = CloneCheckStruct();
    Call("struct_set", {source, V("own"), CloneCheckMethod(source)});
    Call("struct_set", {source, V("foreign"), CloneCheckMethod(elsewhere)});

    V clone = Call("variable_clone", {source});
    ASSERT_EQ(clone.Kind(), VALUE_STRUCT);
    ASSERT_NE(clone.v.pObj, source.v.pObj);
    EXPECT_EQ(CloneCheckBoundSelf(clone, "own"), clone.v.pObj);
    EXPECT_EQ(CloneCheckBoundSelf(clone, "foreign"), elsewhere.v.pObj);
    EXPECT_EQ(Member(clone, "foreign").v.pObj, Member(source, "foreign").v.pObj);  // the same method
    EXPECT_EQ(CloneCheckBoundSelf(source, "own"), source.v.pObj);                 // the source keeps its own

    // Called, the rebound method runs with the clone as self.
    g_CloneCheckSelf = nullptr;
    V out;
    JS_CallMethod(nullptr, nullptr, &out.v, Member(clone, "own").v.pObj, 0, nullptr);
    EXPECT_EQ(g_CloneCheckSelf, clone.v.pObj);
}

}  // namespace
