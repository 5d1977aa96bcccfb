// The delete form of pop (second type 8): the bool a local, a computed member
// or an argument scope gives, the container's delete hook, the variables of
// the other scopes left unset, the reference error of a missing target or
// key, and the stored value that loses its configurable attribute (reference
// bit 28). Run in both loops.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"

namespace Ck38Vm {

using namespace VMAsmTypes;

constexpr uint32_t kDeleteType = 8;
constexpr uint32_t kRefNotConfigurable = 0x10000000u;

struct Ck38VmDelete : ValueTest {
    int32_t unsetFn = -1;
    void SetUp() override
    {
        ValueTest::SetUp();
        Function_Add(
            "ck38vm_delete_unset", [](RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUnset(&r); },
            0);
        ASSERT_TRUE(Function_Find("ck38vm_delete_unset", &unsetFn));
    }
    void TearDown() override { g_VMCheckingLoop = false; }
    // Runs the code with self as self and other and the given arguments (two
    // slots); the result as text, "!" + the message of a report, "refused"
    // when the code does not run.
    std::string Run(VMAsm& a, RValue* args, ZBObjectBase* self, int32_t flags = 0)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        buffer.m_flags |= flags;
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            auto* me = reinterpret_cast<CInstance*>(self);
            const bool ran = VM_ExecuteBuffer(&buffer, "ck38vm", me, me, &r, 2, args);
            got = !ran                         ? "refused"
                  : KindOf(&r) == VALUE_BOOL   ? (r.val != 0 ? "true" : "false")
                  : KindOf(&r) == VALUE_NUMBER ? std::to_string(static_cast<int>(r.val))
                  : KindOf(&r) == VALUE_UNSET  ? "unset"
                                               : "kind " + std::to_string(KindOf(&r));
            RValue_Release(&r);
        });
        size_t at = error.find("}, message : ");  // a reference error reaches the unhandled report
        if (at != std::string::npos) error = error.substr(at + 13, error.find(", name : ", at) - at - 13);
        return error.empty() ? got : "!" + error;
    }
    // pop.v.~ of scope (immediate), no index.
    static VMAsm& Delete(VMAsm& a, int32_t scope, int32_t id = 0)
    {
        return a.Op(0x45, V, kDeleteType, static_cast<uint16_t>(scope)).Raw(VMAsm::Ref(id));
    }
    static VMAsm& Argument(VMAsm& a, int32_t n) { return a.PushVar(-15, BuiltinGlobalsStart + 2 + n); }
};

// Whether the struct has the member (set, whatever its value).
bool Ck38VmHas(ZBObjectBase* o, const char* name)
{
    RValue* v = o->FindValue(name);
    return v != nullptr && KindOf(v) != VALUE_UNSET;
}

