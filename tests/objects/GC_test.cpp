#include <vector>

#include "GC_Support.h"
#include "objects/Instance.h"

namespace {

// Every test runs with the collector thread off (false) and on (true).
struct GCTest : GCTestBase, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        StartCollector(GetParam());
        ASSERT_EQ(GC_FreesOnThread(), GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Thread, GCTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

int g_disposeCalls = 0;
int g_disposeMethodCalls = 0;

void CountingDispose(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_disposeCalls;
}

// A dispose hook that stores its object in the globals (bringing it back).
void KeepingDispose(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    ++g_disposeCalls;
    g_pGlobalObject->AddObject("kept", reinterpret_cast<ZBObjectBase*>(self), PROP_DEFAULT);
}

// A dispose hook that makes another disposable struct (and leaves it as garbage).
void BreedingDispose(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_disposeCalls;
    ZBObjectBase* next = NewStruct();
    next->AddObject("@@Dispose@@", JS_NewBuiltinFunction(BreedingDispose, 0, false), PROP_DEFAULT);
}

void ThrowingDispose(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_disposeCalls;
    Error_Report("dispose failed");
}

// Reads the "child" member of the struct in the "peer" member of self: the
// peer is garbage too and must not have been freed yet.
void PeekingDisposeMethod(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    ++g_disposeMethodCalls;
    ZBObjectBase* peer = reinterpret_cast<ZBObjectBase*>(self)->FindValue("peer")->pObj;
    EXPECT_EQ(TextOf(*peer->FindValue("label")), "peer");
}

TEST_P(GCTest, ThousandsOfCyclesAreFreedAndTheCountReturnsToTheBaseline)
{
    RValue text;
    RValue_InitString(&text, "shared text");
    for (int i = 0; i < 10000; ++i) {
        ZBObjectBase* a = NewStruct();
        ZBObjectBase* b = NewStruct();
        a->AddObject("next", b, PROP_DEFAULT);
        b->AddObject("next", a, PROP_DEFAULT);
        SetMember(a, "label", text);
        a->AddObject("self", a, PROP_DEFAULT);
    }
    EXPECT_EQ(g_GCObjectTable.count, baseline + 20000);
    EXPECT_EQ(text.pRefString->count.load(), 10001);
    int64_t recordsBefore = ValueSlot_FreeBytes();
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    EXPECT_TRUE(TableConsistent());
    // Strings and member records went back on the main thread.
    EXPECT_EQ(text.pRefString->count.load(), 1);
    EXPECT_EQ(ValueSlot_FreeBytes() - recordsBefore, 40000 * 16);
    // Plain structs wait on the reuse list for the next allocation.
    ASSERT_NE(g_ObjectReuseLists[OBJECT_KIND_STRUCT], nullptr);
    ZBObjectBase* reused = g_ObjectReuseLists[OBJECT_KIND_STRUCT];
    EXPECT_EQ(NewStruct(), reused);
    RValue_Release(&text);
}

TEST_P(GCTest, RootsKeepObjectsAliveUntilRemoved)
{
    ZBObjectBase* kept = NewStruct();
    ZBObjectBase* child = NewStruct();
    kept->AddObject("child", child, PROP_DEFAULT);
    GC_AddRoot(kept);
    int32_t keptSlot = kept->m_tableSlot;
    GC_Collect();
    GC_Collect();
    ASSERT_TRUE(IsLive(kept, kept->m_tableSlot));
    EXPECT_TRUE(IsLive(child, child->m_tableSlot));
    EXPECT_EQ(g_GCObjectTable.count, baseline + 2);
    (void)keptSlot;
    GC_RemoveRoot(kept);
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

TEST_P(GCTest, YoungObjectReachableOnlyThroughAnOldOneSurvivesThroughTheBarrier)
{
    GC_SetAllocGeneration(2);
    ZBObjectBase* old = NewStruct();
    GC_SetAllocGeneration(0);
    GC_AddRoot(old);
    ZBObjectBase* young = NewStruct();
    ZBObjectBase* garbage = NewStruct();
    int32_t garbageSlot = garbage->m_tableSlot;
    RValue v;
    v.pObj = young;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    SetMember(old, "young", v);  // the copy runs the barrier with old as container
    EXPECT_TRUE(young->m_flags & OBJECT_FLAG_REMEMBERED);

    GC_CollectGenerations(0);
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.objects[garbageSlot], nullptr);  // the collection ran
    EXPECT_TRUE(IsLive(young, young->m_tableSlot));

    // Dropped from the old object: still kept by the remembered set at depth 0,
    // freed by a collection deep enough to include the old one.
    old->AddReal("young", 0, PROP_DEFAULT);
    int32_t before = g_GCObjectTable.count;
    GC_CollectGenerations(0);
    EXPECT_EQ(g_GCObjectTable.count, before);
    GC_CollectGenerations(2);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.count, before - 1);
    EXPECT_TRUE(IsLive(old, old->m_tableSlot));
}

// Roots come and go by the hundred (every instance is one from its creation to
// its destruction): a root taken away is freed by the next collection of its
// own generation, not only by one deep enough to include the root container.
TEST_P(GCTest, RootTakenAwayIsFreedByTheYoungestCollection)
{
    std::vector<ZBObjectBase*> roots;
    for (int i = 0; i < 50; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    GC_CollectGenerations(0);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.count, baseline + 50);
    for (size_t i = 1; i < roots.size(); ++i) GC_RemoveRoot(roots[i]);
    GC_CollectGenerations(0);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.count, baseline + 1);
    EXPECT_TRUE(IsLive(roots[0], roots[0]->m_tableSlot));
    EXPECT_EQ(roots[0]->m_generation, 0);
    GC_RemoveRoot(roots[0]);
}

