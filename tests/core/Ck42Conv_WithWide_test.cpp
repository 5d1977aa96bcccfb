// A 64-bit integer past the int32 range as the target of a with-statement or
// of a member access through the stack scope: the interpreter takes its low
// 32 bits, as compiled code's with-statement and the value conversion to
// int32 do, so both select the same instances.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace Ck42Conv {

constexpr int64_t kHighWord = int64_t(1) << 32;

struct Ck42ConvWithWide : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    // with (argument0) { n = n + 1 } run by the interpreter; how often the
    // body ran, or "!" and the report.
    static std::string InterpretedVisits(const RValue& target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("ck42conv_with_n");
        const int32_t argument0 = BuiltinGlobalsStart + 2;
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushVar(-15, argument0).PushI(-9).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r, arg;
        RValue_InitUnset(&r);
        RValue_CopyConstruct(&arg, &target);
        const std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 1, &arg); });
        const std::string got = RValue_Text(&r, 16);
        RValue_Release(&r);
        RValue_Release(&arg);
        return e.empty() ? got : "!" + e;
    }
    // The same statement as compiled code runs it.
    static std::string CompiledVisits(const RValue& target, CInstance* self)
    {
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        const std::string e = ReportOf([&] {
            if (With_Begin(&it, &s, &o, &target) > 0) {
                do ++n;
                while (With_Next(&it, &s));
            }
        });
        With_End(&it, &s, &o);
        return e.empty() ? std::to_string(n) : "!" + e;
    }
};

TEST_F(Ck42ConvWithWide, AWideIntegerTargetSelectsByItsLowWordInBothRunners)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    Create(1);
    struct Case {
        const char* what;
        int64_t target;
        const char* visits;
    } cases[] = {
        {"an instance id inside the int32 range", b->m_id, "1"},
        {"an instance id with a high word", kHighWord + b->m_id, "1"},
        {"an object index with a high word", kHighWord + 1, "2"},
        {"all instances with a high word", kHighWord * 5 - 3, "3"},
        {"noone with a high word", kHighWord - 4, "0"},
    };
    for (const Case& c : cases) {
        RValue target;
        RValue_InitInt64(&target, c.target);
        EXPECT_EQ(CompiledVisits(target, a), c.visits) << c.what;
        EXPECT_EQ(InterpretedVisits(target, a), c.visits) << c.what;
    }
}

// argument0.n = 7; return argument0.n, with argument0 an int64 whose low word
// is an instance id: the write and the read reach that instance.
TEST_F(Ck42ConvWithWide, AMemberAccessThroughAWideIntegerReachesItsLowWordsInstance)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    const int32_t n = Code_Variable_Lookup("ck42conv_member_n");
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    VMAsm code;
    code.PushD(7).PushVar(-15, argument0).PopVar(-9, n, D);
    code.PushVar(-15, argument0).PushVar(-9, n).Ret();
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue target, r;
    RValue_InitInt64(&target, kHighWord * 3 + b->m_id);
    RValue_InitUnset(&r);
    const std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "member", a, a, &r, 1, &target); });
    EXPECT_EQ(e, "");
    EXPECT_EQ(RValue_Text(&r, 16), "7");
    RValue_Release(&r);
    RValue v;
    RValue_InitUnset(&v);
    Variable_GetValue(reinterpret_cast<ZBObjectBase*>(b), n, NO_ARRAY_INDEX, &v, false, false);
    EXPECT_EQ(RValue_Text(&v, 16), "7");
    RValue_Release(&v);
}

}  // namespace Ck42Conv
