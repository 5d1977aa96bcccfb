/*
 * Stores the members of runtime objects, finds them by id, and gives the garbage collector its
 * marking and freeing steps. A name is first turned into an id; the id then leads to a direct slot
 * or, through a hash index, to a pooled value record, and some lookups go on along the prototype
 * chain. Marking stamps an object once per collection and queues what it refers to. Freeing on the
 * main thread releases values at once, while the collector thread hands them to a batch and relies
 * on PreFree having run earlier on the main thread. Recycled kinds are emptied and parked on a
 * list per kind, from which allocation takes them again; methods, weak references, arrays and
 * containers add their own references to the same steps.
 */
#include "core/ZBObjectBase.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "platform/Bucket.h"
#include "platform/MemoryManager.h"

// Heads of the lists of emptied objects, one per kind, linked through m_next. ZBObjectBase_Recycle
// pushes and ZBObjectBase_Alloc pops.
ZBObjectBase* g_ObjectReuseLists[OBJECT_KIND_COUNT] = {};
uint32_t g_InstanceVariableCount = 2;

// ---------------------------------------------------------------------------
// Member-value records: a main-thread free list threaded through the records;
// when it is empty, a pool of 16-byte elements in 1 MB pages ("BucketMutex").

static RValue* s_freeRecords = nullptr;
// Counts only the records threaded on s_freeRecords; the bucket keeps a free count of its own.
static int64_t s_freeRecordCount = 0;
static CBucket<16, 1 << 20, false> s_recordBucket;
static bool s_recordBucketReady = false;

// Called from the object constructor and from ValueSlot_Alloc, so whichever comes first sets the
// pool up, and it happens once.
static void ValueSlot_InitBucket()
{
    if (s_recordBucketReady) return;
    s_recordBucket.Init();
    s_recordBucketReady = true;
}

// Hands out a record that is unset with zero bits and flags, whether it is new or reused. Null
// comes back only when the pool gives no element.
RValue* ValueSlot_Alloc()
{
    RValue* r = s_freeRecords;
    if (r != nullptr) {
        // The link to the next free record lies in the value's own payload, so it must be read
        // before the bits are cleared below.
        s_freeRecords = static_cast<RValue*>(r->ptr);
        s_freeRecordCount--;
    } else {
        ValueSlot_InitBucket();
        r = static_cast<RValue*>(s_recordBucket.Alloc(false));
        if (r == nullptr) return nullptr;  // the page was refused (reported)
    }
    r->bits = 0;
    r->flags = 0;
    r->kind = VALUE_UNSET;
    return r;
}

// The value must have been released already: its payload is overwritten by the list link, and any
// reference still in it would be lost.
void ValueSlot_Free(RValue* record)
{
    if (record == nullptr) return;
    record->ptr = s_freeRecords;
    record->kind = VALUE_UNDEFINED;
    s_freeRecords = record;
    s_freeRecordCount++;
}

// Splices a whole chain in constant time. The records must already be linked through ptr from head
// to tail, and count must be their number, because neither is checked here.
void ValueSlot_FreeChain(RValue* head, RValue* tail, int64_t count)
{
    if (head == nullptr) return;
    tail->ptr = s_freeRecords;
    s_freeRecords = head;
    s_freeRecordCount += count;
}

// With 3 records on the list and 5 free in the bucket this gives 8 * 16 = 128 bytes. A bucket not
// yet set up counts as 0.
int64_t ValueSlot_FreeBytes()
{
    int64_t bucketFree = s_recordBucketReady ? s_recordBucket.FreeCount() : 0;
    return (s_freeRecordCount + bucketFree) * static_cast<int64_t>(sizeof(RValue));
}

// A few values that live until they are reused: the result of an accessor read
// through LookupSlot stays valid for the caller's next statements.
static RValue* Scratch_Value()
{
    // A returned pointer keeps its value for the next 15 calls; the sixteenth call after it takes
    // the same place again.
    static RValue ring[16];
    static bool ready = false;
    static int32_t next = 0;
    if (!ready) {
        for (RValue& v : ring) RValue_InitUndefined(&v);
        ready = true;
    }
    RValue* v = &ring[next];
    next = (next + 1) & 15;
    // The value left from the previous round is released here, so a string in it lives at most one
    // trip round the ring.
    RValue_Release(v);
    RValue_InitUndefined(v);
    return v;
}

// ---------------------------------------------------------------------------
// The member index

ZBSlotIndex::Entry ZBSlotIndex::s_noEntries[1] = {{nullptr, 0, 0}};

namespace {

// Each thread takes stamps from a range of its own, without a lock.
constexpr uint64_t kStampRange = uint64_t{1} << 32;
// The number of the next unused stamp range.
std::atomic<uint64_t> s_stampRanges{0};
// Both start equal, so a thread's first request takes a range.
thread_local uint64_t t_stamp = 0, t_stampEnd = 0;

}  // namespace

