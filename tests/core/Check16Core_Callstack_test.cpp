// debug_get_callstack called from bytecode three calls deep with the maximums
// game code may pass: a maximum past the int32 range still names a count.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

struct Check16CoreCallstack : ValueTest, VMScriptTable {
    int32_t callstack = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(8);
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"debug_get_callstack"};
        Function_AddNames(kRows, 1);
        Function_Find("debug_get_callstack", &callstack);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
        g_VMCheckingLoop = false;
    }
    // The texts of top -> outer -> middle -> inner, where inner returns
    // debug_get_callstack(maximum) (the closing 0 left out).
    std::vector<std::string> CallstackOf(double maximum)
    {
        scripts.clear();
        VMAsm inner;
        inner.PushD(maximum).Conv(D, V).Call(callstack, 1).RetOf(V);
        const int32_t innerId = AddScript("inner", inner, 0);
        VMAsm middle;
        middle.Call(innerId, 0).RetOf(V);
        const int32_t middleId = AddScript("middle", middle, 0);
        VMAsm outer;
        outer.Call(middleId, 0).RetOf(V);
        const int32_t outerId = AddScript("outer", outer, 0);
        VMAsm top;
        top.Call(outerId, 0).Ret();
        std::vector<uint8_t> bytes = top.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        const std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "top", nullptr, nullptr, &r, 0, nullptr); });
        EXPECT_EQ(error, "") << maximum;
        std::vector<std::string> texts;
        if (KindOf(&r) == VALUE_ARRAY) {
            RefArray* a = r.pRefArray;
            for (int32_t i = 0; i < a->length; ++i) {
                if (KindOf(&a->items[i]) == VALUE_STRING) texts.push_back(TextOf(a->items[i]));
                else if (i != a->length - 1) texts.push_back("<not a text>");
            }
        } else {
            texts.push_back("<no array>");
        }
        RValue_Release(&r);
        return texts;
    }
};

// The maximum is read as the int32 built-ins take: 1e10 keeps its low 32
// bits (a count past the stack) and shows every frame; it used to show none.
TEST_F(Check16CoreCallstack, AMaximumPastTheInt32RangeStillCounts)
{
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        const std::vector<std::string> all = CallstackOf(100);
        ASSERT_GE(all.size(), 4u) << checking;
        EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
                  (std::vector<std::string>{"middle", "outer", "top"}))
            << checking;
        const struct {
            double maximum;
            size_t shown;
        } cases[] = {{1e10, all.size()}, {2, 2}, {0, 0}, {-5, 0}, {-1e10, 0}};
        for (const auto& c : cases) {
            const std::vector<std::string> got = CallstackOf(c.maximum);
            EXPECT_EQ(got, std::vector<std::string>(all.begin(), all.begin() + static_cast<ptrdiff_t>(c.shown)))
                << c.maximum << " " << checking;
        }
    }
}

}  // namespace
