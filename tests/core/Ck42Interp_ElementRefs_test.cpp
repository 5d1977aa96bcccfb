// Element references the interpreter hands out (pushac) and the stores that
// use them (popaf) with a call in between, as in a[i][f()] = v: the array may
// go meanwhile (the store then writes nothing freed), and the call may write
// many other elements (the reference still names its element).
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"

namespace Ck42Interp {

using namespace VMAsmTypes;

struct Ck42InterpElementRefs : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(4);
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
    }
};

std::string Ck42InterpRun(VMAsm& code, ZBObjectBase* self)
{
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue r;
    RValue_InitUnset(&r);
    auto* s = reinterpret_cast<CInstance*>(self);
    const std::string report = ReportOf([&] { VM_ExecuteBuffer(&buffer, "write", s, s, &r, 0, nullptr); });
    RValue_Release(&r);
    return report;
}

// self.b[3][0] = 9 with a call between the element reference (pushac) and
// the store (popaf): a collection there moves the array in the collector's
// table and the store still lands; when the code dropped self.b first, the
// collection frees the array and the store is an error that writes nothing.
TEST_F(Ck42InterpElementRefs, AStoreThroughAReferenceLandsOnlyWhileItsArrayLives)
{
    const int32_t b = Code_Variable_Lookup("ck42interp_refs_b");
    Function_Add("ck42interp_collect", [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
        GC_Collect();
        RValue_InitUndefined(&result);
    }, 0);
    int32_t collect = -1;
    ASSERT_TRUE(Function_Find("ck42interp_collect", &collect));
    struct Case {
        const char* what;
        bool drop, collectBetween;
        std::string report;
        double stored;  // self.b[3][0] afterwards; -1: self.b is no array
    } cases[] = {
        {"kept, collected between", false, true, "", 9},
        {"kept", false, false, "", 9},
        {"dropped and collected", true, true, "Array setup incorrect", -1},
        {"dropped, not yet collected", true, false, "", -1},
    };
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        for (const Case& c : cases) {
            RValue s;
            JS_NewObject(&s);
            GC_AddRoot(s.pObj);
            // Garbage made first: the collection between then moves the array down the table.
            for (int32_t i = 0; i < 50; i++) {
                RValue junk;
                RValue_InitArray(&junk);
                RValue_Release(&junk);
            }
            VMAsm setup;  // self.b[0] = 1
            setup.PushD(1).Conv(D, V).PushI(0).PopVar(-1, b, V, VMAsm::Ref(b) & ~0x80000000u);
            setup.PushImm(0).Conv(I, V).Ret();
            EXPECT_EQ(Ck42InterpRun(setup, s.pObj), "") << c.what;
            VMAsm code;
            code.PushD(9).Conv(D, V);                    // the value to store
            code.PushVar(-1, b).PushI(3).Break(-4);      // self.b[3] for writing
            if (c.drop) code.PushD(0).Conv(D, V).PopVar(-1, b, V);
            if (c.collectBetween) code.Call(collect, 0).PopZ(V);
            code.PushI(0).Break(-3);                     // [0] of it
            code.PushImm(0).Conv(I, V).Ret();
            EXPECT_EQ(Ck42InterpRun(code, s.pObj), c.report) << c.what << (checking ? " (checking loop)" : "");
            RValue* v = s.pObj->FindValue("ck42interp_refs_b");
            RValue* row = v && KindOf(v) == VALUE_ARRAY ? Array_ElementIfInRange(v, 3) : nullptr;
            RValue* cell = row && KindOf(row) == VALUE_ARRAY ? Array_ElementIfInRange(row, 0) : nullptr;
            EXPECT_EQ(cell ? cell->val : -1.0, c.stored) << c.what << (checking ? " (checking loop)" : "");
            GC_RemoveRoot(s.pObj);
            RValue_Release(&s);
            GC_Collect();
        }
    }
}

// self.b[3][0] = 9 with the index from a script that writes many elements of
// another two-dimensional array first: the reference taken before the call
// still names its element when the store comes.
TEST_F(Ck42InterpElementRefs, AStoreAfterACallThatWroteManyElementsLands)
{
    const int32_t b = Code_Variable_Lookup("ck42interp_refs_b");
    const int32_t c = Code_Variable_Lookup("ck42interp_refs_c");
    VMAsm fill;  // self.c[i][0] = 1 for i below 100; gives 0
    for (int32_t i = 0; i < 100; i++) fill.PushD(1).Conv(D, V).PushVar(-1, c).PushI(i).Break(-4).PushI(0).Break(-3);
    fill.PushD(0).Conv(D, V).RetOf(V);
    const int32_t filler = AddScript("ck42interp_fill", fill, 0);
    for (int32_t checking = 0; checking < 2; checking++) {
        g_VMCheckingLoop = checking == 1;
        RValue s;
        JS_NewObject(&s);
        GC_AddRoot(s.pObj);
        VMAsm setup;  // self.b[0] = 1, self.c[0] = 1
        setup.PushD(1).Conv(D, V).PushI(0).PopVar(-1, b, V, VMAsm::Ref(b) & ~0x80000000u);
        setup.PushD(1).Conv(D, V).PushI(0).PopVar(-1, c, V, VMAsm::Ref(c) & ~0x80000000u);
        setup.PushImm(0).Conv(I, V).Ret();
        EXPECT_EQ(Ck42InterpRun(setup, s.pObj), "");
        VMAsm code;
        code.PushD(9).Conv(D, V).PushVar(-1, b).PushI(3).Break(-4);  // self.b[3] for writing
        code.Break(-8).Call(filler, 0).Conv(V, I).Break(-9);         // [fill()]
        code.Break(-3).PushImm(0).Conv(I, V).Ret();
        EXPECT_EQ(Ck42InterpRun(code, s.pObj), "") << (checking ? " (checking loop)" : "");
        RValue* v = s.pObj->FindValue("ck42interp_refs_b");
        RValue* row = v && KindOf(v) == VALUE_ARRAY ? Array_ElementIfInRange(v, 3) : nullptr;
        RValue* cell = row && KindOf(row) == VALUE_ARRAY ? Array_ElementIfInRange(row, 0) : nullptr;
        EXPECT_EQ(cell ? cell->val : -1.0, 9.0) << (checking ? " (checking loop)" : "");
        GC_RemoveRoot(s.pObj);
        RValue_Release(&s);
        GC_Collect();
    }
}

}  // namespace Ck42Interp