// The first range taken gives stamps from 1 up to 2^32 - 1, and the next starts at 2^32 + 1, so
// two threads never give the same stamp and 0 is not handed out.
uint64_t ZBSlotIndex::NextStamp()
{
    if (t_stamp == t_stampEnd) {
        // Relaxed order is enough: only the uniqueness of the range number matters, and no other
        // data is published with it.
        t_stamp = s_stampRanges.fetch_add(1, std::memory_order_relaxed) * kStampRange + 1;
        t_stampEnd = t_stamp + kStampRange - 1;
    }
    return t_stamp++;
}

// Adds the record or replaces the one under the same id. The record must not be null, because a
// null record is what marks an entry as empty.
void ZBSlotIndex::Set(int32_t id, RValue* record)
{
    // Keeps the table at most five eighths full, so a probe always meets an empty entry and ends.
    // With 8 entries the fifth member fits (40 > 40 is false) and the sixth grows the table. An
    // index still on the shared empty entry always grows here (8 > 5), so that entry is never
    // written.
    if (static_cast<uint32_t>(m_count + 1) * 8 > (Mask() + 1) * 5) Grow();
    const uint32_t mask = Mask();
    const uint32_t home = Home(id);
    uint32_t i = home;
    while (m_entries[i].record != nullptr && m_entries[i].id != id) i = (i + 1) & mask;
    if (m_entries[i].record == nullptr) ++m_count;
    m_entries[i].record = record;
    m_entries[i].id = id;
    // The note is kept at the home position, not with the entry: it says that some id belonging
    // here had to settle further on.
    if (i != home) m_entries[home].asHome |= kHomePassed;
    // Each change of content takes a new stamp, so a result remembered under the old one can be
    // recognised as outdated.
    m_stamp = NextStamp();
}

// The first empty entry ends the search, which is why Remove must close gaps. An empty index has
// one empty entry and mask 0, so it needs no case of its own.
const ZBSlotIndex::Entry* ZBSlotIndex::FindEntry(int32_t id) const
{
    const uint32_t mask = Mask();
    for (uint32_t i = Home(id);; i = (i + 1) & mask) {
        if (m_entries[i].record == nullptr) return nullptr;
        if (m_entries[i].id == id) return &m_entries[i];
    }
}

// Remembers, at the home of id in this index, where the prototype's table holds it. The entry must
// lie in proto's current table, as only its byte offset is kept.
void ZBSlotIndex::SetHint(int32_t id, const ZBSlotIndex& proto, const Entry* entry)
{
    // The empty entry is shared by all empty indexes, so a hint written there would show up in
    // each of them.
    if (m_entries == s_noEntries) return;
    const auto offset = static_cast<uint32_t>(reinterpret_cast<const char*>(entry) -
                                              reinterpret_cast<const char*>(proto.m_entries));
    uint32_t& asHome = m_entries[Home(id)].asHome;
    // Replaces an earlier hint but keeps the note that entries passed this home.
    asHome = offset | (asHome & kHomePassed);
}

// An absent id changes nothing, not even the stamp. The record itself is not freed; only the index
// lets go of it.
void ZBSlotIndex::Remove(int32_t id)
{
    const uint32_t mask = Mask();
    uint32_t i = Home(id);
    for (;; i = (i + 1) & mask) {
        if (m_entries[i].record == nullptr) return;
        if (m_entries[i].id == id) break;
    }
    m_stamp = NextStamp();
    // Backward shift: each later entry of the run whose home is not between
    // the hole and itself moves into the hole (nearer its home: what the
    // entries keep as homes stays). The hole's id goes with its record.
    --m_count;
    for (uint32_t j = i;;) {
        m_entries[i].record = nullptr;
        m_entries[i].id = 0;
        for (;;) {
            j = (j + 1) & mask;
            if (m_entries[j].record == nullptr) return;
            // With mask 7, a hole at 7 and an entry at 1 whose home is 6, the distances are 3 from
            // home and 2 from the hole, so it moves. With home 0 they are 1 and 2, and it stays,
            // since a probe for it would never reach 7.
            const uint32_t home = Home(m_entries[j].id);
            // The entry stays when its home lies cyclically in (i, j].
            if (((j - home) & mask) >= ((j - i) & mask)) break;
        }
        // asHome is left behind on purpose: it describes the position as a home, not the record
        // that happens to lie there.
        m_entries[i].record = m_entries[j].record;
        m_entries[i].id = m_entries[j].id;
        i = j;
    }
}

// Returns to the shared empty entry, which must never be freed. The records are not touched, so
// their owner has to release them before this.
void ZBSlotIndex::Clear()
{
    if (m_entries != s_noEntries) MEM_FREE(m_entries);
    m_entries = s_noEntries;
    m_offsetMask = 0;
    m_homeShift = HomeShiftOf(1);
    m_count = 0;
    m_stamp = NextStamp();
}

