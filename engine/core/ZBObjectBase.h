// The common script-visible object: member slots keyed by variable id, the
// prototype link, weak references, and the small object classes of the value
// layer (method values, weak references, array owners, object sets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/FunctionTypes.h"
#include "core/RValue.h"
#include "platform/CHashMap.h"

enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_PROTOTYPE = 29,
    OBJECT_KIND_COUNT = 30,
};

enum : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 0x01,
    OBJECT_FLAG_DISPOSED = 0x02,
    OBJECT_FLAG_CONSTRUCTOR = 0x04,
    OBJECT_FLAG_QUEUED = 0x10,
    OBJECT_FLAG_REMEMBERED = 0x20,
    OBJECT_FLAG_FORCED = 0x40,  // marked regardless of the marking limit (collector)
};

// Member attributes kept in a member slot's flags word.
enum : uint32_t {
    PROP_ENUMERABLE = 1,
    PROP_CONFIGURABLE = 2,
    PROP_WRITABLE = 4,
    PROP_DEFAULT = 7,
};

class ZBObjectBase;
class CInstance;
class CWeakRef;
struct GCFreeBatch;

using TGetPropertyHook = void (*)(ZBObjectBase* object, RValue* out, const char* name);
using TDeletePropertyHook = void (*)(ZBObjectBase* object, RValue* out, const char* name, bool strict);
using TDefinePropertyHook = bool (*)(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag);

// The index of a member map: variable id -> member record. Open addressing,
// the home entry the top bits of the id times the golden ratio (named ids are
// dense positions of the name list: this spreads a run of them evenly, so a
// miss ends soon too), linear probing, deletion by backward shift, at most 5/8
// full. An entry is empty when its record is null, and then its id is 0 (no
// named id): an entry whose id is a named id holds it. An entry keeps its id
// beside its record, so a probe reads one place and a lookup needs few
// registers (it runs inside the variable read). Each entry also tells, as a
// home, whether an id was entered past it: a named id its home entry does
// not hold is not entered unless one was, so the read of a member the
// object's prototype holds (a method, a constructor's static member) goes
// from the object's home entry straight to the prototype's. For a member the
// prototype holds past its home entry there, the object's home entry keeps a
// hint of where (SetHint).
class ZBSlotIndex {
public:
    ZBSlotIndex() = default;
    ~ZBSlotIndex() { Clear(); }
    ZBSlotIndex(const ZBSlotIndex&) = delete;
    ZBSlotIndex& operator=(const ZBSlotIndex&) = delete;

    struct Entry {
        RValue* record;
        int32_t id;
        // Of the entry as a home, whatever it holds: kHomePassed, or'ed with
        // a hint (SetHint). Counts, Find and the map never see it.
        uint32_t asHome;
    };
    // An id whose home the entry is was entered past it. Set when one is and
    // kept until the index grows (a removal leaves it): it may be stale, but
    // it is never missing.
    static constexpr uint32_t kHomePassed = 1;

