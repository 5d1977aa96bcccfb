// A shared prototype made through InitWithPrototype (the prototypes of the
// sequence, track, curve and audio structs) belongs to the run that made it:
// when the collector's roots go at the end of a game, the last collection
// frees it, and a game that follows in the same process ("-exit") makes its
// own. The class's cell must not keep the freed prototype's address: the
// next game's first object of the class would take whatever object of its
// own was made at that address out of the collector's roots.
#include "../objects/GC_Support.h"
#include "core/Code_Call.h"
#include "core/Variable_Names.h"

namespace {

ZBObjectBase* s_check27ObjCell = nullptr;

RValue* Check27Obj_Getter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_InitReal(result, 27);
    return result;
}

const ZBPropertyInit kCheck27ObjRows[] = {{"check27_probe", Check27Obj_Getter, nullptr}};

struct Check27ObjPrototypes : GCTestBase {
    void SetUp() override { StartCollector(false); }
    void TearDown() override
    {
        s_check27ObjCell = nullptr;
        GCTestBase::TearDown();
    }
    // An object of the class, held by a root, as a game makes one.
    static ZBObjectBase* MakeObject()
    {
        ZBObjectBase* o = NewStruct();
        GC_AddRoot(o);
        o->InitWithPrototype(&s_check27ObjCell, "Check27Probe", "Check27ProbePrototype", kCheck27ObjRows, 1);
        return o;
    }
    static double Probe(ZBObjectBase* o)
    {
        RValue* v = o->LookupSlot(Code_Variable_Lookup("check27_probe"));
        return v ? RValue_AsReal(v) : -1;
    }
};

}  // namespace

TEST_F(Check27ObjPrototypes, TheRootsGoingForgetsTheClassPrototypesForTheNextGame)
{
    ZBObjectBase* first = MakeObject();
    ZBObjectBase* firstPrototype = s_check27ObjCell;
    ASSERT_NE(firstPrototype, nullptr);
    EXPECT_EQ(first->m_prototype, firstPrototype);
    EXPECT_EQ(Probe(first), 27);
    const int32_t prototypeSlot = firstPrototype->m_tableSlot;

    // The game ends: the roots go, then the last collection frees what they held.
    GC_ClearGlobalRoots();
    EXPECT_EQ(s_check27ObjCell, nullptr) << "the cell keeps a prototype the last collection frees";
    GC_Collect();
    EXPECT_FALSE(IsLive(firstPrototype, prototypeSlot));
    GC_ResetGenerations();

    // The next game in the process: a name table and roots of its own.
    Code_Variable_Init(0, 0);
    GC_CreateGlobalRoots(0, false);
    ZBObjectBase* kept = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    GC_AddRoot(kept);
    const int32_t keptSlot = kept->m_tableSlot;
    ZBObjectBase* second = MakeObject();
    ASSERT_NE(s_check27ObjCell, nullptr);
    EXPECT_EQ(second->m_prototype, s_check27ObjCell);
    EXPECT_EQ(Probe(second), 27);
    GC_Collect();
    EXPECT_TRUE(IsLive(kept, keptSlot));
    EXPECT_TRUE(IsLive(second, second->m_tableSlot));
    EXPECT_TRUE(TableConsistent());
    GC_RemoveRoot(second);
    GC_RemoveRoot(kept);
}