// Leaves m_count alone, since the same records only move to new places.
void ZBSlotIndex::Grow()
{
    Entry* old = m_entries;
    const uint32_t oldCapacity = Mask() + 1;
    // Goes from the shared single entry to 8, then 16, 32 and so on; masking works only while the
    // capacity is a power of two.
    const uint32_t capacity = m_entries == s_noEntries ? 8 : oldCapacity * 2;
    m_entries = static_cast<Entry*>(MEM_ALLOC_CLEAR(sizeof(Entry) * capacity));
    m_offsetMask = (capacity - 1) << kEntryShift;
    m_homeShift = HomeShiftOf(capacity);
    for (uint32_t j = 0; j < oldCapacity; ++j) {
        if (old[j].record == nullptr) continue;
        // The homes are others now: what they keep is made anew.
        const uint32_t home = Home(old[j].id);
        // Ids in the old table are unique, so it is enough to look for an empty entry without
        // comparing ids.
        uint32_t i = home;
        while (m_entries[i].record != nullptr) i = (i + 1) & (capacity - 1);
        m_entries[i].record = old[j].record;
        m_entries[i].id = old[j].id;
        if (i != home) m_entries[home].asHome |= kHomePassed;
    }
    if (old != s_noEntries) MEM_FREE(old);
}

// ---------------------------------------------------------------------------
// The member map's view in id order

ZBSlotMap::~ZBSlotMap()
{
    // The index belongs to the object and was only lent to the map, so it is emptied, not deleted.
    m_index->Clear();
    MEM_FREE(m_sorted);
}

// Rebuilds the list from the map on each call. The pointers in it are the live records, so the
// list is out of date once a member is added or removed.
void ZBSlotMap::Sort() const
{
    const int32_t n = m_map.Count();
    if (n > m_sortedCapacity) {
        // The old content is about to be rebuilt, so the block is replaced without copying. It
        // never shrinks.
        MEM_FREE(m_sorted);
        m_sortedCapacity = n < 8 ? 8 : n;
        m_sorted = static_cast<ZBSlotEntry*>(MEM_ALLOC(sizeof(ZBSlotEntry) * static_cast<size_t>(m_sortedCapacity)));
    }
    int32_t count = 0;
    ForEach([&](int32_t id, RValue* record) { m_sorted[count++] = {id, record}; });
    ZBSlotEntry* e = m_sorted;
    if (count <= 32) {
        // Objects hold a handful of members: an insertion sort.
        for (int32_t k = 1; k < count; ++k) {
            const ZBSlotEntry m = e[k];
            int32_t j = k;
            for (; j > 0 && e[j - 1].id > m.id; --j) e[j] = e[j - 1];
            e[j] = m;
        }
    } else {
        std::sort(e, e + count, [](const ZBSlotEntry& a, const ZBSlotEntry& b) { return a.id < b.id; });
    }
    m_sortedCount = count;
}

// ---------------------------------------------------------------------------
// ZBObjectBase

ZBObjectBase::ZBObjectBase(uint32_t slotCount, uint32_t defaultKind)
    : m_slotHint(slotCount),
      m_flags(OBJECT_FLAG_EXTENSIBLE),
      m_directCapacity(slotCount),
      m_creationStamp(g_GCCollectionStamp),
      m_defaultKind(defaultKind)
{
    ValueSlot_InitBucket();
}

// The values and weak references may already be gone through Free or ThreadFree; both calls then
// find null pointers and do nothing. Calls made here run this class's versions, because the
// derived part is already destroyed.
ZBObjectBase::~ZBObjectBase()
{
    ReleaseValues(false, nullptr);
    PreFree();
    GC_UnregisterObject(&g_GCObjectTable, this);
}

// Puts the object in the collector's table. A derived constructor must first set up whatever its
// marking reads.
void ZBObjectBase::Register(int32_t kind)
{
    m_tableSlot = GC_RegisterObject(&g_GCObjectTable, this);
    GC_InitNewObject(this);
    m_kind = kind;
}

// Callers may ask at any time: an existing map is kept, and a new one works on this object's own
// index.
void ZBObjectBase::CreateSlotMap()
{
    if (m_slotMap == nullptr) m_slotMap = new ZBSlotMap(&m_slotIndex);
}

// The caller has already looked for the id and missed. The kind is set before the record enters
// the map.
static RValue* NewRecord(ZBSlotMap* map, int32_t id, uint32_t defaultKind)
{
    RValue* r = ValueSlot_Alloc();
    if (r == nullptr) {
        // No memory for the member (the refusal is reported): the caller
        // gets a value of the default kind to read or write that no member
        // holds, so a write is lost instead of landing nowhere.
        r = Scratch_Value();
        r->kind = defaultKind;
        return r;
    }
    r->kind = defaultKind;
    map->Insert(id, r);
    return r;
}

// Never answers null: a member found nowhere is created on this object. A record found on a
// prototype is returned itself, so a write through it changes the member for all objects sharing
// that prototype.
RValue* ZBObjectBase::LookupSlot(int32_t id)
{
    CreateSlotMap();
    RValue* found = m_slotMap->Find(id);
    // The nearest holder wins, and prototypes without a map are passed over.
    for (ZBObjectBase* p = m_prototype; found == nullptr && p != nullptr; p = p->m_prototype)
        if (p->m_slotMap) found = p->m_slotMap->Find(id);
    if (found == nullptr) return NewRecord(m_slotMap, id, m_defaultKind);

    // A property is read through its getter with this object as self, even when the property was
    // found on a prototype. The result is a scratch value, so writing to it does not reach the
    // member.
    if ((found->kind & KIND_MASK) == VALUE_STRUCT && found->pObj && found->pObj->m_kind == OBJECT_KIND_PROPERTY) {
        RValue* out = Scratch_Value();
        Array_GetElement(out, found, reinterpret_cast<CInstance*>(this), NO_ARRAY_INDEX, false, false);
        return out;
    }
    return found;
}

