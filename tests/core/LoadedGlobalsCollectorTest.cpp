// The globals a saved game brings back stay alive across the collector's
// per-frame steps: the arrays the load reads are new (young) objects held
// by the global object, which is old, so they must be entered with the
// collector's write barrier like any other store into it.
#include <string>

#include "../objects/GC_Support.h"
#include "core/IBuffer.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_Global.h"

namespace {

struct Check28VarLoadedGlobals : GCTestBase {
    int32_t id = 0;
    int32_t savedCount = 0;
    void SetUp() override
    {
        // The global's name is numbered before the roots are made, so the
        // root container's member lies past the one global the save holds.
        Code_Variable_Init(0, 0);
        id = Code_Variable_Lookup("check28_saved_rows");
        StartCollector(false);
        savedCount = g_VariableGlobalCount;
        g_VariableGlobalCount = 1;
        Variable_Global_Init();
    }
    void TearDown() override
    {
        g_VariableGlobalCount = savedCount;
        Variable_Global_FreeFlags();
        GCTestBase::TearDown();
    }
    RValue* Slot() const { return g_pGlobalObject->FindValueById(id); }
    struct Held {
        ZBObjectBase* thing;
        int32_t tableSlot;
    };
    static Held HeldBy(const RValue* v)
    {
        auto* thing = reinterpret_cast<ZBObjectBase*>(v->pRefArray->thing);
        return {thing, thing->m_tableSlot};
    }
};

}  // namespace

// global.rows = [0, 0, [0, "deep text"]] saved; the global changed and the
// old rows collected; the save loaded back; then frames' collection steps
// with garbage made between them: both arrays live and read as saved.
TEST_F(Check28VarLoadedGlobals, ArraysALoadBringsBackSurviveTheCollectorsSteps)
{
    ASSERT_EQ(id, VARIABLE_ID_BASE);
    ASSERT_NE(Code_Variable_Find("ObjectContainer"), id);
    RValue rows;
    RefArray* outer = RValue_InitArray(&rows);
    Array_Resize(outer, 3);
    RValue inner;
    RefArray* in = RValue_InitArray(&inner);
    Array_Resize(in, 2);
    RValue_InitString(&in->items[1], "deep text");
    {
        GCContainerScope scope(reinterpret_cast<ZBObjectBase*>(outer->thing));
        RValue_Assign(&outer->items[2], &inner);
    }
    RValue_Release(&inner);
    {
        GCContainerScope scope(g_pGlobalObject);
        RValue_Assign(g_pGlobalObject->SlotById(id), &rows);
    }
    RValue_Release(&rows);
    const std::string saved = RValue_Text(Slot(), 64);
    ASSERT_EQ(saved, "[ 0,0,[ 0,\"deep text\" ] ]");

    Buffer_Standard buffer(16, buffer_grow, 1);
    Variable_Global_Serialise(&buffer);
    RValue_SetReal(Slot(), 1);
    for (int i = 0; i < 3; ++i) GC_Collect();
    buffer.Seek(0, 0);
    ASSERT_TRUE(Variable_Global_Deserialise(&buffer));
    ASSERT_EQ(KindOf(Slot()), VALUE_ARRAY);
    const Held outerHeld = HeldBy(Slot());
    const Held innerHeld = HeldBy(&Slot()->pRefArray->items[2]);

    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 100; ++k) {
            RValue garbage;
            RValue_InitArray(&garbage);
            RValue_Release(&garbage);
            NewStruct();
        }
        GC_CollectGenerations(-1);
    }
    GC_ProcessDecRefList();
    ASSERT_TRUE(IsLive(outerHeld.thing, outerHeld.tableSlot));
    ASSERT_TRUE(IsLive(innerHeld.thing, innerHeld.tableSlot));
    EXPECT_EQ(RValue_Text(Slot(), 64), saved);
}