TEST_F(Ck38VmDelete, DeleteFormGivesItsBool)
{
    const int32_t local = Code_Variable_Lookup("ck38vm_del_local");
    const int32_t plain = Code_Variable_Lookup("ck38vm_del_plain");
    const int32_t open = Code_Variable_Lookup("ck38vm_del_open");
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;  // argument 0: the struct, argument 1: the key
        const char* key;
        std::string expect;
        bool openKept, plainKept;  // the struct's members afterwards
        int32_t flags = 0;
    };
    const Case cases[] = {
        {"configurable member",
         [](VMAsm& a) {
             Argument(a, 0);
             Argument(a, 1);
             Delete(a, -10);
         },
         "ck38vm_del_open", "true", false, true},
        {"member without the attribute",
         [](VMAsm& a) {
             Argument(a, 0);
             Argument(a, 1);
             Delete(a, -10);
         },
         "ck38vm_del_plain", "false", true, true},
        {"missing member",
         [](VMAsm& a) {
             Argument(a, 0);
             Argument(a, 1);
             Delete(a, -10);
         },
         "ck38vm_del_none", "true", true, true},
        {"scope from the stack known",
         [](VMAsm& a) {
             Argument(a, 0);
             Argument(a, 1);
             a.PushImm(-10).Op(0x45, V, kDeleteType, 0).Raw(VMAsm::Ref(0) & ~0x20000000u);
         },
         "ck38vm_del_open", "true", false, true},
        {"unset key",
         [&](VMAsm& a) {
             Argument(a, 0);
             a.Call(unsetFn, 0);
             Delete(a, -10);
         },
         "", "!Cannot find variable to delete", true, true},
        {"unset container",
         [&](VMAsm& a) {
             a.Call(unsetFn, 0);
             Argument(a, 1);
             Delete(a, -10);
         },
         "ck38vm_del_open", "!Cannot find variable to delete", true, true},
        {"unset target",
         [&](VMAsm& a) {
             a.Call(unsetFn, 0);
             Delete(a, -9, plain).PushImm(1).Conv(I, V);
         },
         "", "!Cannot find variable to delete", true, true},
        // The other scopes write the variable with nothing: it is gone.
        {"member of a target",
         [&](VMAsm& a) {
             Argument(a, 0);
             Delete(a, -9, plain).PushImm(1).Conv(I, V);
         },
         "", "1", true, false},
        {"member of self", [&](VMAsm& a) { Delete(a, -1, open).PushImm(1).Conv(I, V); }, "", "1", false, true},
        {"local holding undefined",
         [&](VMAsm& a) {
             Argument(a, 5).PopVar(-7, local, V);  // past the arguments: undefined
             Delete(a, -7, local);
         },
         "", "true", true, true},
        {"local holding a number",
         [&](VMAsm& a) {
             a.PushD(3).PopVar(-7, local, D);
             Delete(a, -7, local).PopZ(V).PushVar(-7, local);
         },
         "", "3", true, true},
        {"local never written", [&](VMAsm& a) { Delete(a, -7, local); }, "", "false", true, true},
        {"no locals", [&](VMAsm& a) { Delete(a, -7, local); }, "", "false", true, true, VM_CODE_NO_LOCALS},
        {"argument scope", [](VMAsm& a) { Delete(a, -13, 0); }, "", "false", true, true},
        {"bool takes one element",
         [](VMAsm& a) {
             a.PushD(42).Conv(D, V);
             Argument(a, 0);
             Argument(a, 1);
             Delete(a, -10).PopZ(V);
         },
         "ck38vm_del_open", "42", false, true},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (checking ? ", checking loop" : ""));
            RValue s, one;
            JS_NewObject(&s);
            RValue_InitReal(&one, 1);
            JS_PutProperty(s.pObj, "ck38vm_del_open", &one, false);  // configurable, as ordinary members are
            Variable_SetValue(s.pObj, plain, NO_ARRAY_INDEX, &one);  // a number value's attributes: none
            RValue args[2];
            RValue_CopyConstruct(&args[0], &s);
            RValue_InitString(&args[1], c.key);
            VMAsm a;
            c.code(a);
            a.Ret();
            EXPECT_EQ(Run(a, args, s.pObj, c.flags), c.expect);
            EXPECT_EQ(Ck38VmHas(s.pObj, "ck38vm_del_open"), c.openKept);
            EXPECT_EQ(Ck38VmHas(s.pObj, "ck38vm_del_plain"), c.plainKept);
            EXPECT_EQ(KindOf(&args[0]), static_cast<uint32_t>(VALUE_STRUCT));
            RValue_Release(&args[0]);
            RValue_Release(&args[1]);
            RValue_Release(&s);
        }
    }
}

// A store whose reference has bit 28 leaves the member without its
// configurable attribute: a delete then keeps it.
TEST_F(Ck38VmDelete, StoreOfBit28KeepsTheMemberFromDelete)
{
    const int32_t open = Code_Variable_Lookup("ck38vm_del_open");
    const int32_t copy = Code_Variable_Lookup("ck38vm_del_copy");
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (bool bit28 : {false, true}) {
            SCOPED_TRACE(std::string(bit28 ? "bit 28" : "plain") + (checking ? ", checking loop" : ""));
            RValue s, one;
            JS_NewObject(&s);
            RValue_InitReal(&one, 1);
            JS_PutProperty(s.pObj, "ck38vm_del_open", &one, false);
            RValue args[2];
            RValue_CopyConstruct(&args[0], &s);
            RValue_InitString(&args[1], "ck38vm_del_copy");
            // argument0.copy = argument0.open (the value with its attributes); delete argument0[argument1]
            VMAsm a;
            Argument(a, 0).PushVar(-9, open);
            Argument(a, 0);
            if (bit28) a.PushI(NO_ARRAY_INDEX);
            a.PopVar(-9, copy, V, VMAsm::Ref(copy, bit28 ? kRefNotConfigurable : 0));
            Argument(a, 0);
            Argument(a, 1);
            Delete(a, -10).Ret();
            EXPECT_EQ(Run(a, args, s.pObj), bit28 ? "false" : "true");
            EXPECT_EQ(Ck38VmHas(s.pObj, "ck38vm_del_copy"), bit28);
            RValue_Release(&args[0]);
            RValue_Release(&args[1]);
            RValue_Release(&s);
        }
    }
}

}  // namespace Ck38Vm