// An old object given a new young struct at every step lets the one before
// go; the young collections keep those (the remembered set), and with a heap
// this small the statistics never go deeper. The grown remembered set takes
// the collector one generation deeper on its own, so the count stays bounded.
TEST_P(GCTest, YoungObjectsAnOldOneLetGoAreFreedByTheAutomaticSteps)
{
    GC_SetAllocGeneration(2);
    ZBObjectBase* old = NewStruct();
    GC_SetAllocGeneration(0);
    GC_AddRoot(old);
    int32_t most = 0;
    for (int i = 0; i < 1000; ++i) {
        RValue v;
        v.pObj = NewStruct();
        v.flags = 0;
        v.kind = VALUE_STRUCT;
        SetMember(old, "young", v);
        GC_CollectGenerations(-1);
        GC_WaitForThread();
        GC_ProcessDecRefList();
        most = std::max(most, g_GCObjectTable.count - baseline);
    }
    EXPECT_LT(most, 80);
    EXPECT_TRUE(IsLive(old, old->m_tableSlot));
    ZBObjectBase* last = old->FindValue("young")->pObj;
    EXPECT_TRUE(IsLive(last, last->m_tableSlot));
    GC_RemoveRoot(old);
}

TEST_P(GCTest, IncrementalMarkingKeepsStoresIntoMarkedContainersAndNewObjects)
{
    // Enough roots that marking takes many steps with no time budget.
    std::vector<ZBObjectBase*> roots;
    for (int i = 0; i < 2000; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    ZBObjectBase* loose = NewStruct();  // reachable from nothing yet
    GC_SetTargetFrameTime(0);
    // Step until some roots are marked and the collection is still going; the
    // order roots are visited in depends on their addresses, so the container
    // is chosen among the roots already marked.
    ZBObjectBase* container = nullptr;
    do {
        GC_CollectGenerations(-1);
        for (ZBObjectBase* r : roots) {
            if (r->m_markStamp == g_GCCollectionStamp) {
                container = r;
                break;
            }
        }
    } while (GC_CollectionInProgress() && container == nullptr);
    ASSERT_TRUE(GC_CollectionInProgress());
    ASSERT_NE(container, nullptr);
    container->AddObject("late", loose, PROP_DEFAULT);
    ZBObjectBase* created = NewStruct();  // made mid-collection, referenced by nothing
    int32_t createdSlot = created->m_tableSlot;
    while (GC_CollectionInProgress()) GC_CollectGenerations(-1);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_TRUE(IsLive(loose, loose->m_tableSlot));
    EXPECT_TRUE(IsLive(created, createdSlot));
    GC_Collect();
    EXPECT_FALSE(IsLive(created, createdSlot));
    EXPECT_TRUE(IsLive(loose, loose->m_tableSlot));
}

TEST_P(GCTest, DisposeHookRunsOnceAndTheRestOfTheGarbageIsStillSwept)
{
    g_disposeCalls = 0;
    ZBObjectBase* d = NewStruct();
    d->AddObject("@@Dispose@@", JS_NewBuiltinFunction(CountingDispose, 0, false), PROP_DEFAULT);
    ZBObjectBase* owned = NewStruct();
    d->AddObject("owned", owned, PROP_DEFAULT);
    ZBObjectBase* plain = NewStruct();
    int32_t dSlot = d->m_tableSlot, ownedSlot = owned->m_tableSlot, plainSlot = plain->m_tableSlot;

    GC_Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(IsLive(d, dSlot));          // survives the collection that disposed it
    EXPECT_TRUE(IsLive(owned, ownedSlot));  // and so does what it references
    EXPECT_TRUE(d->m_flags & OBJECT_FLAG_DISPOSED);
    EXPECT_FALSE(IsLive(plain, plainSlot));  // other garbage is swept all the same

    GC_Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

TEST_P(GCTest, GarbageThatBreedsDisposablesDoesNotGrowWithoutBound)
{
    g_disposeCalls = 0;
    ZBObjectBase* first = NewStruct();
    first->AddObject("@@Dispose@@", JS_NewBuiltinFunction(BreedingDispose, 0, false), PROP_DEFAULT);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 100; ++i) NewStruct();
        GC_Collect();
        EXPECT_LE(g_GCObjectTable.count, baseline + 8) << "round " << round;
    }
    EXPECT_EQ(g_disposeCalls, 20);
}

