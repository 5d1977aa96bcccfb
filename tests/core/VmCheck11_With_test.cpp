// with-statements and member writes of the interpreter through the values
// game code holds: an instance reference (what instance_create gives)
// selects its instance as compiled code's with and assignment do.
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

namespace {

struct VmCheck11With : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    // with (argument0) { n = n + 1 } run by the interpreter; how often the
    // body ran, or "!" and the report.
    std::string VisitsOf(const RValue& target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("vm_check11_with_n");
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
        std::string got = RValue_Text(&r, 16);
        RValue_Release(&r);
        RValue_Release(&arg);
        return e.empty() ? got : "!" + e;
    }
    // The same statement as compiled code runs it.
    static std::string CompiledVisitsOf(const RValue& target, CInstance* self)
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

// The target under -9 is any numeric value: a number, an instance or object
// reference, a text of digits; the interpreter selects as compiled code does.
TEST_F(VmCheck11With, AReferenceOrNumericTextUnderTheStackScopeSelectsAsCompiledCode)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    Create(1);
    RValue byId, instanceRef, objectRef, digits, destroyedRef;
    RValue_InitReal(&byId, b->m_id);
    RValue_InitRef(&instanceRef, REFTYPE_INSTANCE, b->m_id);
    RValue_InitRef(&objectRef, REFTYPE_OBJECT, 1);
    RValue_InitString(&digits, std::to_string(b->m_id).c_str());
    CInstance* gone = Create(1);
    RValue_InitRef(&destroyedRef, REFTYPE_INSTANCE, gone->m_id);
    Command_Destroy(gone);
    struct Case {
        const char* what;
        const RValue* target;
        const char* visits;
    } cases[] = {
        {"an id as a number", &byId, "1"},          {"an instance reference", &instanceRef, "1"},
        {"an object reference", &objectRef, "2"},   {"an id as text", &digits, "1"},
        {"a destroyed instance's reference", &destroyedRef, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompiledVisitsOf(*c.target, a), c.visits) << c.what;
        EXPECT_EQ(VisitsOf(*c.target, a), c.visits) << c.what;
    }
    RValue_Release(&digits);
}

// target.n = 7 and then target.n read back, through the value under the
// stack scope: an instance reference (what instance_create gives) is written
// through as it is read through.
TEST_F(VmCheck11With, AMemberWriteThroughAnInstanceReferenceReachesTheInstance)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    const int32_t n = Code_Variable_Lookup("vm_check11_member_n");
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    VMAsm code;  // argument0.n = 7; return argument0.n
    code.PushD(7).PushVar(-15, argument0).PopVar(-9, n, D);
    code.PushVar(-15, argument0).PushVar(-9, n).Ret();
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue refs[2];
    RValue_InitRef(&refs[0], REFTYPE_INSTANCE, b->m_id);
    RValue_InitReal(&refs[1], b->m_id);
    for (RValue& target : refs) {
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "member", a, a, &r, 1, &target); });
        EXPECT_EQ(e, "") << KindOf(&target);
        EXPECT_EQ(RValue_Text(&r, 16), "7") << KindOf(&target);
        RValue_Release(&r);
        RValue v;
        RValue_InitUnset(&v);
        Variable_GetValue(reinterpret_cast<ZBObjectBase*>(b), n, NO_ARRAY_INDEX, &v, false, false);
        EXPECT_EQ(RValue_Text(&v, 16), "7") << KindOf(&target);
        RValue_Release(&v);
        RValue_InitUndefined(&v);
        Variable_SetValue(reinterpret_cast<ZBObjectBase*>(b), n, NO_ARRAY_INDEX, &v);
    }
}
