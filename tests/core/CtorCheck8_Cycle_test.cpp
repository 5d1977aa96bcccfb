// A constructor run over a struct that its static struct's chain leads back
// to: self keeps its prototype (no loop for member lookups to walk forever).
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Function_Internal.h"
#include "core/Struct.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"

namespace {

using namespace VMAsmTypes;

// Runs a hand-assembled constructor over a self that its static struct's prototype chain already
// reaches, or that is the static struct itself. Each case wires the chain with static_set, calls
// the constructor from a small main buffer, then checks the console message, the value read
// through the prototype and both prototype links. The script and its static struct are shared by
// the cases, so the static struct's prototype has to be put back after each one.
struct CtorCheck8Cycle : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
        EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        DetachScripts();
        Function_Free();
    }
};

RValue CtorCheck8NewStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v;
}

TEST_F(CtorCheck8Cycle, ConstructorOverAStructOnItsStaticChainKeepsTheChain)
{
    const int32_t member = 7;
    // The constructor reads self.member, found on self's own prototype.
    VMAsm body;
    body.PushVar(-1, member).RetOf(V);
    const int32_t ctorId = AddScript("Point", body, 0);
    scripts.back().buffer->m_constructor = true;
    ZBObjectBase* statics = scripts.back().code->GetStaticStruct();
    ASSERT_NE(statics, nullptr);
    ZBObjectBase* const staticsStart = statics->m_prototype;

    struct Case {
        const char* what;
        bool selfIsStatics;  // else a struct the static struct's prototype is
    };
    const Case cases[] = {{"the static struct's prototype is self", false}, {"self is the static struct", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue other = CtorCheck8NewStruct(), before = CtorCheck8NewStruct(), v;
        RValue_InitReal(&v, 42);
        // The 42 is stored on before, not on self, so the constructor's read of self.member yields
        // it only while self's prototype still leads to before.
        Variable_SetValue(before.pObj, member, NO_ARRAY_INDEX, &v);
        ZBObjectBase* self = c.selfIsStatics ? statics : other.pObj;
        RValue selfValue, staticsValue;
        selfValue.pObj = self;
        selfValue.flags = 0;
        selfValue.kind = VALUE_STRUCT;
        staticsValue = selfValue;
        staticsValue.pObj = statics;
        // static_set(self, before), then static_set(static_get(Point), self) when they differ.
        CallBuiltin("static_set", {selfValue, before});
        // The chain is now statics -> other -> before. Linking other to statics would close the
        // loop other -> statics -> other. In the second case statics -> before is already set, and
        // the link would point statics at itself.
        if (!c.selfIsStatics) CallBuiltin("static_set", {staticsValue, selfValue});
        // Taken after the wiring, so it is other in the first case and before in the second; the
        // run must leave it unchanged.
        ZBObjectBase* staticsProto = statics->m_prototype;

        VMAsm main;
        main.Call(ctorId, 0).Ret();
        std::vector<uint8_t> bytes = main.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RValue r;
        RValue_InitUnset(&r);
        auto* selfInstance = reinterpret_cast<CInstance*>(self);
        std::string thrown;
        ConsoleCapture console;
        thrown = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", selfInstance, selfInstance, &r, 0, nullptr); });
        EXPECT_EQ(thrown, "");
        // The refusal is expected as console error text while ReportOf stays empty: the
        // constructor body still runs and returns its value.
        EXPECT_NE(std::string(console.error.Text()).find(
                      "Point :: the constructor's static struct would make self its own static struct"),
                  std::string::npos)
            << console.error.Text();
        ASSERT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_NUMBER));
        EXPECT_EQ(r.val, 42.0);
        EXPECT_EQ(self->m_prototype, before.pObj);
        EXPECT_EQ(statics->m_prototype, staticsProto);
        RValue_Release(&r);
        statics->m_prototype = staticsStart;  // the next case starts from the static struct as made
    }
}

}  // namespace
