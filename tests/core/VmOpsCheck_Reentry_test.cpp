// Interpreter runs entered again from built-ins that run script code (as
// script_execute and the callbacks of the array built-ins do): a runaway
// recursion through them is reported before the machine stack runs out.
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMTryRows.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Exception.h"
#include "core/Function_Internal.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;

VMScriptTable* s_reentryTable = nullptr;
int32_t s_reentryRuns = 0;

// vm_reentry_run(index, args...): runs script index in a run of its own and
// gives its result.
void F_ReentryRun(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    s_reentryRuns++;
    const auto index = static_cast<size_t>(args[0].val);
    VM_ExecuteCode(s_reentryTable->scripts[index].code.get(), self, other, &result, argc - 1, args + 1);
}

struct VmReentryTest : ValueTest, VMScriptTable {
    int32_t hook = -1, unhook = -1, finishCatch = -1, reenter = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        s_reentryTable = this;
        const VMTryRows rows = VMTryRows_Enter();
        hook = rows.hook;
        unhook = rows.unhook;
        finishCatch = rows.finishCatch;
        Function_Add("vm_reentry_run", F_ReentryRun, -1);
        Function_Find("vm_reentry_run", &reenter);
    }
    void TearDown() override
    {
        Exception_Reset();
        DetachScripts();
        Function_Free();
        s_reentryTable = nullptr;
        g_VMCheckingLoop = false;
    }
    // The run's result (a number, or the caught error's message), or "!" +
    // the message that left it.
    static std::string Run(VMAsm& a)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
            RValue* message = KindOf(&r) == VALUE_STRUCT && r.pObj ? r.pObj->FindValue("message") : nullptr;
            if (message) got = "caught " + TextOf(*message);
            else got = KindOf(&r) == VALUE_NUMBER ? std::to_string(r.val) : "kind " + std::to_string(KindOf(&r));
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
    // Runs f on a thread of its own with a machine stack of bytes (the
    // interpreter runs one thread at a time: this one while the test waits).
    static void OnSmallStack(size_t bytes, const std::function<void()>& f)
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, bytes);
        pthread_t thread;
        auto body = [](void* p) -> void* {
            (*static_cast<const std::function<void()>*>(p))();
            return nullptr;
        };
        ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
    }
};

// forever() = vm_reentry_run(forever): every call a run deeper on the machine
// stack. The run that would leave too little of it is refused with the
// report, which the outermost run's try block catches; the runs in between
// unwind.
TEST_F(VmReentryTest, RunawayRecursionThroughABuiltinIsReportedBeforeTheMachineStackEnds)
{
    VMAsm forever;
    forever.PushD(0).Conv(D, V).Call(reenter, 1).RetOf(V);
    AddScript("forever", forever, 0);
    VMAsm plain;
    plain.PushD(0).Conv(D, V).Call(reenter, 1).Ret();
    const int32_t caught = 100000 + 5;
    VMAsm guarded;  // try { forever() } catch (e) { result = e }
    guarded.PushD(-1).Conv(D, V).PushOffsetOf(1).Conv(D, V).Call(hook, 2).PopZ(V);
    guarded.PushD(0).Conv(D, V).Call(reenter, 1).PopZ(V).Call(unhook, 0).PopZ(V).PushD(0).Conv(D, V).Ret();
    guarded.Label(1).PopVar(-7, caught, V).Call(finishCatch, 0).PopZ(V).Call(unhook, 0).PopZ(V);
    guarded.PushVar(-7, caught).Ret();
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        std::string results[2];
        s_reentryRuns = 0;
        OnSmallStack(512 * 1024, [&] {
            results[0] = Run(plain);
            results[1] = Run(guarded);
        });
        EXPECT_EQ(results[0], "!Stack overflow detected - forever") << checking;
        EXPECT_EQ(results[1], "caught Stack overflow detected - forever") << checking;
        EXPECT_GT(s_reentryRuns, 20) << checking;  // it went deep before the report
    }
}

}  // namespace