TEST_P(GCTest, DisposeHookThatKeepsItsObjectBringsItBack)
{
    g_disposeCalls = 0;
    ZBObjectBase* d = NewStruct();
    d->AddObject("@@Dispose@@", JS_NewBuiltinFunction(KeepingDispose, 0, false), PROP_DEFAULT);
    int32_t slotBefore = d->m_tableSlot;
    (void)slotBefore;
    GC_Collect();
    GC_Collect();
    GC_Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    RValue* kept = g_pGlobalObject->FindValue("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pObj, d);
    EXPECT_TRUE(IsLive(d, d->m_tableSlot));
    // Reached again, so losing it later disposes it again.
    EXPECT_FALSE(d->m_flags & OBJECT_FLAG_DISPOSED);
    g_pGlobalObject->AddReal("kept", 0, PROP_DEFAULT);
    GC_Collect();
    EXPECT_EQ(g_disposeCalls, 2);
}

TEST_P(GCTest, DisposeMethodRunsOnceBeforeAnyGarbageIsFreed)
{
    g_disposeMethodCalls = 0;
    for (int i = 0; i < 50; ++i) {
        ZBObjectBase* peer = NewStruct();
        RValue label;
        RValue_InitString(&label, "peer");
        SetMember(peer, "label", label);
        RValue_Release(&label);
        ZBObjectBase* o = NewStruct();
        o->AddObject("dispose", JS_NewBuiltinFunction(PeekingDisposeMethod, 0, false), PROP_DEFAULT);
        o->AddObject("peer", peer, PROP_DEFAULT);
        // The peer also points back, so either may come first in the table.
        peer->AddObject("back", o, PROP_DEFAULT);
    }
    GC_Collect();
    EXPECT_EQ(g_disposeMethodCalls, 50);
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    GC_Collect();
    EXPECT_EQ(g_disposeMethodCalls, 50);
}

TEST_P(GCTest, ExceptionFromADisposeHookLeavesTheCollectionWhole)
{
    g_disposeCalls = 0;
    ZBObjectBase* d = NewStruct();
    d->AddObject("@@Dispose@@", JS_NewBuiltinFunction(ThrowingDispose, 0, false), PROP_DEFAULT);
    ZBObjectBase* plain = NewStruct();
    int32_t plainSlot = plain->m_tableSlot;
    EXPECT_EQ(ReportOf([] { GC_Collect(); }), "dispose failed");
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(GC_CollectionInProgress());
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_FALSE(IsLive(plain, plainSlot));
    // The exception struct itself is garbage too.
    GC_Collect();
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

TEST_P(GCTest, WeakReferencesToCollectedObjectsReadAsDead)
{
    ZBObjectBase* target = NewStruct();
    ZBObjectBase* alive = NewStruct();
    GC_AddRoot(alive);
    auto* weakDead = new CWeakRef();
    auto* weakAlive = new CWeakRef();
    GC_AddRoot(weakDead);
    GC_AddRoot(weakAlive);
    weakDead->SetTarget(target);
    target->AddWeakRef(weakDead);
    weakAlive->SetTarget(alive);
    alive->AddWeakRef(weakAlive);
    // A weak reference known only to its (dead) target goes with it.
    auto* weakOrphan = new CWeakRef();
    weakOrphan->SetTarget(target);
    target->AddWeakRef(weakOrphan);
    int32_t orphanSlot = weakOrphan->m_tableSlot;

    GC_Collect();
    int32_t refId = Code_Variable_Find("ref");
    RValue* ref = weakDead->LookupSlot(refId);
    EXPECT_EQ(ref->kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(weakDead->m_target, nullptr);
    ref = weakAlive->LookupSlot(refId);
    ASSERT_EQ(ref->kind, static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(ref->pObj, alive);
    EXPECT_FALSE(IsLive(weakOrphan, orphanSlot));

    // A weak reference on a live target's list lives as long as the target.
    GC_RemoveRoot(weakAlive);
    GC_Collect();
    EXPECT_TRUE(IsLive(weakAlive, weakAlive->m_tableSlot));
    EXPECT_EQ(alive->m_weakRefCount, 1u);
    GC_RemoveRoot(alive);
    GC_RemoveRoot(weakDead);
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

TEST_P(GCTest, ArraysOwnedByCollectedStructsAreFreed)
{
    RValue text;
    RValue_InitString(&text, "element");
    ZBObjectBase* owner = NewStruct();
    {
        RValue arr;
        RefArray* a = RValue_InitArray(&arr);
        GC_WriteBarrier(owner, a->thing);
        Array_Resize(a, 4);
        RValue_CopyConstruct(&a->items[0], &text);
        ZBObjectBase* inner = NewStruct();
        a->items[1].pObj = inner;
        a->items[1].flags = 0;
        a->items[1].kind = VALUE_STRUCT;
        GC_WriteBarrier(a->thing, inner);
        RValue nested;
        RefArray* b = RValue_InitArray(&nested);
        Array_Resize(b, 1);
        RValue_CopyConstruct(&b->items[0], &text);
        a->items[2] = nested;
        GC_WriteBarrier(a->thing, b->thing);
        SetMember(owner, "arr", arr);
    }
    EXPECT_EQ(text.pRefString->count.load(), 3);
    EXPECT_EQ(g_GCObjectTable.count, baseline + 4);
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    EXPECT_EQ(text.pRefString->count.load(), 1);
    RValue_Release(&text);
}

TEST_P(GCTest, DeepCollectionsPromoteAndPackSurvivors)
{
    std::vector<ZBObjectBase*> kept;
    for (int i = 0; i < 300; ++i) {
        ZBObjectBase* o = NewStruct();
        if (i % 3 == 0) {
            kept.push_back(o);
            GC_AddRoot(o);
        }
    }
    GC_CollectGenerations(2);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_TRUE(TableConsistent());
    for (ZBObjectBase* o : kept) EXPECT_EQ(o->m_generation, 1);
    GC_CollectGenerations(3);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_TRUE(TableConsistent());
    for (ZBObjectBase* o : kept) EXPECT_EQ(o->m_generation, 2);
    // Packed: the survivors sit below the slots the garbage left.
    int32_t highest = 0;
    for (ZBObjectBase* o : kept) highest = std::max(highest, o->m_tableSlot);
    EXPECT_LT(highest, g_GCObjectTable.count + 8);
    EXPECT_EQ(g_GCObjectTable.count, baseline + 100);
}

TEST_P(GCTest, RequestAndAutomaticSwitch)
{
    GCStats stats;
    GC_SetAutomatic(false);
    GC_GetStats(&stats);
    int32_t frame = stats.gcFrame;
    NewStruct();
    GC_CollectGenerations(-1);
    GC_GetStats(&stats);
    EXPECT_EQ(stats.gcFrame, frame);  // no step while off
    EXPECT_EQ(g_GCObjectTable.count, baseline + 1);

    GC_RequestCollection();
    GC_CollectGenerations(-1);  // complete, depth 3
    GC_GetStats(&stats);
    EXPECT_EQ(stats.gcFrame, frame + 1);
    EXPECT_EQ(stats.generationCollected, 3);
    EXPECT_EQ(stats.objectsCollected, 1);
    EXPECT_EQ(stats.numGenerations, 5);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    int32_t perGeneration = 0;
    for (int32_t n : stats.objectsInGeneration) perGeneration += n;
    EXPECT_EQ(perGeneration, g_GCObjectTable.count);

    GC_SetTargetFrameTime(-5);
    EXPECT_EQ(GC_GetTargetFrameTime(), 0);
}

TEST_P(GCTest, ObjectInTheWrongSlotIsReportedAndSwept)
{
    ZBObjectBase* o = NewStruct();
    int32_t slot = o->m_tableSlot;
    o->m_tableSlot = slot + 100000;
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.objects[slot], nullptr);
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

TEST_P(GCTest, HeadlessRunsWithoutAutomaticCollection)
{
    GC_ClearGlobalRoots();
    g_GCSettings.headless = true;
    g_GCSettings.autoCollect = false;
    GC_CreateGlobalRoots(0, false);
    EXPECT_FALSE(GC_IsAutomatic());
    ZBObjectBase* o = NewStruct();
    int32_t slot = o->m_tableSlot;
    GC_CollectGenerations(-1);
    GC_Collect();
    EXPECT_TRUE(IsLive(o, slot));
    // An explicit request still collects.
    GC_RequestCollection();
    GC_CollectGenerations(-1);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_FALSE(IsLive(o, slot));
    g_GCSettings.headless = false;
    g_GCSettings.autoCollect = true;
}

// A root entered before the root container exists is not lost: it survives
// collections, joins the container when that is made, and goes once removed.
TEST_P(GCTest, RootEnteredBeforeTheContainerExistsIsKept)
{
    // Deep collections pack survivors, so the object is looked for anywhere.
    auto inTable = [](ZBObjectBase* o) {
        for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
            if (g_GCObjectTable.objects[s] == o) return true;
        return false;
    };
    GC_ClearGlobalRoots();
    ZBObjectBase* o = NewStruct();
    GC_AddRoot(o);
    GC_Collect();
    for (int32_t depth = 0; depth < GC_GENERATION_COUNT; ++depth) GC_CollectGenerations(depth);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    ASSERT_TRUE(inTable(o));
    GC_CreateGlobalRoots(0, false);
    EXPECT_TRUE(g_pGCRootContainer->Contains(o));
    GC_Collect();
    ASSERT_TRUE(inTable(o));
    GC_RemoveRoot(o);
    GC_Collect();
    EXPECT_FALSE(inTable(o));
}

// Clearing the roots lets the instance prototype go; the next instance gets a
// new, live one (a restart in the same process must not reuse the freed one).
TEST_P(GCTest, InstancePrototypeIsMadeAgainAfterTheRootsGo)
{
    ZBObjectBase* before = Instance_GetPrototype();
    ASSERT_TRUE(g_pGCRootContainer->Contains(before));
    GC_ClearGlobalRoots();
    GC_Collect();
    GC_WaitForThread();
    GC_ProcessDecRefList();
    GC_DeletePendingFrees();
    GC_CreateGlobalRoots(0, false);
    ZBObjectBase* after = Instance_GetPrototype();
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->m_className, "[[Instance]]");
    EXPECT_TRUE(g_pGCRootContainer->Contains(after));
}

// The same program with the thread off and on leaves the same survivors,
// counts and statistics.
std::vector<int64_t> RunScenario(bool thread)
{
    GCTest_UseThread(thread);
    std::vector<int64_t> out;
    g_disposeCalls = 0;
    std::vector<ZBObjectBase*> live;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 500; ++i) {
            ZBObjectBase* o = NewStruct();
            if (i % 50 == 0) {
                GC_AddRoot(o);
                live.push_back(o);
            } else if (i % 7 == 0 && !live.empty()) {
                live.back()->AddObject("c", o, PROP_DEFAULT);
            } else if (i % 97 == 0) {
                o->AddObject("@@Dispose@@", JS_NewBuiltinFunction(CountingDispose, 0, false), PROP_DEFAULT);
            }
        }
        GC_CollectGenerations(round % 4);
        GC_WaitForThread();
        GC_ProcessDecRefList();
        GCStats s;
        GC_GetStats(&s);
        out.insert(out.end(), {g_GCObjectTable.count, s.objectsTouched, s.objectsCollected, g_disposeCalls});
    }
    for (ZBObjectBase* o : live) GC_RemoveRoot(o);
    GC_Collect();
    out.push_back(g_GCObjectTable.count);
    return out;
}

struct GCThreadComparison : GCTestBase {};

TEST_F(GCThreadComparison, ThreadOnAndOffGiveTheSameResults)
{
    StartCollector(false);
    std::vector<int64_t> off = RunScenario(false);
    TearDown();
    StartCollector(false);
    std::vector<int64_t> on = RunScenario(true);
    EXPECT_TRUE(GC_FreesOnThread());
    EXPECT_EQ(off, on);
    EXPECT_EQ(off.back(), baseline);
}

}  // namespace
