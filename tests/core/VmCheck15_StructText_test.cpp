// The default text of a struct whose member's text runs game code (a nested
// struct's toString) that removes members of the struct being written, or
// makes new ones in their records: the text is of the struct as it was.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable.h"

using namespace testgame;

namespace {

// What the nested toString does to the outer struct.
enum VmCheck15TextChange { VMCHECK15_REMOVE, VMCHECK15_REMOVE_AND_MAKE, VMCHECK15_MAKE_MANY };
RValue* g_vmCheck15TextOuter = nullptr;
VmCheck15TextChange g_vmCheck15TextChange = VMCHECK15_REMOVE;

void F_VmCheck15ChangingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue outer;
    RValue_CopyConstruct(&outer, g_vmCheck15TextOuter);
    RValue none = CompiledGameTest::Call("variable_struct_remove", {outer, testval::Str("vm_check15_text_list")});
    RValue_Release(&none);
    const int32_t made = g_vmCheck15TextChange == VMCHECK15_MAKE_MANY ? 64 : 1;
    for (int32_t i = 0; g_vmCheck15TextChange != VMCHECK15_REMOVE && i < made; ++i) {
        // The freed record goes to the next member made: another array.
        RValue_CopyConstruct(&outer, g_vmCheck15TextOuter);
        const std::string name = "vm_check15_text_made" + std::to_string(i);
        RValue set = CompiledGameTest::Call("variable_struct_set",
                                            {outer, testval::Str(name.c_str()), CompiledGameTest::Numbers(40)});
        RValue_Release(&set);
    }
    RValue_SetString(&result, "inner");
}

struct VmCheck15StructText : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
};

// outer = { vm_check15_text_list : [inner, 5, 6] }; inner's toString removes
// the list from outer (and makes new members). The array's text went on
// reading the removed member's record: an error ("not an array") or the
// elements of whichever array the record held next.
TEST_F(VmCheck15StructText, ANestedToStringThatChangesTheStructLeavesItsTextAsItWas)
{
    const VmCheck15TextChange changes[] = {VMCHECK15_REMOVE, VMCHECK15_REMOVE_AND_MAKE, VMCHECK15_MAKE_MANY};
    for (VmCheck15TextChange change : changes) {
        RValue outer, inner;
        JS_NewObject(&outer);
        JS_NewObject(&inner);
        GC_AddRoot(outer.pObj);
        GC_AddRoot(inner.pObj);
        TestStruct_PutNative(inner.pObj, "toString", F_VmCheck15ChangingToString);
        RValue list;
        RefArray* items = RValue_InitArray(&list);
        Array_Resize(items, 3);
        RValue_Assign(&items->items[0], &inner);
        RValue_SetReal(&items->items[1], 5);
        RValue_SetReal(&items->items[2], 6);
        Variable_SetValue(outer.pObj, Code_Variable_Lookup("vm_check15_text_list"), NO_ARRAY_INDEX, &list);
        RValue_Release(&list);
        g_vmCheck15TextOuter = &outer;
        g_vmCheck15TextChange = change;

        RValue copy, text;
        RValue_CopyConstruct(&copy, &outer);
        const std::string report = ReportOf([&] { text = Call("string", {copy}); });
        EXPECT_EQ(report, "") << change;
        EXPECT_EQ(TextOf(text), "{ vm_check15_text_list : [ inner,5,6 ] }") << change;
        RValue_Release(&text);
        GC_RemoveRoot(outer.pObj);
        GC_RemoveRoot(inner.pObj);
        g_vmCheck15TextOuter = nullptr;
    }
}

}  // namespace
