// Static chains that game code relinks while a constructor runs over a struct:
// whatever the code links, no chain may lead back to where it started (every
// member lookup walks a chain to its end).
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/ZBObjectBase.h"

namespace {

using namespace VMAsmTypes;

struct Check17CoreStatics : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(2);
        EnterBuiltinArea(BUILTIN_AREA_MISC);  // static_set
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
};

RValue Check17StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

// The struct self had as its static struct when the constructor was called.
ZBObjectBase* g_check17Before = nullptr;

// Game code inside the constructor: static_set(before, self).
void F_Check17LinkBackToSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    CallBuiltin("static_set",
                {Check17StructValue(g_check17Before), Check17StructValue(reinterpret_cast<ZBObjectBase*>(self))});
}

// The steps from o to the end of its chain; -1 when it has not ended after many.
int32_t Check17ChainLength(const ZBObjectBase* o)
{
    for (int32_t n = 0; n < 64; ++n, o = o->m_prototype)
        if (o == nullptr) return n;
    return -1;
}

// A constructor called over a struct s (whose static struct is b) runs with
// its own static struct linked into s, and s gets b back when it returns. A
// static_set(b, s) made meanwhile is no loop then (s's chain is the
// constructor's); giving b back would make s -> b -> s.
TEST_F(Check17CoreStatics, AStaticStructLinkedToSelfInsideAConstructorMakesNoLoop)
{
    Function_Add("check17_link_back", F_Check17LinkBackToSelf, 0);
    const int32_t linkBack = Function_FindBuiltin("check17_link_back");
    ASSERT_GE(linkBack, 0);
    VMAsm body;
    body.Call(linkBack, 0).PopZ(V).PushD(1).Conv(D, V).RetOf(V);
    const int32_t ctorId = AddScript("Check17Point", body, 0);
    scripts.back().buffer->m_constructor = true;

    RValue s, before;
    JS_NewObject(&s);
    JS_NewObject(&before);
    g_check17Before = before.pObj;
    CallBuiltin("static_set", {s, before});
    ASSERT_EQ(s.pObj->m_prototype, before.pObj);

    VMAsm main;
    main.Call(ctorId, 0).Ret();
    std::vector<uint8_t> bytes = main.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    auto* self = reinterpret_cast<CInstance*>(s.pObj);
    ConsoleCapture console;
    EXPECT_EQ(ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", self, self, &r, 0, nullptr); }), "");
    RValue_Release(&r);

    // The link game code asked for stays; s's chain and b's both end.
    EXPECT_EQ(before.pObj->m_prototype, s.pObj);
    EXPECT_GE(Check17ChainLength(s.pObj), 0);
    EXPECT_GE(Check17ChainLength(before.pObj), 0);
    EXPECT_NE(std::string(console.error.Text()).find("Check17Point :: "), std::string::npos) << console.error.Text();
    // Undone either way, so that nothing later walks a loop.
    if (Check17ChainLength(s.pObj) < 0) s.pObj->m_prototype = nullptr;
    before.pObj->m_prototype = nullptr;
    s.pObj->m_prototype = nullptr;
    RValue_Release(&s);
    RValue_Release(&before);
}

}  // namespace
