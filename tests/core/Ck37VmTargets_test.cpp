// Member writes of the interpreter through a text under the stack scope: a
// text holding an instance id (or an object index) names what it names for
// the read of the same member, in both loops; a text of no number names
// nothing and is reported.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

namespace Ck37Vm {

using namespace objtest;
using namespace VMAsmTypes;

struct Ck37VmTargets : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        GameTest::TearDown();
    }
};

// Member n of an instance as text ("unset" when it has none).
std::string Ck37VmMemberOf(CInstance* i, int32_t n)
{
    RValue v;
    RValue_InitUnset(&v);
    Variable_GetValue(reinterpret_cast<ZBObjectBase*>(i), n, NO_ARRAY_INDEX, &v, false, false);
    std::string s = KindOf(&v) == VALUE_UNSET ? "unset" : RValue_Text(&v, 16);
    RValue_Release(&v);
    return s;
}

TEST_F(Ck37VmTargets, ATextNamingAnInstanceIsWrittenThroughAsItIsRead)
{
    CInstance* self = Create(0);
    CInstance* a = Create(1);
    CInstance* b = Create(1);
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    struct Case {
        std::string text;
        bool reported;
        std::string a, b;  // n of each child after the write
    };
    const Case cases[] = {
        {std::to_string(a->m_id), false, "7", "unset"},
        {" " + std::to_string(b->m_id) + " ", false, "unset", "7"},
        {"1", false, "7", "7"},  // the object index of both
        {"abc", true, "unset", "unset"},
    };
    int32_t round = 0;
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            SCOPED_TRACE("\"" + c.text + "\"" + (checking ? ", checking loop" : ""));
            // A member of its own for each run: argument0.n = 7; return argument0.n
            const int32_t n = Code_Variable_Lookup(("ck37vm_targets_n" + std::to_string(round++)).c_str());
            VMAsm code;
            code.PushD(7).PushVar(-15, argument0).PopVar(-9, n, D);
            code.PushVar(-15, argument0).PushVar(-9, n).Ret();
            std::vector<uint8_t> bytes = code.Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            RValue r, target;
            RValue_InitUnset(&r);
            RValue_InitString(&target, c.text.c_str());
            const std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "member", self, self, &r, 1, &target); });
            if (c.reported) {
                EXPECT_EQ(e, "Variable <unknown_object>." + std::string(Code_Variable_GetName(0, n)) + "(" +
                                 std::to_string(n) + ", -2147483648) cannot be resolved.");
            } else {
                EXPECT_EQ(e, "");
                EXPECT_EQ(RValue_Text(&r, 16), "7");
            }
            EXPECT_EQ(Ck37VmMemberOf(a, n), c.a);
            EXPECT_EQ(Ck37VmMemberOf(b, n), c.b);
            RValue_Release(&r);
            RValue_Release(&target);
        }
    }
}

}  // namespace Ck37Vm
