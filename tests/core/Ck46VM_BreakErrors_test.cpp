// The element write of a multi-dimensional assignment (pushac, then popaf)
// over a value that is no array, while reports are suppressed (as a
// debugger's evaluation runs code): the value the failed pushac left in the
// reference's place is released by the popaf that refuses it.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace Ck46VMBreak {

using namespace VMAsmTypes;

struct Ck46VMBreakErrors : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        Exception_Reset();
    }
};

// argument0[0][1] = 5 with argument0 a text: both break instructions report;
// the run ends and the text's count is what it was.
TEST_F(Ck46VMBreakErrors, AFailedElementWriteReleasesTheValueItWasGiven)
{
    const int32_t arg0 = BuiltinGlobalsStart + 2;
    VMAsm a;
    a.PushD(5).Conv(D, V).PushVar(-15, arg0).PushI(0).Break(-4).PushI(1).Break(-3);
    a.PushD(1).Conv(D, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_argCount = 1;
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        RValue text;
        RValue_InitString(&text, "not an array");
        RefString* s = text.pRefString;
        ASSERT_EQ(s->count.load(), 1);
        g_ErrorSuppress = true;
        RValue r;
        RValue_InitUnset(&r);
        VM_ExecuteBuffer(&buffer, "ck46break", nullptr, nullptr, &r, 1, &text);
        g_ErrorSuppress = false;
        EXPECT_TRUE(g_ErrorFlag) << checking;
        EXPECT_EQ(s->count.load(), 1) << checking;
        RValue_Release(&r);
        RValue_Release(&text);
        g_ErrorFlag = false;
    }
}

}  // namespace Ck46VMBreak
