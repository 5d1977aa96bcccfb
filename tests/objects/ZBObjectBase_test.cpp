/*
 * Tests the object layer behind script structs, arrays, methods and weak references, from creation
 * to collection. Objects made with new or ZBObjectBase_Alloc take a slot in g_GCObjectTable, and
 * the same slot number later picks the object's bit in the mark bitmap. Members are value records
 * found by a variable id, and one id stands for a name in every object, which is what lets a
 * lookup go on from an object to its prototype. The object table is global, so its counts are
 * compared with one taken beforehand.
 */
#include "../core/ValueTest.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using ObjectsTest = ValueTest;

TEST_F(ObjectsTest, ConstructionRegistersAndSetsTheKind)
{
    RValue warm;
    JS_NewObject(&warm);  // the shared prototypes exist from here on
    // Taken after the warm-up so that the difference is exact: four objects and one accessor give
    // before + 5, and deleting thing alone brings it down to before + 4.
    int32_t before = g_GCObjectTable.count;
    auto* weak = new CWeakRef();
    auto* thing = new GCArrayThing();
    auto* container = new GCObjectContainer();
    auto* method = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    EXPECT_EQ(g_GCObjectTable.count, before + 4 + 1);  // the weak reference's "ref" accessor too
    EXPECT_EQ(weak->m_kind, OBJECT_KIND_WEAKREF);
    EXPECT_EQ(thing->m_kind, OBJECT_KIND_ARRAY);
    EXPECT_EQ(container->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(method->m_kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(g_GCObjectTable.objects[thing->m_tableSlot], thing);
    EXPECT_EQ(thing->m_array->thing, thing);
    EXPECT_TRUE(weak->IsExtensible());
    // Read before the delete, because thing cannot be asked for its slot afterwards. The slot must
    // then hold null, not a stale pointer.
    int32_t slot = thing->m_tableSlot;
    delete thing;
    EXPECT_EQ(g_GCObjectTable.objects[slot], nullptr);
    EXPECT_EQ(g_GCObjectTable.count, before + 4);
}

TEST_F(ObjectsTest, MembersByName)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    o->AddString("s", "text", PROP_DEFAULT);
    o->AddInt("i", 3, PROP_DEFAULT);
    // Bit 40 is set, so a value cut to 32 bits on the way would read back as 0.
    o->AddInt64("l", 1LL << 40, 0);
    // True but not 1: the bool is normalised when stored, so 0x101 reads back as 1.0 and not as
    // 257.
    o->AddBool("b", 0x101, 0);
    o->AddPtr("p", o, 0);
    o->AddObject("o", o, 6);
    EXPECT_EQ(TextOf(*o->FindValue("s")), "text");
    EXPECT_EQ(o->FindValue("i")->val, 3.0);
    EXPECT_EQ(o->FindValue("l")->v64, 1LL << 40);
    EXPECT_EQ(o->FindValue("b")->val, 1.0);
    EXPECT_EQ(o->FindValue("p")->ptr, o);
    EXPECT_EQ(o->FindValue("o")->flags, 6u);
    o->AddString("s", "replaced", PROP_DEFAULT);  // the old string is released
    EXPECT_EQ(TextOf(*o->FindValue("s")), "replaced");

    // A name never seen: null and nothing created.
    EXPECT_EQ(o->FindValue("never_seen_name_1"), nullptr);
    EXPECT_EQ(Code_Variable_Find("never_seen_name_1"), -1);
    // A known name: the member is created (unset), so HasValue stays false.
    Code_Variable_Lookup("known_name_1");
    RValue* created = o->FindValue("known_name_1");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->kind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_FALSE(o->HasValue("known_name_1"));
    EXPECT_TRUE(o->HasValue("i"));

    // Not extensible: adds do nothing.
    o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    o->AddReal("late", 1, PROP_DEFAULT);
    EXPECT_FALSE(o->HasValue("late"));
}

TEST_F(ObjectsTest, LookupSlotWalksThePrototypeChain)
{
    ZBObjectBase* proto = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* o = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    o->m_prototype = proto;
    proto->AddReal("shared", 1, PROP_DEFAULT);
    // Code_Variable_Find looks a name up without registering it. The id exists here because adding
    // the member to proto registered the name.
    int32_t id = Code_Variable_Find("shared");
    RValue* r = o->LookupSlot(id);
    EXPECT_EQ(r, proto->FindValueById(id));
    RValue_SetReal(r, 5);  // writing through it changes the prototype
    EXPECT_EQ(proto->FindValue("shared")->val, 5.0);
    // The write went into the prototype's own record, so no copy that would hide it appeared in o.
    EXPECT_EQ(o->FindValueById(id), nullptr);
    // A miss enters a new record of the default kind in the object itself.
    int32_t other = Code_Variable_Lookup("only_here");
    RValue* fresh = o->LookupSlot(other);
    EXPECT_EQ(fresh, o->FindValueById(other));
    EXPECT_EQ(fresh->kind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(proto->FindValueById(other), nullptr);
    // LookupOwnSlot leaves the prototype chain out, so it cannot hand back proto's record as
    // LookupSlot did above.
    EXPECT_NE(o->LookupOwnSlot(id), proto->FindValueById(id));
}

TEST_F(ObjectsTest, WeakReferenceOutlivesItsTarget)
{
    ZBObjectBase* target = new GCObjectContainer();
    auto* weak = new CWeakRef();
    // The link has two halves: SetTarget points the weak reference at the object, and AddWeakRef
    // enters it in the object's list and raises m_weakRefCount.
    weak->SetTarget(target);
    target->AddWeakRef(weak);
    EXPECT_EQ(target->m_weakRefCount, 1u);
    int32_t refId = Code_Variable_Find("ref");
    // LookupSlot gives the accessor's result, a struct value for the target. It is looked up again
    // after the target dies, because the result depends on m_target at that moment.
    RValue* ref = weak->LookupSlot(refId);
    ASSERT_EQ(ref->kind, static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(ref->pObj, target);

    // PreFree runs before the delete. After both, m_target is null and "ref" reads as undefined
    // instead of leading to freed memory.
    target->PreFree();
    delete target;
    EXPECT_EQ(weak->m_target, nullptr);
    ref = weak->LookupSlot(refId);
    EXPECT_EQ(ref->kind, static_cast<uint32_t>(VALUE_UNDEFINED));

    // Reading "ref" with an index is refused.
    RValue* accessor = weak->FindValueById(refId);
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_EQ(ReportOf([&] { Array_GetElement(&out, accessor, nullptr, 0, false, false); }),
              "trying to index a property which is not an array");

    // Retargeting removes the reference from the old target's list.
    ZBObjectBase* a = new GCObjectContainer();
    ZBObjectBase* b = new GCObjectContainer();
    weak->SetTarget(a);
    a->AddWeakRef(weak);
    weak->SetTarget(b);
    b->AddWeakRef(weak);
    EXPECT_EQ(a->m_weakRefCount, 0u);
    EXPECT_EQ(b->m_weakRefCount, 1u);
    delete weak;  // leaves b's list
    EXPECT_EQ(b->m_weakRefCount, 0u);
}

TEST_F(ObjectsTest, ReuseListsRecyclePlainObjects)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    o->AddString("s", "gone", PROP_DEFAULT);
    // Recycling puts the object at the head of the list for its kind and drops its member map, so
    // "gone" cannot turn up in the next user of the memory.
    ZBObjectBase_Recycle(o);
    EXPECT_EQ(g_ObjectReuseLists[OBJECT_KIND_STRUCT], o);
    EXPECT_EQ(o->m_slotMap, nullptr);
    // The hint and default kind differ from the first call (8 for 4, undefined for unset), so the
    // checks show that a reused object is set up anew.
    ZBObjectBase* again = ZBObjectBase_Alloc(8, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EXPECT_EQ(again, o);
    EXPECT_EQ(again->m_slotHint, 8u);
    EXPECT_EQ(again->m_defaultKind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_GE(again->m_tableSlot, 0);
    EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(g_ObjectReuseLists[OBJECT_KIND_STRUCT], nullptr);
    ZBObjectBase* extra = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROPERTY, false);
    // Goes on the list of another kind, so that DeleteReuseLists has an object to delete. The
    // pointer extra must not be used after that.
    ZBObjectBase_Recycle(extra);
    ZBObjectBase_DeleteReuseLists();
    EXPECT_EQ(g_ObjectReuseLists[OBJECT_KIND_PROPERTY], nullptr);
}

TEST_F(ObjectsTest, ContainerStackAndRoots)
{
    EXPECT_EQ(GC_CurrentContainer(), nullptr);
    ZBObjectBase* a = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* b = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GC_PushContainer(a);
    {
        // The scope pushes b and pops it at the closing brace, which uncovers a again.
        GCContainerScope scope(b);
        EXPECT_EQ(GC_CurrentContainer(), b);
    }
    EXPECT_EQ(GC_CurrentContainer(), a);
    GC_PopContainers(5);  // never below empty
    EXPECT_EQ(GC_CurrentContainer(), nullptr);

    auto* root = new GCObjectContainer();
    // Set before GC_AddRoot, which puts the object into whichever container this global names.
    g_pGCRootContainer = root;
    GC_AddRoot(a);
    EXPECT_TRUE(root->Contains(a));
    GC_RemoveRoot(a);
    EXPECT_FALSE(root->Contains(a));
    g_pGCRootContainer = nullptr;
}

TEST_F(ObjectsTest, MarkingFollowsMembersAndPrototype)
{
    // An object counts as marked when its m_markStamp equals this number, so raising it makes
    // marks from earlier collections stale without clearing them.
    g_GCCollectionStamp++;
    ZBObjectBase* proto = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* child = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* o = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    o->m_prototype = proto;
    o->AddObject("child", child, PROP_DEFAULT);
    // One bit for each table slot, rounded up to whole 32-bit words: a capacity of 100 gives 131 /
    // 32 = 4 words. It is sized after the last object is made, so that each new slot has its bit.
    std::vector<uint32_t> bitmap((g_GCObjectTable.capacity + 31) / 32);
    int32_t bits = g_GCObjectTable.capacity;
    o->Mark(bitmap.data(), bits);
    GC_DrainScanList(bitmap.data(), bits);  // marking queues what o references
    for (ZBObjectBase* x : {o, proto, child}) {
        EXPECT_EQ(x->m_markStamp, g_GCCollectionStamp);
        // The slot's upper bits choose the word and its low five bits the bit: slot 37 is bit 5 of
        // word 1.
        EXPECT_TRUE(bitmap[x->m_tableSlot >> 5] & (1u << (x->m_tableSlot & 31)));
    }
    EXPECT_FALSE(o->MarkThis(bitmap.data(), bits));  // already marked at this stamp
}

TEST_F(ObjectsTest, FreeReleasesMembersAndValueSlotsReturnToThePool)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue s;
    RValue_InitString(&s, "member");
    o->AddRValue("m", &s, PROP_DEFAULT);
    // One reference belongs to s and one to the member. Free drops only the member's, so s stays
    // readable and is released separately.
    EXPECT_EQ(s.pRefString->count.load(), 2);
    o->AddReal("n", 1, PROP_DEFAULT);
    // Counted once both records are out: taking them may have added a pool page
    // (pooled builds) or come from the heap (sanitizer builds), which would move
    // a count taken before.
    int64_t freeWithMembers = ValueSlot_FreeBytes();
    o->Free(false);
    EXPECT_EQ(s.pRefString->count.load(), 1);
    EXPECT_EQ(ValueSlot_FreeBytes(), freeWithMembers + 2 * static_cast<int64_t>(sizeof(RValue)));
    RValue_Release(&s);
    // Keeping the small map: the map stays attached and empty.
    o->AddReal("n", 1, PROP_DEFAULT);
    o->ReleaseValues(true, nullptr);
    ASSERT_NE(o->m_slotMap, nullptr);
    EXPECT_EQ(o->m_slotMap->Count(), 0);
}
