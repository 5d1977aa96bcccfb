// Reads of a member that an object without a prototype does not hold, made
// while bytecode runs: they go on to the static struct of the code being run
// (and along that struct's own chain). An object with a prototype walks only
// its prototypes, and nothing is searched outside a run.
#include <cstdint>
#include <string>

#include "Builtins.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/Variable_Global.h"
#include "core/ZBObjectBase.h"

namespace Ck42Static {

using namespace VMAsmTypes;

constexpr uint32_t kSub = 0x0D;

RValue StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

struct Ck42StaticReads : ValueTest, VMScriptTable {
    int32_t member = 0, inherited = 0;
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        EnterBuiltinArea(BUILTIN_AREA_MISC);  // static_set
        // Earlier tests' globals may hold the ids looked up below.
        Variable_Global_CreateObject()->ReleaseValues(true, nullptr);
        member = Code_Variable_Lookup("ck42static_count");
        inherited = Code_Variable_Lookup("ck42static_parent_count");
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
    // Stores a number as member id of o, as a static's initialiser does.
    static void Store(ZBObjectBase* o, int32_t id, double v)
    {
        RValue n;
        RValue_InitReal(&n, v);
        Variable_SetValue(o, id, NO_ARRAY_INDEX, &n);
    }
    // Adds a script whose statics hold member = value; gives its index.
    size_t AddWithStatic(const char* name, VMAsm& body, double value)
    {
        AddScript(name, body, 0);
        Store(scripts.back().code->GetStaticStruct(), member, value);
        return scripts.size() - 1;
    }
    // Runs script k over self; the report it raised ("" when none) and its result.
    std::string Run(size_t k, ZBObjectBase* self, RValue* result)
    {
        RValue_InitUnset(result);
        auto* s = reinterpret_cast<CInstance*>(self);
        return ReportOf([&] { VM_ExecuteCode(scripts[k].code.get(), s, s, result, 0, nullptr); });
    }
    // A struct whose prototype link was cleared.
    static ZBObjectBase* Unlinked(RValue* holder)
    {
        JS_NewObject(holder);
        holder->pObj->m_prototype = nullptr;
        return holder->pObj;
    }
};

// self (a struct without a prototype), the run's locals (no outer scope) and
// the global object (named by -5 on the stack) read the member the running
// code's statics hold.
TEST_F(Ck42StaticReads, AnObjectWithoutAPrototypeReadsTheRunningCodesStatics)
{
    Variable_Global_CreateObject();
    ASSERT_EQ(g_pGlobalObject->m_prototype, nullptr);
    struct Case {
        const char* what;
        void (*emit)(VMAsm&, int32_t);
    };
    const Case cases[] = {
        {"self", [](VMAsm& a, int32_t id) { a.PushVar(-1, id); }},
        {"local", [](VMAsm& a, int32_t id) { a.PushVar(-7, id); }},
        {"global", [](VMAsm& a, int32_t id) { a.PushD(TARGET_GLOBAL).Conv(D, V).PushVar(-9, id); }},
    };
    RValue holder;
    ZBObjectBase* self = Unlinked(&holder);
    double value = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VMAsm body;
        c.emit(body, member);
        body.Ret();
        const size_t k = AddWithStatic(c.what, body, ++value);
        RValue r;
        EXPECT_EQ(Run(k, self, &r), "");
        EXPECT_EQ(KindOf(&r), VALUE_NUMBER);
        EXPECT_EQ(r.val, value);
        RValue_Release(&r);
    }
    // Read, not copied: none of them holds the member now.
    EXPECT_EQ(self->OwnSlot(member), nullptr);
    EXPECT_EQ(g_pGlobalObject->OwnSlot(member), nullptr);
    RValue_Release(&holder);
}

// A called script's reads take the callee's statics, and the caller's again
// after the return: callee() - self.member with statics 2 (callee) and 1.
TEST_F(Ck42StaticReads, ACalledScriptReadsItsOwnStatics)
{
    VMAsm callee;
    callee.PushVar(-1, member).RetOf(V);
    AddWithStatic("ck42_callee", callee, 2);
    VMAsm caller;
    caller.Call(FUNCTION_ID_SCRIPT_BASE, 0).PushVar(-1, member).Bin(kSub, V, V).Ret();
    const size_t k = AddWithStatic("ck42_caller", caller, 1);
    RValue holder, r;
    ZBObjectBase* self = Unlinked(&holder);
    EXPECT_EQ(Run(k, self, &r), "");
    EXPECT_EQ(r.val, 1.0);
    RValue_Release(&r);
    RValue_Release(&holder);
}

// The search goes on along the static struct's own chain.
TEST_F(Ck42StaticReads, TheStaticStructsChainIsSearchedToo)
{
    VMAsm body;
    body.PushVar(-1, inherited).Ret();
    const size_t k = AddWithStatic("ck42_child", body, 1);
    RValue parent;
    JS_NewObject(&parent);
    Store(parent.pObj, inherited, 7);
    CallBuiltin("static_set", {StructValue(scripts[k].code->GetStaticStruct()), StructValue(parent.pObj)});
    RValue holder, r;
    ZBObjectBase* self = Unlinked(&holder);
    EXPECT_EQ(Run(k, self, &r), "");
    EXPECT_EQ(r.val, 7.0);
    RValue_Release(&r);
    RValue_Release(&holder);
    RValue_Release(&parent);
}

// A struct with a prototype walks only that chain: the running statics are
// not searched and the member reads as not set. Outside a run a struct
// without a prototype finds nothing either.
TEST_F(Ck42StaticReads, APrototypeOrNoRunKeepsTheStaticsOutOfTheSearch)
{
    VMAsm body;
    body.PushVar(-1, member).Ret();
    const size_t k = AddWithStatic("ck42_linked", body, 5);
    RValue linked, r;
    JS_NewObject(&linked);
    ASSERT_NE(linked.pObj->m_prototype, nullptr);
    EXPECT_NE(Run(k, linked.pObj, &r).find("not set before reading it"), std::string::npos);
    RValue_Release(&r);
    RValue_Release(&linked);

    RValue holder;
    ZBObjectBase* self = Unlinked(&holder);
    RValue_InitUnset(&r);
    EXPECT_FALSE(Variable_GetValue(self, member, NO_ARRAY_INDEX, &r, false, false));
    EXPECT_EQ(KindOf(&r), VALUE_UNSET);
    RValue_Release(&holder);
}

}  // namespace Ck42Static
