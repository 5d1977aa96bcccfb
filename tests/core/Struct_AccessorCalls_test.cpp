// Accessor pairs read and written from bytecode (a computed member access of
// scope -10) whose slots hold what game code put there: a slot that holds
// no function object runs nothing, and a function object's native callback
// ("[[Call_Cpp_Builtin]]") is called only when it is a getter or setter of
// the built-in variable table, never an address game code made. A "valueOf"
// held in an accessor pair converts through its getter's result.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Modules.h"

namespace {

using namespace VMAsmTypes;

int32_t s_check22CallbackCalls = 0;

bool Check22VmGameCallback(CInstance*, int32_t, RValue* out)
{
    ++s_check22CallbackCalls;
    RValue_Release(out);
    RValue_InitReal(out, 13);
    return true;
}

struct Check22Vm_Accessors : ValueTest {
    int32_t newProperty = -1;
    int32_t m = -1;
    void SetUp() override
    {
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        ValueTest::SetUp();
        Internal_RegisterBuiltins();
        static const char* const kRows[] = {"@@NewProperty@@"};
        Function_AddNames(kRows, 1);
        ASSERT_TRUE(Function_Find("@@NewProperty@@", &newProperty));
        m = Code_Variable_Lookup("check22_vm_accessor_m");
        s_check22CallbackCalls = 0;
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        Function_Free();
        Variable_BuiltIn_Free();
    }
    static int32_t Argument(int32_t n) { return BuiltinGlobalsStart + 2 + n; }
    // s.m = @@NewProperty@@(argument3 as setter, argument2 as getter) over
    // argument0 (s); then the extra code, then the result of tail.
    std::string Run(RValue* args, int32_t argc, const std::function<void(VMAsm&)>& extra,
                    const std::function<void(VMAsm&)>& tail)
    {
        VMAsm a;
        a.PushVar(-15, Argument(2)).PushVar(-15, Argument(3)).Call(newProperty, 2);
        a.PushVar(-15, Argument(0)).PopVar(-9, m, V);
        extra(a);
        tail(a);
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        const std::string e = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "accessor", nullptr, nullptr, &r, argc, args);
            got = KindOf(&r) == VALUE_UNDEFINED ? "undefined" : RValue_Text(&r, 16);
            RValue_Release(&r);
        });
        return e.empty() ? got : "!" + e;
    }
};

// The pair's getter (slot 0) or setter (slot 1) overwritten with a number by
// a member write of the pair itself: s["m"] reads undefined, and s["m"] = 7
// runs nothing, in both loops.
TEST_F(Check22Vm_Accessors, APairSlotHoldingANumberRunsNothing)
{
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        for (int32_t slot = 0; slot < 2; slot++) {
            RValue args[4];
            JS_NewObject(&args[0]);
            RValue_InitString(&args[1], "check22_vm_accessor_m");
            RValue_InitUndefined(&args[2]);
            RValue_InitUndefined(&args[3]);
            auto overwrite = [&](VMAsm& a) {  // s.m's slot = 5
                a.PushD(5).Conv(D, V).PushVar(-15, Argument(0)).PushVar(-9, m).PopVar(-9, slot, V);
            };
            const std::string read = Run(args, 4, overwrite, [](VMAsm& a) {
                a.PushVar(-15, Argument(0)).PushVar(-15, Argument(1)).PushVar(-10, 0).Ret();
            });
            EXPECT_EQ(read, "undefined") << "slot " << slot << (checking ? " (checking loop)" : "");
            const std::string write = Run(args, 4, overwrite, [](VMAsm& a) {
                a.PushD(7).Conv(D, V).PushVar(-15, Argument(0)).PushVar(-15, Argument(1)).PopVar(-10, 0, V);
                a.PushD(1).Conv(D, V).Ret();
            });
            EXPECT_EQ(write, "1") << "slot " << slot << (checking ? " (checking loop)" : "");
            for (RValue& v : args) RValue_Release(&v);
        }
    }
}

// A getter that is a struct whose "[[Call_Cpp_Builtin]]" member holds a
// pointer value: the address of a function the game made up is not called
// (s["m"] reads undefined); a built-in variable's own getter is.
TEST_F(Check22Vm_Accessors, ANativeCallbackIsCalledOnlyWhenItIsABuiltInVariables)
{
    const int32_t osType = Variable_BuiltIn_Find("os_type");
    ASSERT_GE(osType, 0);
    RValue expected;
    RValue_InitUndefined(&expected);
    g_BuiltinVariables[osType].getter(nullptr, NO_ARRAY_INDEX, &expected);
    struct Case {
        const char* what;
        void* callback;
        std::string result;
    };
    const Case cases[] = {
        {"made-up address", reinterpret_cast<void*>(&Check22VmGameCallback), "undefined"},
        {"os_type's getter", reinterpret_cast<void*>(g_BuiltinVariables[osType].getter), RValue_Text(&expected, 16)},
    };
    for (const Case& c : cases) {
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue args[4];
            JS_NewObject(&args[0]);
            RValue_InitString(&args[1], "check22_vm_accessor_m");
            JS_NewObject(&args[2]);
            RValue callback;
            RValue_InitPtr(&callback, c.callback);
            JS_PutProperty(args[2].pObj, "[[Call_Cpp_Builtin]]", &callback, false);
            RValue_InitUndefined(&args[3]);
            const std::string read = Run(args, 4, [](VMAsm&) {}, [](VMAsm& a) {
                a.PushVar(-15, Argument(0)).PushVar(-15, Argument(1)).PushVar(-10, 0).Ret();
            });
            EXPECT_EQ(read, c.result) << c.what << (checking ? " (checking loop)" : "");
            for (RValue& v : args) RValue_Release(&v);
        }
    }
    EXPECT_EQ(s_check22CallbackCalls, 0);
    RValue_Release(&expected);
}

}  // namespace

namespace {

void F_Check22VmFortyTwo(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitReal(&result, 42);
}

// The getter of a "valueOf" accessor: gives the method that gives 42.
void F_Check22VmValueOfGetter(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    result.pObj = JS_NewBuiltinFunction(F_Check22VmFortyTwo, 0, false);
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

// s.valueOf is an accessor pair made by @@NewProperty@@ (its getter a native
// function object): the script addition s + 1 converts s through the
// getter's method, giving 43, in both loops.
TEST_F(Check22Vm_Accessors, AValueOfAccessorGivesItsGettersMethodsResult)
{
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue s, pair, made[2];
        JS_NewObject(&s);
        RValue_InitUndefined(&made[0]);  // no setter
        made[1].pObj = JS_NewBuiltinFunction(F_Check22VmValueOfGetter, 0, false);
        made[1].flags = 0;
        made[1].kind = VALUE_STRUCT;
        RValue_InitUndefined(&pair);
        RValue* pointers[2] = {&made[0], &made[1]};
        Builtin_Call(nullptr, nullptr, pair, 2, newProperty, pointers);
        ASSERT_EQ(KindOf(&pair), VALUE_STRUCT);
        JS_PutProperty(s.pObj, "valueOf", &pair, false);
        VMAsm a;
        a.PushVar(-15, Argument(0)).PushD(1).Conv(D, V).Bin(0x0C, V, V, 1).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        const std::string e = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "valueOf", nullptr, nullptr, &r, 1, &s);
            got = RValue_Text(&r, 16);
            RValue_Release(&r);
        });
        EXPECT_EQ(e, "") << checking;
        EXPECT_EQ(got, "43") << checking;
        RValue_Release(&pair);
        RValue_Release(&s);
    }
}

}  // namespace