    // The home entry is tried first in line (it holds the id or ends the run
    // nearly always), the rest of the run out of line.
    RValue* Find(int32_t id) const
    {
        const Entry* e = HomeEntry(id);
        if (e->id == id || e->record == nullptr) [[likely]]
            return e->record;
        return FindAfter(e, id);
    }
    // The entry a lookup of id tries first.
    const Entry* HomeEntry(int32_t id) const
    {
        return reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(m_entries) +
                                              HomeOffset(static_cast<uint32_t>(id)));
    }
    // False when an id that home, its home entry, does not hold is not
    // entered at all.
    static bool MayLieFurther(const Entry* home) { return MayLieFurther(home->asHome); }
    static bool MayLieFurther(uint32_t asHome) { return (asHome & kHomePassed) != 0; }
    // An entry's id, and above it its word as a home, read as one.
    static uint64_t IdAndHome(const Entry* e)
    {
        static_assert(offsetof(Entry, asHome) == offsetof(Entry, id) + sizeof(int32_t));
        uint64_t word;
        memcpy(&word, &e->id, sizeof word);
        return word;
    }
    // The entry that holds id, or null.
    const Entry* FindEntry(int32_t id) const;
    // Leaves in the home entry of id a hint that proto, the index of the
    // object's prototype, holds id in entry (an index without storage takes
    // none). A hint is only a guess: the entry it names holds the
    // prototype's record of id when its id is id, whatever the prototype (or
    // its index) went through since. A reader takes it for an id the object
    // does not hold.
    void SetHint(int32_t id, const ZBSlotIndex& proto, const Entry* entry);
    // The entry of this index, the prototype's, that the hint of home (an
    // entry of an index whose prototype this is) names: some entry of this
    // index, whose id the caller compares.
    const Entry* AtHint(const Entry* home) const
    {
        return reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(m_entries) +
                                              (home->asHome & m_offsetMask));
    }
    // Enters the id (or points it at another record).
    void Set(int32_t id, RValue* record);
    void Remove(int32_t id);
    void Clear();
    int32_t Count() const { return m_count; }
    // Taken anew whenever an id is entered, pointed elsewhere or removed,
    // and never the same for two indexes: a reader that kept the records it
    // met knows them to be the object's while the stamp stays. It lies in
    // the object, beside what a member read touches.
    uint64_t Stamp() const { return m_stamp; }

private:
    static constexpr uint32_t kGolden = 0x9E3779B9u;

    static uint64_t NextStamp();
    static constexpr uint32_t kEntryShift = 4;  // log2(sizeof(Entry))
    static_assert(sizeof(Entry) == 1u << kEntryShift);
    uint32_t Mask() const { return m_offsetMask >> kEntryShift; }
    // The home entry's offset in bytes: the top log2(capacity) bits of the
    // 32-bit product id * kGolden, moved to where an entry's number stands in
    // its offset by one shift and a constant mask (one field to load, not a
    // factor and a mask).
    uint32_t HomeOffset(uint32_t id) const
    {
        return (id * kGolden >> m_homeShift) & ~((1u << kEntryShift) - 1);
    }
    // 32 - kEntryShift - log2(capacity).
    static constexpr uint32_t HomeShiftOf(uint32_t capacity)
    {
        uint32_t shift = 32 - kEntryShift;
        for (; capacity > 1; capacity >>= 1) --shift;
        return shift;
    }
    uint32_t Home(int32_t id) const { return HomeOffset(static_cast<uint32_t>(id)) >> kEntryShift; }
    RValue* FindAfter(const Entry* e, int32_t id) const
    {
        const Entry* last = m_entries + Mask();
        for (;;) {
            e = e == last ? m_entries : e + 1;
            if (e->record == nullptr || e->id == id) return e->record;
        }
    }
    void Grow();

    // Without storage the index is one empty entry.
    // (never written: the first Set grows the index).
    Entry* m_entries = s_noEntries;
    uint32_t m_offsetMask = 0;  // (capacity - 1) * sizeof(Entry)
    uint32_t m_homeShift = HomeShiftOf(1);
    int32_t m_count = 0;
    uint64_t m_stamp = NextStamp();
    static Entry s_noEntries[1];
};

// An entry of a member map's view in id order.
struct ZBSlotEntry {
    int32_t id;
    RValue* record;
};

