// Debug-output built-ins fed values whose text runs game code.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct SvcCheck7Debug : ServicesTest {};

// The array a toString method changes while its text is being built.
RValue* g_svcCheck7Values = nullptr;

// A toString that grows the array it is an element of (its items move).
void SvcCheck7GrowingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_Resize(g_svcCheck7Values->pRefArray, 4096);
    RValue_SetString(&result, "S");
}

}  // namespace

// show_debug_message_ext reads each element after the previous one's text
// was built: a toString that resizes the array must not leave it reading
// the array's old items.
TEST_F(SvcCheck7Debug, MessageExtSurvivesAToStringThatResizesTheValues)
{
    V holder;
    ZBObjectBase* s = RValue_SetNewStruct(&holder.v);
    s->AddObject("toString", JS_NewBuiltinFunction(SvcCheck7GrowingToString, 0, false), PROP_DEFAULT);
    V values;
    RValue_InitArray(&values.v);
    V second("b");
    Array_SetValueDirect(&values.v, &second.v, nullptr, 1);
    Array_SetValueDirect(&values.v, &holder.v, nullptr, 0);
    g_svcCheck7Values = &values.v;
    CaptureRelease out;
    Call("show_debug_message_ext", {V("{0}-{1}"), values});
    g_svcCheck7Values = nullptr;
    EXPECT_EQ(out.Text(), "S-b\n");
    EXPECT_EQ(Array_Length(values.v.pRefArray), 4096);
}
