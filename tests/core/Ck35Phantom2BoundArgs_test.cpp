// A method value bound to a struct, called by callv from interpreted code:
// the call reads the method's bound arguments without giving a method that
// has none a member the game then lists.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

using namespace VMAsmTypes;

namespace {

struct Ck35Phantom2BoundArgs : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        // struct_names_count stands for the whole area here: the area is entered only when that
        // built-in cannot be found yet.
        if (Function_FindBuiltin("struct_names_count") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
    // Calls a built-in on value and returns its result as a number. A name makes it a two-argument
    // call: without one, struct_names_count gets argc 1 and the empty text in argv[1] is not
    // counted.
    static double Ck35Phantom2Count(RValue* value, const char* builtin, const char* name = nullptr)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(builtin, &id)) << builtin;
        RValue text;
        RValue_InitString(&text, name ? name : "");
        RValue* argv[2] = {value, &text};
        RValue r;
        RValue_InitUndefined(&r);
        Builtin_Call(nullptr, nullptr, r, name ? 2 : 1, id, argv);
        const double n = RValue_ToReal(&r);
        RValue_Release(&r);
        RValue_Release(&text);
        return n;
    }
};

}  // namespace

TEST_F(Ck35Phantom2BoundArgs, ACallOfABoundMethodWithoutBoundArgumentsMakesNoMember)
{
    // The name is known once any of the game's code names it.
    Code_Variable_Lookup("[[BoundArgs]]");
    VMAsm body;
    body.PushD(7).Conv(D, V).RetOf(V);
    AddScript("txs_Script_ck35phantom2", body, 0);
    CScript script;
    script.m_name = "txs_Script_ck35phantom2";
    // Takes the code over from the entry AddScript has just appended, so no other script may be
    // added in between.
    script.m_code = scripts.back().code.release();
    RValue method;
    RValue_InitUndefined(&method);
    CScriptRef* ref = Method_NewEmpty(&method);
    // The method keeps a pointer to the local script, which therefore has to outlive every call
    // made through it.
    ref->m_script = &script;
    RValue self;
    JS_NewObject(&self);
    RValue_CopyConstruct(&ref->m_boundSelf, &self);
    // Taken after the binding and before the run, so that only members the call itself adds can
    // change the count.
    const double before = Ck35Phantom2Count(&method, "struct_names_count");

    VMAsm main;
    // Pushes a 0, then the method handed in through args, and calls it with no arguments.
    main.PushD(0).Conv(D, V).PushVar(-15, BuiltinGlobalsStart + 2).CallV(0).Ret();
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue args[1] = {method};
    RValue r;
    RValue_InitUnset(&r);
    const std::string error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 1, args); });
    EXPECT_EQ(error, "");
    // The 7 comes from body, which proves the bound method really ran; without that, an unchanged
    // count would show nothing.
    EXPECT_EQ(RValue_ToReal(&r), 7);
    EXPECT_EQ(Ck35Phantom2Count(&method, "struct_names_count"), before);
    EXPECT_EQ(Ck35Phantom2Count(&method, "struct_exists", "[[BoundArgs]]"), 0);
    RValue_Release(&r);
    RValue_Release(&self);
    RValue_Release(&method);
}