// The member map: variable id -> member record. The engine's integer-keyed map
// (Hash_Int, Robin-Hood probing, first capacity 8) keeps the order in which
// members are reported and iterated; lookups go through the index beside it,
// which the owning object holds (a read then reaches it without the map).
class ZBSlotMap {
public:
    explicit ZBSlotMap(ZBSlotIndex* index) : m_map(8), m_index(index) {}
    ~ZBSlotMap();
    ZBSlotMap(const ZBSlotMap&) = delete;
    ZBSlotMap& operator=(const ZBSlotMap&) = delete;
    RValue* Find(int32_t id) const { return m_index->Find(id); }
    void Insert(int32_t id, RValue* record)
    {
        m_map.Insert(id, record);
        m_index->Set(id, record);
        m_sortedCount = -1;
    }
    void Remove(int32_t id)
    {
        m_map.Delete(id);
        m_index->Remove(id);
        m_sortedCount = -1;
    }
    // The entries in ascending id, records with unset values among them. The
    // view is kept until the map next changes, so a reader that visits an
    // object's members in id order again and again sorts them once; it is
    // valid until then.
    const ZBSlotEntry* Sorted(int32_t* count) const
    {
        if (m_sortedCount < 0) Sort();
        *count = m_sortedCount;
        return m_sorted;
    }
    // True while the view last given out is still the map's.
    bool SortedCurrent() const { return m_sortedCount >= 0; }
    int32_t Count() const { return m_map.Count(); }
    int32_t Capacity() const { return m_map.Capacity(); }
    // Visits the entries in map order.
    template <typename F>
    void ForEach(F&& f) const
    {
        if (!m_map.HasStorage()) return;
        for (int32_t i = 0; i < m_map.Capacity(); ++i) {
            const auto& e = m_map.ElementAt(i);
            if (e.hash != 0) f(e.key, e.value);
        }
    }
    // The entry in storage slot i (0 .. Capacity() - 1); false for an empty slot.
    bool EntryAt(int32_t i, int32_t* id, RValue** value) const
    {
        if (!m_map.HasStorage() || i < 0 || i >= m_map.Capacity()) return false;
        const auto& e = m_map.ElementAt(i);
        if (e.hash == 0) return false;
        *id = e.key;
        *value = e.value;
        return true;
    }
    // Empties the map (the records are the caller's to release).
    void Clear()
    {
        m_map.ClearWithCallback();
        m_index->Clear();
        m_sortedCount = -1;
    }

private:
    void Sort() const;

    CHashMap<int32_t, RValue*> m_map;
    ZBSlotIndex* m_index;
    // The view in id order (m_sortedCount -1 while it has to be made again).
    mutable ZBSlotEntry* m_sorted = nullptr;
    mutable int32_t m_sortedCount = -1;
    mutable int32_t m_sortedCapacity = 0;
};

// Member-value records (16 bytes each) with a main-thread free list; null
// when the memory for a new page of them was refused (reported).
RValue* ValueSlot_Alloc();
void ValueSlot_Free(RValue* record);
// Puts a chain of records (linked through ptr, head to tail) on the free list.
void ValueSlot_FreeChain(RValue* head, RValue* tail, int64_t count);
int64_t ValueSlot_FreeBytes();

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* LookupSlot(int32_t id) = 0;
    virtual RValue* LookupOwnSlot(int32_t id) = 0;

    RValue* m_directSlots = nullptr;
};

class ZBObjectBase : public CInstanceBase {
public:
    ZBObjectBase(uint32_t slotCount, uint32_t defaultKind);
    ~ZBObjectBase() override;

    // Virtual operations, in slot order after the destructor.
    RValue* LookupSlot(int32_t id) override;
    RValue* LookupOwnSlot(int32_t id) override;
    // Marking: Mark marks this object (MarkThis) and queues what it references
    // on the collector's work list (MarkChildren); nothing recurses.
    virtual void Mark(uint32_t* bitmap, int32_t bitmapBits);
    virtual bool MarkThis(uint32_t* bitmap, int32_t bitmapBits);
    virtual void MarkChildren(uint32_t* bitmap, int32_t bitmapBits);
    // Free releases the members on the main thread; kinds other than 0, 2 and 4
    // are deleted by it. ThreadFree does the same on the collector thread, giving
    // every value that only the main thread may release to the batch.
    // PreFree runs on the main thread before either: anything that touches
    // main-thread tables (weak references, id maps) belongs there.
    virtual void Free(bool keepSmallMap);
    virtual void ThreadFree(bool keepSmallMap, GCFreeBatch* batch);
    virtual void PreFree();
    virtual RValue* GetDisposeMember();
    // Engine holds, asked in rounds of each object of the collected range
    // that no script value reached: NoteUnreached of all of them first, then
    // HeldByEngine. NoteUnreached: an object that owns engine objects (a
    // struct over a free-standing object) tells their module so and returns
    // true; what hangs only from such objects is not held by the engine in
    // that round. HeldByEngine: true while the engine holds what the object
    // shows (a struct made for an engine object): the collector then keeps
    // it, with what it holds, so that game code reading the engine object
    // again finds the same struct with its members.
    virtual bool NoteUnreached(uint32_t /*round*/) { return false; }
    virtual bool HeldByEngine(uint32_t /*round*/) const { return false; }

