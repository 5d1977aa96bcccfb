// State the interpreter keeps across a way out of code before its end: a
// constructor left from inside a with-statement (a throw caught by the caller,
// or a return under the with's record) gives the constructed struct its
// prototype back and leaves the with's target its own; a read failure a try
// block caught leaves nothing the next read's report takes up.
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

// check24_with_target(): the struct the constructor's with-statement selects.
void F_Check24VmWithTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_CopyConstruct(&result, s_withTarget);
}

struct Check24Vm_EarlyExit : ValueTest, VMScriptTable {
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
        Function_Add("check24_with_target", F_Check24VmWithTarget, 0);
        Function_Find("check24_with_target", &target);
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

// with (check24_with_target()) { throw 1 } or { return 1 } as a constructor's
// body, called from code whose self is a struct with a prototype of its own
// (inside a try block that catches the throw).
TEST_F(Check24Vm_EarlyExit, LeavingFromInsideAWithRestoresTheConstructedStruct)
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
            const int32_t ctor = AddScript("Check24Ctor", body, 0);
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

            // try { Check24Ctor() } catch (e) {} return 5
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

// try { noone.v } catch {} then s.v through a target on the stack (s a
// struct without v): the second read's failure is reported for its own
// target, whatever the caught one before it left behind.
TEST_F(Check24Vm_EarlyExit, ATargetReadAfterACaughtMissingInstanceReportsItsOwnFailure)
{
    const int32_t v = Code_Variable_Lookup("check24_vm_member");
    RValue s;
    JS_NewObject(&s);
    s_withTarget = &s;
    auto run = [&](bool caughtFirst) {
        VMAsm main;
        if (caughtFirst) {
            main.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
            main.PushVar(-4, v).PopZ(V).Call(unhook, 0).PopZ(V).Branch(0xB6, 2);
            main.Label(1).PopZ(V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
            main.Label(2);
        }
        main.Call(target, 0).PushVar(-9, v).Ret();
        std::vector<uint8_t> bytes = main.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr); });
        RValue_Release(&r);
        return e;
    };
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        const std::string alone = run(false);
        EXPECT_NE(alone.find("check24_vm_member"), std::string::npos) << alone;
        EXPECT_EQ(run(true), alone) << checking;
    }
    RValue_Release(&s);
}

}  // namespace
