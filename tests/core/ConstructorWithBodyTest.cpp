// A constructor whose code leaves it from inside a with-statement (a throw
// caught by the caller, or a return under the with's record): the call's end
// gives the constructed struct its prototype back, and the struct the with
// made self keeps its own.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/ZBObjectBase.h"

namespace {

using namespace VMAsmTypes;

RValue* s_withTarget = nullptr;

// audit24_with_target(): the struct the constructor's with-statement selects.
void F_Audit24VmWithTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_CopyConstruct(&result, s_withTarget);
}

struct Audit24Vm_ConstructorWith : ValueTest, VMScriptTable {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, target = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@"};
        Function_AddNames(kRows, 4);
        Function_Find("@@try_hook@@", &hook);
        Function_Find("@@try_unhook@@", &unhook);
        Function_Find("@@throw@@", &thrower);
        Function_Find("@@finish_catch@@", &finishCatch);
        Function_Add("audit24_with_target", F_Audit24VmWithTarget, 0);
        Function_Find("audit24_with_target", &target);
    }
    void TearDown() override
    {
        s_withTarget = nullptr;
        Exception_Reset();
        DetachScripts();
        Function_Free();
        g_VMCheckingLoop = false;
    }
};

// with (audit24_with_target()) { throw 1 } or { return 1 } as a constructor's
// body, called from code whose self is a struct with a prototype of its own
// (inside a try block that catches the throw).
TEST_F(Audit24Vm_ConstructorWith, LeavingFromInsideAWithRestoresTheConstructedStruct)
{
    struct Case {
        const char* what;
        bool throws;
    };
    const Case cases[] = {{"a throw caught by the caller", true}, {"a return under the with's record", false}};
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            SCOPED_TRACE(std::string(c.what) + (checking ? " (checking loop)" : ""));
            g_VMCheckingLoop = checking == 1;
            DetachScripts();
            scripts.clear();
            AttachScripts(4);
            VMAsm body;
            body.Call(target, 0).PushImm(-9).PushEnv(2).Label(1);
            if (c.throws) body.PushD(1).Conv(D, V).Call(thrower, 1).PopZ(V);
            else body.PushD(1).Conv(D, V).RetOf(V);
            body.Label(2).PopEnv(1).PushD(0).Conv(D, V).RetOf(V);
            const int32_t ctor = AddScript("Audit24Ctor", body, 0);
            scripts.back().buffer->m_constructor = true;
            ZBObjectBase* statics = scripts.back().code->GetStaticStruct();
            ASSERT_NE(statics, nullptr);

            RValue self, selfProto, other, otherProto;
            JS_NewObject(&self);
            JS_NewObject(&selfProto);
            JS_NewObject(&other);
            JS_NewObject(&otherProto);
            self.pObj->m_prototype = selfProto.pObj;
            other.pObj->m_prototype = otherProto.pObj;
            s_withTarget = &other;

            // try { Audit24Ctor() } catch (e) {} return 5
            VMAsm main;
            main.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
            main.Call(ctor, 0).PopZ(V).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
            main.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
            main.Label(2).PushD(5).Conv(D, V).Ret();
            std::vector<uint8_t> bytes = main.Bytes();
            VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
            RValue r;
            RValue_InitUnset(&r);
            auto* selfInstance = reinterpret_cast<CInstance*>(self.pObj);
            EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", selfInstance, nullptr, &r, 0, nullptr); }), "");
            EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
            EXPECT_EQ(r.val, 5.0);
            EXPECT_EQ(self.pObj->m_prototype, selfProto.pObj);
            EXPECT_EQ(other.pObj->m_prototype, otherProto.pObj);
            RValue_Release(&r);
            for (RValue* v : {&self, &selfProto, &other, &otherProto}) RValue_Release(v);
        }
    }
}

}  // namespace