// Ignores the prototypes and returns a property record as it is, without running its getter.
RValue* ZBObjectBase::LookupOwnSlot(int32_t id)
{
    CreateSlotMap();
    RValue* found = m_slotMap->Find(id);
    return found ? found : NewRecord(m_slotMap, id, m_defaultKind);
}

// True only the first time the object is reached in a collection that covers its generation; the
// caller then goes on to its children.
bool ZBObjectBase::MarkThis(uint32_t* bitmap, int32_t bitmapBits)
{
    // With a limit of 0, an object of generation 1 is skipped unless the forced flag is set, and
    // that flag is good for one pass.
    if ((m_flags & OBJECT_FLAG_FORCED) == 0 && m_generation > g_GCMarkLimit) return false;
    m_flags &= ~OBJECT_FLAG_FORCED;
    // The stamp is what ends the walk on objects that refer to each other in a circle.
    if (m_markStamp == g_GCCollectionStamp) return false;
    m_markStamp = g_GCCollectionStamp;
    g_GCMarkedCount++;
    // Reached again: a dispose hook may run once more when it is next lost.
    if (!g_GCKeepDisposedFlag) m_flags &= ~OBJECT_FLAG_DISPOSED;
    // Slot 37 sets bit 5 of word 1. A slot outside the bitmap still gets its stamp but no bit.
    if (bitmap && m_tableSlot >= 0 && m_tableSlot < bitmapBits)
        bitmap[m_tableSlot >> 5] |= 1u << (m_tableSlot & 31);
    return true;
}

// Children are put on a scan list instead of being marked here by recursion.
void ZBObjectBase::MarkChildren(uint32_t*, int32_t)
{
    if (m_prototype) m_prototype->PushToScanList(false, this);
    if (m_slotMap) m_slotMap->ForEach([&](int32_t, RValue* r) { RValue_PushToScanList(r, this); });
    // m_directCapacity may be non-zero with no array made, so the pointer decides whether there is
    // anything to walk.
    if (m_directSlots)
        for (uint32_t i = 0; i < m_directCapacity; ++i) RValue_PushToScanList(&m_directSlots[i], this);
    // The link runs from the target to its weak references, so they stay reachable as long as the
    // target is.
    for (uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_weakRefs[i]) m_weakRefs[i]->PushToScanList(false, this);
    // A property object holds its target as a plain pointer; game code may
    // keep the property (a weak reference's "ref") past its target's holders.
    if (m_kind == OBJECT_KIND_PROPERTY)
        if (ZBObjectBase* target = Property_MadeTarget(this)) target->PushToScanList(false, this);
}

void ZBObjectBase::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (MarkThis(bitmap, bitmapBits)) MarkChildren(bitmap, bitmapBits);
}

// A recycled kind is only emptied here; ZBObjectBase_Recycle then parks it. Any other object is
// gone when this returns.
void ZBObjectBase::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseValues(keepSmallMap, nullptr);
    if (!ObjectKind_IsRecycled(m_kind)) delete this;
}

// Does not call PreFree itself, since that writes to other objects. With the values in the batch,
// the destructor's own release finds none left.
void ZBObjectBase::ThreadFree(bool keepSmallMap, GCFreeBatch* batch)
{
    ReleaseValues(keepSmallMap, batch);
    if (!ObjectKind_IsRecycled(m_kind)) delete this;
}

