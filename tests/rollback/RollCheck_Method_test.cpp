// Methods bound to instances, held by an instance's members and arrays,
// across a save and a load that makes the instance they are bound to anew.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "objects/Function_Instance.h"

using namespace rollcheck;

namespace {

struct RollCheckMethod : StateTest {
    // A method over a built-in bound to the object.
    static RValue BoundTo(ZBObjectBase* self)
    {
        RValue m;
        RValue_InitUndefined(&m);
        EXPECT_TRUE(Method_FromFunctionId(&m, Function_FindBuiltin("is_struct")));
        RValue& bound = static_cast<CScriptRef*>(m.pObj)->m_boundSelf;
        RValue_Release(&bound);
        bound.pObj = self;
        bound.flags = 0;
        bound.kind = VALUE_STRUCT;
        return m;
    }
    // The object the method value is bound to, null when it is no method.
    static ZBObjectBase* BoundOf(const RValue* v)
    {
        if (v == nullptr || KindOf(v) != VALUE_STRUCT || v->pObj == nullptr || v->pObj->m_kind != OBJECT_KIND_METHOD)
            return nullptr;
        const RValue& bound = static_cast<CScriptRef*>(v->pObj)->m_boundSelf;
        return KindOf(&bound) == VALUE_STRUCT ? bound.pObj : nullptr;
    }
};

// An instance a method is bound to that the load makes anew comes back as
// the method's bound self; the member or array element holding the method
// keeps the method. Taken as it came, the member was given the instance in
// place of the method.
TEST_F(RollCheckMethod, AMethodBoundToAnInstanceTheLoadMakesAgainStaysAMethod)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    Put(a, "mine", BoundTo(a));
    Put(a, "theirs", BoundTo(b));
    RValue list;
    RValue_InitArray(&list);
    RValue m = BoundTo(b);
    Array_SetValue(&list, &m, nullptr, 1);
    RValue_Release(&m);
    Put(a, "list", list);
    std::vector<int32_t> ids;
    const Bytes block = Block(&ids);
    const int32_t bId = b->m_id;
    Instance_DestroyTarget(b, b, TARGET_SELF, false, true);
    room->RemoveDestroyedInstances(false);
    for (const char* name : {"mine", "theirs", "list"}) SetNumber(a, name, 0);

    ConsoleCapture out;
    ASSERT_TRUE(Load(block, ids));
    CInstance* again = Instance_FindById(bId);
    ASSERT_NE(again, nullptr) << "made anew for its record";
    EXPECT_EQ(BoundOf(Member(a, "mine")), a);
    EXPECT_EQ(BoundOf(Member(a, "theirs")), again);
    const RValue* held = Member(a, "list");
    ASSERT_TRUE(held && KindOf(held) == VALUE_ARRAY && held->pRefArray && held->pRefArray->length == 2);
    EXPECT_EQ(BoundOf(&held->pRefArray->items[1]), again);
    EXPECT_FALSE(Has(out.error.Text(), "Couldn't find instance")) << out.error.Text();
    EXPECT_EQ(Block(), block);
}

}  // namespace