    // Appends the object to the collector's work list (see GC.h).
    void PushToScanList(bool forced, ZBObjectBase* source);
    // Frees an object on the main thread: plain objects (kinds 0, 2, 4) go to
    // their kind's reuse list, others are deleted.
    static void RunDispose(ZBObjectBase* object, bool keepSmallMap);
    // Frees a swept object on the collector thread into the batch.
    static void ThreadRelease(ZBObjectBase* object, GCFreeBatch* batch);

    void CreateSlotMap();
    RValue* SlotById(int32_t id);
    RValue* FindOrAllocValue(const char* name);
    // The slot of that name, made when the name is known (a read that must
    // leave the object as it was takes FindOwnValue).
    RValue* FindValue(const char* name);
    RValue* FindValueById(int32_t id);
    // The object's own slot for id (a direct slot or its member map's), or
    // null: looked up without making one.
    RValue* OwnSlot(int32_t id) const
    {
        if (m_directSlots && id >= 0 && static_cast<uint32_t>(id) < m_directCapacity) return &m_directSlots[id];
        return m_slotMap ? m_slotMap->Find(id) : nullptr;
    }
    // The object's own member of that name while it holds a value, or null:
    // looked up without making one (no member appears in the name lists).
    RValue* FindOwnValue(const char* name) const;
    bool HasValue(const char* name);
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    bool IsMethod() const { return m_kind == OBJECT_KIND_METHOD; }

    void AddString(const char* name, const char* text, uint32_t attrs);
    void AddRValue(const char* name, const RValue* value, uint32_t attrs);
    void AddInt(const char* name, int32_t value, uint32_t attrs);
    void AddReal(const char* name, double value, uint32_t attrs);
    void AddObject(const char* name, ZBObjectBase* object, uint32_t attrs);
    void AddPtr(const char* name, void* pointer, uint32_t attrs);
    void AddInt64(const char* name, int64_t value, uint32_t attrs);
    void AddBool(const char* name, int32_t value, uint32_t attrs);

    void AddWeakRef(CWeakRef* weakRef);
    void RemoveWeakRef(CWeakRef* weakRef);

    // Releases every member (keepSmallMap keeps an empty map attached) and clears
    // the prototype; batch is the collector thread's free batch, else null.
    void ReleaseValues(bool keepSmallMap, GCFreeBatch* batch);

    void InitWithPrototype(ZBObjectBase** prototypeCell, const char* className, const char* prototypeClassName,
                           const struct ZBPropertyInit* properties, int32_t count);

    ZBObjectBase* m_next = nullptr;
    ZBObjectBase* m_previous = nullptr;
    ZBObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;
    TGetPropertyHook m_getProperty = nullptr;
    TDeletePropertyHook m_deleteProperty = nullptr;
    TDefinePropertyHook m_defineProperty = nullptr;
    ZBSlotMap* m_slotMap = nullptr;
    // The index of the slot map's records (empty while there is no map).
    ZBSlotIndex m_slotIndex;
    CWeakRef** m_weakRefs = nullptr;
    uint32_t m_weakRefCount = 0;
    uint32_t m_slotHint = 0;
    uint32_t m_flags = 0;
    uint32_t m_directCapacity = 0;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;
    uint32_t m_creationStamp = 0;
    int32_t m_tableSlot = -1;
    int32_t m_kind = OBJECT_KIND_STRUCT;
    uint32_t m_defaultKind = VALUE_UNSET;

protected:
    // Subclass constructors register with the collector and then set the kind.
    void Register(int32_t kind);
};

// A row of a shared prototype's accessor table.
struct ZBPropertyInit {
    const char* name;
    TCompiledScript getter;
    TCompiledScript setter;
};