// Clears the target of each weak reference, so that reading "ref" gives undefined afterwards. A
// second call is harmless because the count is then 0.
void ZBObjectBase::PreFree()
{
    for (uint32_t i = 0; i < m_weakRefCount; ++i)
        if (m_weakRefs[i]) m_weakRefs[i]->m_target = nullptr;
    MEM_FREE(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
}

// Searches without entering the name, so asking costs no id when no script uses it. Only the
// object's own member counts, and only if it holds a struct.
RValue* ZBObjectBase::GetDisposeMember()
{
    int32_t id = Code_Variable_Find("@@Dispose@@");
    if (id < 0) return nullptr;
    RValue* r = OwnSlot(id);
    return (r && (r->kind & KIND_MASK) == VALUE_STRUCT) ? r : nullptr;
}

// Empties the direct slots, the map and the prototype link, and may be called again on an emptied
// object. Weak references are left to PreFree.
void ZBObjectBase::ReleaseValues(bool keepSmallMap, GCFreeBatch* batch)
{
    // On the collector thread (batch set) strings and owned pointers go back to
    // the main thread, and so do the member records.
    if (m_directSlots) {
        for (uint32_t i = 0; i < m_directCapacity; ++i) {
            // The slots are part of one block, so only their values go to the batch; the block is
            // freed here on either thread.
            if (batch) batch->TakeValue(&m_directSlots[i]);
            else RValue_Free(&m_directSlots[i]);
            RValue_InitUndefined(&m_directSlots[i]);
        }
        MEM_FREE(m_directSlots);
        m_directSlots = nullptr;
        m_slotHint = 0;
        m_directCapacity = 0;
    }
    if (m_slotMap) {
        if (batch) {
            m_slotMap->ForEach([batch](int32_t, RValue* r) {
                batch->TakeValue(r);
                // The free list of records belongs to the main thread, so the record goes into the
                // batch along with its value.
                batch->AddRecord(r);
            });
        } else {
            m_slotMap->ForEach([](int32_t, RValue* r) {
                // The value must be freed first, because ValueSlot_Free overwrites its payload
                // with the list link.
                RValue_Free(r);
                RValue_InitUndefined(r);
                ValueSlot_Free(r);
            });
        }
        // The records are already handed back, so the index must drop its pointers even when the
        // map is kept.
        m_slotMap->Clear();
        // The interpreter keeps a small map for the next frame's locals.
        if (!keepSmallMap || m_slotMap->Capacity() > 8) {
            delete m_slotMap;
            m_slotMap = nullptr;
        }
    }
    m_prototype = nullptr;
}

// With 4 direct slots, id 2 is the third of them, while id 100002 goes to the map. Prototypes are
// not consulted, and a missing member is created with the default kind.
RValue* ZBObjectBase::SlotById(int32_t id)
{
    if (m_directSlots && id >= 0 && static_cast<uint32_t>(id) < m_directCapacity) return &m_directSlots[id];
    CreateSlotMap();
    RValue* r = m_slotMap->Find(id);
    if (r == nullptr) {
        r = NewRecord(m_slotMap, id, m_defaultKind);
        r->bits = 0;
    }
    return r;
}

// An unknown name is entered in the name table, so this always leads to a slot.
RValue* ZBObjectBase::FindOrAllocValue(const char* name)
{
    return SlotById(Code_Variable_Lookup(name));
}

// Null means that the name has no id at all. A name known from elsewhere gets a new record on this
// object, so use FindOwnValue to test for a member without creating one.
RValue* ZBObjectBase::FindValue(const char* name)
{
    int32_t id = Code_Variable_Find(name);
    return id < 0 ? nullptr : SlotById(id);
}

// Creates neither a name nor a record, and treats an unset record as missing.
RValue* ZBObjectBase::FindOwnValue(const char* name) const
{
    const int32_t id = Code_Variable_Find(name);
    RValue* r = id < 0 ? nullptr : OwnSlot(id);
    return r && (r->kind & KIND_MASK) != VALUE_UNSET ? r : nullptr;
}

// Looks only in the map, not in the direct slots or prototypes, and may return a record that is
// still unset.
RValue* ZBObjectBase::FindValueById(int32_t id)
{
    return m_slotMap ? m_slotMap->Find(id) : nullptr;
}

// A record that was created but never given a value does not count as present.
bool ZBObjectBase::HasValue(const char* name)
{
    if (m_slotMap == nullptr) return false;
    int32_t id = Code_Variable_Find(name);
    if (id < 0) return false;
    RValue* r = m_slotMap->Find(id);
    return r != nullptr && (r->kind & KIND_MASK) != VALUE_UNSET;
}

// The common part of the Add operations: the slot, emptied.
static RValue* AddSlot(ZBObjectBase* o, const char* name)
{
    // An object closed to extension refuses changes to existing members too, and the Add calls
    // then return without a word.
    if (!o->IsExtensible()) return nullptr;
    RValue* slot = o->SlotById(Code_Variable_Lookup(name));
    // Releases the old value but leaves the record half described; the caller must set payload,
    // kind and flags.
    RValue_Free(slot);
    return slot;
}

void ZBObjectBase::AddString(const char* name, const char* text, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    RValue_InitString(s, text);
    // Set last, so that attrs is what remains of the flags after the value is initialised.
    s->flags = attrs;
}

// The source must not be the member being replaced, because AddSlot frees that value before it is
// read.
void ZBObjectBase::AddRValue(const char* name, const RValue* value, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    GCContainerScope scope(this);
    s->kind = value->kind;
    RValue_CopyPayload(&s->bits, value);
    // A value with no reference to take is copied bit for bit.
    if (!RValue_NeedsRelease(value)) s->bits = value->bits;
    s->flags = attrs;
}

// Stored as a real, which holds every 32-bit integer exactly. AddInt64 keeps the integer kind.
void ZBObjectBase::AddInt(const char* name, int32_t value, uint32_t attrs)
{
    AddReal(name, static_cast<double>(value), attrs);
}

void ZBObjectBase::AddReal(const char* name, double value, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    RValue_InitReal(s, value);
    s->flags = attrs;
}

void ZBObjectBase::AddObject(const char* name, ZBObjectBase* object, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    s->pObj = object;
    s->kind = VALUE_STRUCT;
    s->flags = attrs;
    // Tells the collector that this object now refers to the other one; without it, a collection
    // of only some generations could miss the link.
    GC_WriteBarrier(this, object);
}

void ZBObjectBase::AddPtr(const char* name, void* pointer, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    RValue_InitPtr(s, pointer);
    s->flags = attrs;
}

void ZBObjectBase::AddInt64(const char* name, int64_t value, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    RValue_InitInt64(s, value);
    s->flags = attrs;
}

void ZBObjectBase::AddBool(const char* name, int32_t value, uint32_t attrs)
{
    RValue* s = AddSlot(this, name);
    if (!s) return;
    RValue_InitBool(s, value);
    s->flags = attrs;
}

void ZBObjectBase::AddWeakRef(CWeakRef* weakRef)
{
    // The list's room is the power of two above its count, grown when the
    // count reaches one (a removal never shrinks it): many references to one
    // object are added in linear time, with no room field kept per object.
    const uint32_t n = m_weakRefCount;
    // The list grows at counts 0, 1, 2, 4 and 8, to room for 1, 2, 4, 8 and 16. At 3, 3 & 2 is 2,
    // so the fourth reference uses the room already there.
    if (n == 0 || (n & (n - 1)) == 0)
        m_weakRefs = static_cast<CWeakRef**>(MEM_REALLOC(m_weakRefs, sizeof(CWeakRef*) * (n == 0 ? 1 : 2 * size_t(n))));
    m_weakRefs[m_weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

void ZBObjectBase::RemoveWeakRef(CWeakRef* weakRef)
{
    for (uint32_t i = 0; i < m_weakRefCount; ++i) {
        if (m_weakRefs[i] == weakRef) {
            // The last reference fills the gap, so the list keeps no order.
            m_weakRefs[i] = m_weakRefs[--m_weakRefCount];
            return;
        }
    }
}

// Every class's prototype cell, with the name table it was filled under.
static std::vector<std::pair<ZBObjectBase**, uint32_t>>& PrototypeCells()
{
    // Never deleted, so the list can still be used while static objects are being destroyed.
    static auto* cells = new std::vector<std::pair<ZBObjectBase**, uint32_t>>();
    return *cells;
}

// Only the cells are emptied. Their entries stay on the list, and InitWithPrototype finds them
// again and renews their generation.
void ZBObject_ForgetPrototypeCells()
{
    for (auto& cell : PrototypeCells()) *cell.first = nullptr;
}

// The first object of a class builds the prototype with its accessors and stores it in the cell;
// later ones only link to it.
void ZBObjectBase::InitWithPrototype(ZBObjectBase** prototypeCell, const char* className,
                                     const char* prototypeClassName, const ZBPropertyInit* properties, int32_t count)
{
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    m_getProperty = JS_GetOwnProperty;
    m_deleteProperty = JS_DefaultDeleteProperty;
    m_defineProperty = JS_DefaultDefineProperty;
    m_className = className;
    // Without a cell the object keeps the prototype link it already has.
    if (prototypeCell == nullptr) return;
    auto& madeUnder = PrototypeCells();
    auto cell = madeUnder.begin();
    while (cell != madeUnder.end() && cell->first != prototypeCell) ++cell;
    // A prototype keeps its members by id, and a new name table may give those ids to other names,
    // so one made under an older generation is dropped and built again below.
    if (cell != madeUnder.end()) ZBObject_ForgetStalePrototype(prototypeCell, cell->second);
    if (*prototypeCell == nullptr) {
        if (cell == madeUnder.end()) cell = madeUnder.insert(cell, {prototypeCell, 0});
        cell->second = Code_Variable_TableGeneration();
        ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
        proto->m_prototype = Struct_GetObjectPrototype();
        proto->m_className = prototypeClassName;
        proto->m_getProperty = JS_GetOwnProperty;
        for (int32_t i = 0; i < count; ++i) {
            // The accessor has no target of its own because it is shared by all objects of the
            // class.
            ZBObjectBase* accessor = Property_Create(nullptr, properties[i].getter, properties[i].setter);
            RValue* slot = proto->SlotById(Code_Variable_Lookup(properties[i].name));
            RValue_Free(slot);
            slot->pObj = accessor;
            slot->kind = VALUE_STRUCT;
            slot->flags = 0;
            GC_WriteBarrier(proto, accessor);
        }
        // The static cell is not something the collector looks through, so the root is what keeps
        // the prototype alive when no object uses it.
        GC_AddRoot(proto);
        *prototypeCell = proto;
    }
    m_prototype = *prototypeCell;
    GC_WriteBarrier(this, m_prototype);
}

// Objects made earlier still point to the old prototype. Removing the root lets the collector take
// it once they are gone.
void ZBObject_ForgetStalePrototype(ZBObjectBase** cell, uint32_t madeUnder)
{
    if (*cell == nullptr || madeUnder == Code_Variable_TableGeneration()) return;
    GC_RemoveRoot(*cell);
    *cell = nullptr;
}

// ---------------------------------------------------------------------------
// Allocation and reuse

ZBObjectBase* ZBObjectBase_Alloc(uint32_t slotCount, uint32_t defaultKind, int32_t kind, bool wantDirectSlots)
{
    ZBObjectBase* o = nullptr;
    // The range is tested before the kind is used as a list index; a kind outside it is always
    // made new.
    if (kind >= 0 && kind < OBJECT_KIND_COUNT && g_ObjectReuseLists[kind] != nullptr) {
        o = g_ObjectReuseLists[kind];
        g_ObjectReuseLists[kind] = o->m_next;
        if (o->m_directCapacity < slotCount) {
            if (wantDirectSlots && o->m_directSlots) {
                o->m_directSlots = static_cast<RValue*>(MEM_REALLOC(o->m_directSlots, sizeof(RValue) * slotCount));
                // Reallocation leaves the added slots with undefined content, so they are given a
                // kind before anything reads or frees them.
                for (uint32_t i = o->m_directCapacity; i < slotCount; ++i) RValue_InitUnset(&o->m_directSlots[i]);
            }
            o->m_directCapacity = slotCount;
        }
        o->m_slotHint = slotCount;
        o->m_defaultKind = defaultKind;
        o->m_kind = kind;
        o->m_next = o->m_previous = nullptr;
        o->m_prototype = nullptr;
        if (o->m_directSlots && defaultKind != VALUE_UNDEFINED)
            for (uint32_t i = 0; i < o->m_directCapacity; ++i) o->m_directSlots[i].kind = defaultKind;
    } else {
        o = new ZBObjectBase(slotCount, defaultKind);
        o->m_kind = kind;
    }
    if (wantDirectSlots && o->m_directSlots == nullptr && slotCount > 0) {
        o->m_directSlots = static_cast<RValue*>(MEM_ALLOC_CLEAR(sizeof(RValue) * slotCount));
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (defaultKind == VALUE_UNDEFINED) RValue_InitUndefined(&o->m_directSlots[i]);
            else o->m_directSlots[i].kind = defaultKind;
        }
        // A reused object may carry a larger capacity from before. If it kept 10 for a new array
        // of 4, SlotById would accept ids past the end.
        o->m_directCapacity = slotCount;
    }
    // Drops whatever flags the object had in its previous use.
    o->m_flags = OBJECT_FLAG_EXTENSIBLE;
    // A slot of 0 or more means the object is already in the table, and a second registration
    // would list it twice.
    if (o->m_tableSlot < 0) o->m_tableSlot = GC_RegisterObject(&g_GCObjectTable, o);
    GC_InitNewObject(o);
    return o;
}

// After this call the pointer must not be used: the object is either deleted or waiting for its
// next use.
void ZBObjectBase_Recycle(ZBObjectBase* object)
{
    int32_t kind = object->m_kind;
    if (!ObjectKind_IsRecycled(kind)) {
        object->Free(false);  // deletes it
        return;
    }
    // The base version is named outright so that no override runs; for a recycled kind it empties
    // the object without deleting it.
    object->ZBObjectBase::Free(false);
    object->m_className = nullptr;
    object->m_getProperty = nullptr;
    object->m_deleteProperty = nullptr;
    object->m_defineProperty = nullptr;
    // A parked object must be out of the collector's table; ZBObjectBase_Alloc registers it again.
    GC_UnregisterObject(&g_GCObjectTable, object);
    object->m_previous = nullptr;
    object->m_next = g_ObjectReuseLists[kind];
    if (object->m_next) object->m_next->m_previous = object;
    g_ObjectReuseLists[kind] = object;
}

void ZBObjectBase_DeleteReuseLists()
{
    for (ZBObjectBase*& head : g_ObjectReuseLists) {
        while (head) {
            // The link is read before the object holding it is deleted. As head refers to the list
            // itself, each list ends up null.
            ZBObjectBase* next = head->m_next;
            delete head;
            head = next;
        }
    }
}

// ---------------------------------------------------------------------------
// CScriptRef

CScriptRef::CScriptRef(uint32_t slotCount, uint32_t defaultKind) : ZBObjectBase(slotCount, defaultKind)
{
    // Both values are set before Register, because marking reads them once the object is in the
    // collector's table.
    RValue_InitUnset(&m_kept);
    RValue_InitUnset(&m_boundSelf);
    m_prototype = g_pMethodPrototype;
    Register(OBJECT_KIND_METHOD);
}

// After ThreadFree both values have already gone to the batch, so this release matters for the
// main-thread path.
CScriptRef::~CScriptRef()
{
    RValue_Free(&m_kept);
    RValue_Free(&m_boundSelf);
}

void CScriptRef::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

// The two extra values go to the batch first; otherwise the destructor would release them on the
// collector thread.
void CScriptRef::ThreadFree(bool keepSmallMap, GCFreeBatch* batch)
{
    batch->TakeValue(&m_kept);
    batch->TakeValue(&m_boundSelf);
    ReleaseValues(keepSmallMap, batch);
    delete this;
}

// Adds the references a method holds outside its members, then leaves members and prototype to the
// base.
void CScriptRef::MarkChildren(uint32_t* bitmap, int32_t bitmapBits)
{
    RValue_PushToScanList(&m_kept, this);
    RValue_PushToScanList(&m_boundSelf, this);
    if (m_staticStruct) m_staticStruct->PushToScanList(false, this);
    ZBObjectBase::MarkChildren(bitmap, bitmapBits);
}

// ---------------------------------------------------------------------------
// CWeakRef

// Getter of the "ref" member: the target as a struct, or undefined when gone.
static RValue* WeakRef_GetRef(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    // Only a 64-bit integer other than NO_ARRAY_INDEX counts as an index here.
    if (argc >= 1 && args && args[0] && (args[0]->kind & KIND_MASK) == VALUE_INT64 &&
        args[0]->v64 != static_cast<int64_t>(NO_ARRAY_INDEX)) {
        Error_Report("trying to index a property which is not an array");
    }
    RValue_Release(result);
    auto* weak = reinterpret_cast<CWeakRef*>(self);
    // The kind is checked before m_target is read, since self arrives as a plain instance pointer.
    if (weak && weak->m_kind == OBJECT_KIND_WEAKREF && weak->m_target) {
        result->pObj = weak->m_target;
        result->flags = 0;
        result->kind = VALUE_STRUCT;
    } else {
        RValue_InitUndefined(result);
    }
    return result;
}

// Each weak reference gets its own "ref" accessor with itself as target, and no setter is given
// for it.
CWeakRef::CWeakRef() : ZBObjectBase(0, VALUE_UNSET)
{
    Register(OBJECT_KIND_WEAKREF);
    m_className = "WeakRef";
    m_getProperty = JS_GetOwnProperty;
    m_deleteProperty = JS_DefaultDeleteProperty;
    m_defineProperty = JS_DefaultDefineProperty;
    ZBObjectBase* accessor = Property_Create(this, WeakRef_GetRef, nullptr);
    AddObject("ref", accessor, 0);
}

// The "ref" property object may outlive the weak reference in game code.
CWeakRef::~CWeakRef()
{
    // Repeats the work of PreFree for a reference deleted without it; after PreFree the target is
    // null and this step is skipped.
    if (m_target) m_target->RemoveWeakRef(this);
    m_target = nullptr;
    Property_ForgetTarget(this);
}

// Leaves the target's list while the target still exists, so the target never holds a pointer to a
// freed reference. The property forgets this object for the same reason.
void CWeakRef::PreFree()
{
    if (m_target) m_target->RemoveWeakRef(this);
    m_target = nullptr;
    Property_ForgetTarget(this);
    ZBObjectBase::PreFree();
}

void CWeakRef::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

void CWeakRef::ThreadFree(bool keepSmallMap, GCFreeBatch* batch)
{
    // PreFree has left the target's list on the main thread.
    ReleaseValues(keepSmallMap, batch);
    delete this;
}

// Leaves the old target's list but does not join the new one. AddWeakRef must be called on the
// target as well, or its PreFree will not clear m_target.
void CWeakRef::SetTarget(ZBObjectBase* target)
{
    if (m_target != target && m_target) m_target->RemoveWeakRef(this);
    m_target = target;
}

// ---------------------------------------------------------------------------
// GCArrayThing

GCArrayThing::GCArrayThing() : ZBObjectBase(0, VALUE_UNSET)
{
    // Zeroed memory gives a length of 0 and null items, so marking and the destructor work on an
    // array that was never filled.
    m_array = static_cast<RefArray*>(MEM_ALLOC_CLEAR(sizeof(RefArray)));
    m_array->thing = this;
    Register(OBJECT_KIND_ARRAY);
}

// The object owns the array: the elements go first, then their block, then the header.
GCArrayThing::~GCArrayThing()
{
    if (m_array) {
        for (int32_t i = 0; i < m_array->length; ++i) {
            RValue_Free(&m_array->items[i]);
            RValue_InitUndefined(&m_array->items[i]);
        }
        MEM_FREE(m_array->items);
        MEM_FREE(m_array);
        m_array = nullptr;
    }
}

// The elements are outside the member map, so they are queued here, and only when MarkThis lets
// the object through.
void GCArrayThing::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    if (m_array == nullptr) return;
    for (int32_t i = 0; i < m_array->length; ++i) RValue_PushToScanList(&m_array->items[i], this);
}

// The weak references are cleared by the base destructor, which calls PreFree.
void GCArrayThing::Free(bool keepSmallMap)
{
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

void GCArrayThing::ThreadFree(bool keepSmallMap, GCFreeBatch* batch)
{
    // The elements' strings go back to the main thread; the destructor then
    // only frees blocks.
    if (m_array)
        for (int32_t i = 0; i < m_array->length; ++i) batch->TakeValue(&m_array->items[i]);
    ReleaseValues(keepSmallMap, batch);
    delete this;
}

// ---------------------------------------------------------------------------
// GCObjectContainer

GCObjectContainer::GCObjectContainer() : ZBObjectBase(g_InstanceVariableCount, VALUE_UNSET)
{
    Register(OBJECT_KIND_CONTAINER);
}

void GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    // Capacity and ElementAt are used only once the set has storage; within it, a hash of 0 marks
    // an empty position.
    if (!m_set.HasStorage()) return;
    for (int32_t i = 0; i < m_set.Capacity(); ++i) {
        const auto& e = m_set.ElementAt(i);
        if (e.hash != 0 && e.value) e.value->PushToScanList(false, this);
    }
}

// The objects in the set are not released here: the container only refers to them, and the
// collector decides their fate.
void GCObjectContainer::Free(bool keepSmallMap)
{
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

// The set holds object pointers only, so it has no strings to hand to the batch.
void GCObjectContainer::ThreadFree(bool keepSmallMap, GCFreeBatch* batch)
{
    ReleaseValues(keepSmallMap, batch);
    delete this;
}
