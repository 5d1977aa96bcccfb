// with-statements of the interpreter over real instances, left early: a break
// out of a with nested in another, and an exit or a return inside a with in a
// called script. The bodies run on the instances they select, in order, and
// self and other are back after each statement and each call, in both loops.
#include <functional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "core/Code_Function.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace Ck37Vm {

using namespace objtest;
using namespace VMAsmTypes;

// The self/other pairs the note built-in saw, by the names of the instances.
std::string s_ck37VmWithSeen;
std::vector<std::pair<CInstance*, const char*>> s_ck37VmWithNames;

std::string Ck37VmWithName(CInstance* i)
{
    for (const auto& [instance, name] : s_ck37VmWithNames)
        if (instance == i) return name;
    return "?";
}

void F_Ck37VmWithNote(RValue& result, CInstance* self, CInstance* other, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    s_ck37VmWithSeen += Ck37VmWithName(self) + "/" + Ck37VmWithName(other) + " ";
}

struct Ck37VmWith : GameTest, VMScriptTable {
    int32_t note = -1;
    void SetUp() override
    {
        GameTest::SetUp();
        AttachScripts(4);
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
        note = Function_FindBuiltin("ck37vm_with_note");
        if (note < 0) {
            Function_Add("ck37vm_with_note", F_Ck37VmWithNote, 0);
            note = Function_FindBuiltin("ck37vm_with_note");
        }
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
        s_ck37VmWithNames.clear();
        GameTest::TearDown();
    }
    VMAsm& Note(VMAsm& a) const { return a.Call(note, 0).PopZ(V); }
    // The pairs the code saw, run with self "me" and other "a", or "!" and the report.
    std::string Seen(VMAsm& a, CInstance* self, CInstance* other)
    {
        a.PushD(1).Conv(D, V).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        s_ck37VmWithSeen.clear();
        RValue r;
        RValue_InitUnset(&r);
        const std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, other, &r, 0, nullptr); });
        RValue_Release(&r);
        return e.empty() ? s_ck37VmWithSeen : "!" + e;
    }
};

TEST_F(Ck37VmWith, LeavingEarlyBringsSelfAndOtherBack)
{
    // Objects: a and me of base (object 0), b and c of child (object 1).
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* c = Create(1);
    CInstance* me = Create(0);
    s_ck37VmWithNames = {{a, "a"}, {b, "b"}, {c, "c"}, {me, "me"}};
    // Callees: with (all) { note; exit }, with (child) { note; return 4 }.
    VMAsm exits;
    Note(exits.PushImm(-3).PushEnv(2).Label(1)).Exit().Label(2).PopEnv(1);
    exits.PushD(5).Conv(D, V).RetOf(V);
    const int32_t allExit = AddScript("all_exit", exits, 0);
    VMAsm returns;
    Note(returns.PushImm(1).PushEnv(2).Label(1)).PushD(4).Conv(D, V).RetOf(V).Label(2).PopEnv(1);
    returns.PushD(5).Conv(D, V).RetOf(V);
    const int32_t childReturn = AddScript("child_return", returns, 0);
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        const char* seen;
    };
    const Case cases[] = {
        // with (all) { with (child) { note; break } note }; note
        {"a break out of a with nested in another",
         [&](VMAsm& x) {
             x.PushImm(-3).PushEnv(2).Label(1);
             Note(x.PushImm(1).PushEnv(4).Label(3)).PopEnvExit().Branch(0xB6, 5).Label(4).PopEnv(3).Label(5);
             Note(x).Label(2).PopEnv(1);
             Note(x);
         },
         "b/me me/me b/c c/me b/b b/me b/a a/me me/a "},
        // with (child) { note; with (all) { note; break } }; note
        {"a break out of a with of every instance nested in one of two",
         [&](VMAsm& x) {
             Note(x.PushImm(1).PushEnv(2).Label(1));
             Note(x.PushImm(-3).PushEnv(4).Label(3)).PopEnvExit().Branch(0xB6, 5).Label(4).PopEnv(3).Label(5);
             x.Label(2).PopEnv(1);
             Note(x);
         },
         "b/me me/b c/me me/c me/a "},
        {"an exit inside a with in a callee", [&](VMAsm& x) { Note(x.Call(allExit, 0).PopZ(V)); }, "me/me me/a "},
        {"a return inside a with in a callee, inside a with",
         [&](VMAsm& x) {
             Note(x.PushImm(0).PushEnv(2).Label(1).Call(childReturn, 0).PopZ(V)).Label(2).PopEnv(1);
             Note(x);
         },
         "b/me me/me b/c c/me b/b b/me b/a a/me me/a "},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& k : cases) {
            VMAsm x;
            k.code(x);
            EXPECT_EQ(Seen(x, me, a), k.seen) << k.what << (checking ? ", checking loop" : "");
        }
    }
}

}  // namespace Ck37Vm
