// The assignment operators compiled code calls, with operands whose text
// cannot be made: the report of the bad pair leaves nothing behind.
#include <cstdint>
#include <string>

#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "platform/MemoryManager.h"

namespace {

struct Audit19VmOperators : ValueTest {};

void F_Audit19VmRaisingText(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Error_Report("audit19 toString raised");
}

// array += s, -=, *= and /= where s is a struct whose toString raises: the
// toString's error is what comes out, and the text already made of the
// array is freed (run a few times, the memory in use stays about as it was).
TEST_F(Audit19VmOperators, ABadPairWhoseTextRaisesLeavesNoTextBehind)
{
    RValue s;
    ZBObjectBase* o = RValue_SetNewStruct(&s);
    RValue method;
    method.pObj = JS_NewBuiltinFunction(F_Audit19VmRaisingText, 0, false);
    method.flags = 0;
    method.kind = VALUE_STRUCT;
    JS_PutProperty(o, "toString", &method, false);
    using Op = RValue* (*)(RValue*, const RValue*);
    const Op each[] = {RValue_Add, RValue_Sub, RValue_Mul, RValue_Div};
    // The array's text (made first) is large: what it leaves would show.
    RValue lhs;
    RefArray* items = RValue_InitArray(&lhs);
    Array_Resize(items, 1);
    RValue_InitString(&items->items[0], std::string(100000, 'x').c_str());
    int64_t before = MemoryManager::LargeBlockBytes();
    for (int32_t i = 0; i < 10; i++)
        for (Op op : each) EXPECT_EQ(ReportOf([&] { op(&lhs, &s); }), "audit19 toString raised");
    EXPECT_LT(MemoryManager::LargeBlockBytes() - before, 1 << 20);
    EXPECT_EQ(KindOf(&lhs), VALUE_ARRAY);
}

}  // namespace
