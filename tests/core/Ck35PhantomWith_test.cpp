// A with-statement over a pointer value (no instance, object, struct or
// number) reports "invalid with reference" in the interpreter as compiled
// code does, and runs its body on nothing, also when the pointer names a live
// instance.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/Error.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

struct Ck35PhantomWith : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
    // with (argument0) { n = n + 1 } run by the interpreter: how often the
    // body ran, or "!" and the report.
    std::string Interpreted(const RValue& target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("ck35_phantom_with_n");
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
        std::string e;
        try {
            e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 1, &arg); });
        } catch (...) {
            e = "an error that left the run";
        }
        std::string got = e.empty() ? RValue_Text(&r, 16) : "";  // no result when the report left the run
        RValue_Release(&r);
        RValue_Release(&arg);
        return e.empty() ? got : "!" + e;
    }
    // The same statement as compiled code runs it.
    static std::string Compiled(const RValue& target, CInstance* self)
    {
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        std::string e = ReportOf([&] {
            if (With_Begin(&it, &s, &o, &target) > 0) {
                do ++n;
                while (With_Next(&it, &s));
            }
        });
        With_End(&it, &s, &o);
        return e.empty() ? std::to_string(n) : "!" + e;
    }
};

}  // namespace

TEST_F(Ck35PhantomWith, APointerTargetReportsAndSelectsNothingAsCompiledCode)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    RValue live, anyAddress;
    RValue_InitPtr(&live, b);  // names a live instance
    RValue_InitPtr(&anyAddress, reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
    struct Case {
        const char* what;
        const RValue* target;
    } cases[] = {{"a pointer to a live instance", &live}, {"a pointer to anything", &anyAddress}};
    for (const Case& c : cases) {
        EXPECT_EQ(Compiled(*c.target, a), "!invalid with reference") << c.what;
        EXPECT_EQ(Interpreted(*c.target, a), "!invalid with reference") << c.what;
        // While reports are suppressed the statement ends without its body.
        g_ErrorSuppress = true;
        EXPECT_EQ(Compiled(*c.target, a), "0") << c.what;
        EXPECT_EQ(Interpreted(*c.target, a), "0") << c.what;
        g_ErrorSuppress = false;
    }
}
