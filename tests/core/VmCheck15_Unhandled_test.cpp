// The report of an engine error nothing caught, whose "stacktrace" lines the
// game replaced with a struct whose toString changes the error struct while
// the report is made: the lines are those the error held when it began.
#include <cstring>
#include <string>

#include "NativeMember.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"

namespace {

enum VmCheck15ReportChange { VMCHECK15_DROP_STACK, VMCHECK15_EMPTY_STACK, VMCHECK15_DROP_LONG };
ZBObjectBase* g_vmCheck15ReportError = nullptr;
VmCheck15ReportChange g_vmCheck15ReportChange = VMCHECK15_DROP_STACK;

// Removes a member of the error struct (as variable_struct_remove does), or empties its stack lines.
void VmCheck15ReportRemove(const char* name)
{
    ZBObjectBase* o = g_vmCheck15ReportError;
    const int32_t id = Code_Variable_Find(name);
    RValue* record = id >= 0 && o->m_slotMap ? o->m_slotMap->Find(id) : nullptr;
    if (record == nullptr) return;
    o->m_slotMap->Remove(id);
    RValue_Release(record);
    RValue_InitUndefined(record);
    ValueSlot_Free(record);
}

void F_VmCheck15ReportToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    switch (g_vmCheck15ReportChange) {
    case VMCHECK15_DROP_STACK: VmCheck15ReportRemove("stacktrace"); break;
    case VMCHECK15_DROP_LONG: VmCheck15ReportRemove("longMessage"); break;
    case VMCHECK15_EMPTY_STACK: {
        RValue* stack = g_vmCheck15ReportError->FindValue("stacktrace");
        if (stack == nullptr || KindOf(stack) != VALUE_ARRAY) break;
        // As array_resize(lines, 0) does: the elements go first.
        RefArray* a = stack->pRefArray;
        for (int32_t i = 0; i < a->length; ++i) RValue_Release(&a->items[i]);
        Array_Resize(a, 0);
        break;
    }
    }
    RValue_SetString(&result, "first line");
}

struct VmCheck15Unhandled : ValueTest {
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
        Exception_Reset();
    }
};

TEST_F(VmCheck15Unhandled, AReportWhoseLineChangesTheErrorShowsTheLinesItBeganWith)
{
    for (VmCheck15ReportChange change : {VMCHECK15_DROP_STACK, VMCHECK15_EMPTY_STACK, VMCHECK15_DROP_LONG}) {
        // The stack texts as StackTrace_Collect gives them (the value takes them).
        auto** lines = static_cast<char**>(MemoryManager::Alloc(2 * sizeof(char*), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < 2; ++i) {
            lines[i] = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
            memcpy(lines[i], i == 0 ? "scp_a (line 2)" : "scp_b (line 7)", 15);
        }
        RValue error;
        Exception_CreateValue(&error, "went wrong", "the long report\n", "scp_a", 2, lines, 2);
        RValue line;
        JS_NewObject(&line);
        TestStruct_PutNative(line.pObj, "toString", F_VmCheck15ReportToString);
        RValue* stack = error.pObj->FindValue("stacktrace");
        ASSERT_TRUE(stack && KindOf(stack) == VALUE_ARRAY && stack->pRefArray->length == 2);
        RValue_Assign(&stack->pRefArray->items[0], &line);
        // A long message that is the line struct as well runs its toString first.
        if (change == VMCHECK15_DROP_LONG) RValue_Assign(error.pObj->FindValue("longMessage"), &line);
        RValue_Release(&line);
        g_vmCheck15ReportError = error.pObj;
        g_vmCheck15ReportChange = change;

        int32_t code = -1;
        testing::internal::CaptureStdout();
        EXPECT_NO_THROW(code = Exception_HandleUnhandled(&error)) << change;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1) << change;
        EXPECT_NE(out.find("first line\n"), std::string::npos) << change << ": " << out;
        EXPECT_NE(out.find("scp_b (line 7)"), std::string::npos) << change << ": " << out;
        g_ErrorSuppress = false;
        g_ErrorAbortRequested = false;
        g_vmCheck15ReportError = nullptr;
        RValue_Release(&error);
    }
}

}  // namespace
