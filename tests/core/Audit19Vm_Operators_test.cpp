// Operators with operands that end them in an error: the assignment
// operators compiled code calls, over operands whose text cannot be made, and
// the interpreter's script addition of texts too long for a string. What the
// operands held is released once, and nothing is left behind.
#include <cstdint>
#include <string>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "platform/MemoryManager.h"

namespace {

struct Audit19VmOperators : ValueTest {
    void TearDown() override { g_VMCheckingLoop = false; }
};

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

// Script addition (add mode 1) of two texts whose sum is past what a string
// holds: "DoAdd :: Execution Error - string too long", with the operands
// released once (held as values, as a string and a value, in both loops).
TEST_F(Audit19VmOperators, AScriptAdditionPastTheTextLimitReleasesItsOperandsOnce)
{
    using namespace VMAsmTypes;
    constexpr uint32_t kAdd = 0x0C, kMul = 0x08;
    // "true" repeated 10 Mi times: a 40 MiB text; two of them are too long.
    auto text = [&](VMAsm& a) -> VMAsm& { return a.PushI(10 << 20).PushB(1).Conv(B, S).Bin(kMul, I, S); };
    struct Case {
        const char* what;
        void (*build)(VMAsm&, decltype(text)&);
    };
    const Case cases[] = {
        {"two values of one text", [](VMAsm& a, decltype(text)& t) { t(a).Conv(S, V).Dup(V, 0).Bin(kAdd, V, V, 1); }},
        {"a string and a value", [](VMAsm& a, decltype(text)& t) { t(a).Dup(S, 0).Conv(S, V).Bin(kAdd, S, V, 1); }},
    };
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            VMAsm a;
            c.build(a, text);
            a.Ret();
            std::vector<uint8_t> bytes = a.Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            const std::string report = ReportOf([&] {
                RValue r;
                RValue_InitUnset(&r);
                VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
                RValue_Release(&r);
            });
            EXPECT_EQ(report, "DoAdd :: Execution Error - string too long") << c.what << (checking ? " (checking loop)" : "");
        }
    }
}

}  // namespace