// True for an instance (not a struct or another kind of object). Self and other
// may be plain structs running a method, so an instance pointer is looked at
// as the base.
inline bool ZBObject_IsInstance(const ZBObjectBase* o) { return o && o->m_kind == OBJECT_KIND_INSTANCE; }
inline bool ZBObject_IsInstance(const CInstance* i)
{
    return ZBObject_IsInstance(reinterpret_cast<const ZBObjectBase*>(i));
}

// Kinds whose collected objects are kept on a reuse list instead of deleted.
inline bool ObjectKind_IsRecycled(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
}

// A shared prototype keys its members by the ids of the name table it was
// made under. Once that table is gone the prototype is let go (un-rooted: the
// objects made with it keep it while they live) and the cell emptied, so the
// next use makes a new one under the current table.
void ZBObject_ForgetStalePrototype(ZBObjectBase** cell, uint32_t madeUnder);
// Empties the cells InitWithPrototype filled: when the collector's roots go,
// the prototypes they held are freed by the next collection, and a cell must
// not keep the address (a later game's object may be made there).
void ZBObject_ForgetPrototypeCells();

// Makes (or takes from the per-kind reuse list) a plain object of the given kind.
ZBObjectBase* ZBObjectBase_Alloc(uint32_t slotCount, uint32_t defaultKind, int32_t kind, bool wantDirectSlots);
// Head of the reuse list of a kind (kinds 0, 2 and 4 are recycled).
extern ZBObjectBase* g_ObjectReuseLists[OBJECT_KIND_COUNT];
// Empties a collected plain object and puts it on its kind's reuse list.
void ZBObjectBase_Recycle(ZBObjectBase* object);
// Deletes every object on the reuse lists.
void ZBObjectBase_DeleteReuseLists();

// The instance-variable count from the data file: slot hint of new structs,
// method values and containers.
extern uint32_t g_InstanceVariableCount;

// Method value.
constexpr int32_t CSCRIPTREF_NO_LENGTH = INT32_MIN;
class CScriptRef : public ZBObjectBase {
public:
    CScriptRef(uint32_t slotCount, uint32_t defaultKind);
    ~CScriptRef() override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCFreeBatch* batch) override;
    void MarkChildren(uint32_t* bitmap, int32_t bitmapBits) override;

    void* m_script = nullptr;  // the bound script's record (CScript), or null
    TBuiltinFunction m_builtin = nullptr;
    TCompiledScript m_compiled = nullptr;
    RValue m_kept;       // a value kept for the function (unset when none)
    RValue m_boundSelf;  // struct (kind 6) when bound
    ZBObjectBase* m_staticStruct = nullptr;
    int32_t (*m_hasInstance)(ZBObjectBase* function, const RValue* value) = nullptr;
    void (*m_construct)(RValue* out) = nullptr;
    const char* m_name = nullptr;
    // The argument count a native function object was made with (its first
    // "length", which game code may write or remove); CSCRIPTREF_NO_LENGTH
    // for a method value not made as one.
    int32_t m_builtinLength = CSCRIPTREF_NO_LENGTH;
};

// Weak reference: a struct of class "WeakRef" whose target may go away.
class CWeakRef : public ZBObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCFreeBatch* batch) override;
    void PreFree() override;
    void SetTarget(ZBObjectBase* target);

    ZBObjectBase* m_target = nullptr;
};

// Owner of an array record; the record points back at it.
class GCArrayThing : public ZBObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCFreeBatch* batch) override;

    RefArray* m_array;
};

// A set of objects kept alive while the container is.
class GCObjectContainer : public ZBObjectBase {
public:
    GCObjectContainer();
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCFreeBatch* batch) override;
    void Insert(ZBObjectBase* object) { m_set.Insert(object, object); }
    void Remove(ZBObjectBase* object) { m_set.Delete(object); }
    bool Contains(ZBObjectBase* object) const { return m_set.Find(object) != nullptr; }
    int32_t Count() const { return m_set.Count(); }

    // The object set: pointer-keyed, hash ((p >> 6) * 7 + 1), first capacity 8.
    CHashMap<ZBObjectBase*, ZBObjectBase*> m_set{8};
};
