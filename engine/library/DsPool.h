// What the six data-structure kinds share: the per-kind pools of object
// pointers addressed by handle, the "DsMutex" scope, the collector proxy that
// keeps stored arrays and structs alive, the store protocol, the destruction
// chain of marked children, and the process-wide precision and checks flag.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

// Kind numbers (ds_exists, the proxy's kind).
enum DsType : int32_t {
    DS_TYPE_MAP = 1,
    DS_TYPE_LIST = 2,
    DS_TYPE_STACK = 3,
    DS_TYPE_QUEUE = 4,
    DS_TYPE_GRID = 5,
    DS_TYPE_PRIORITY = 6,
};

// Reference types of the handles (REFTYPE_DS_LIST comes with the value layer).
constexpr uint32_t REFTYPE_DS_MAP = 0x2000002;
constexpr uint32_t REFTYPE_DS_GRID = 0x2000004;
constexpr uint32_t REFTYPE_DS_QUEUE = 0x2000008;
constexpr uint32_t REFTYPE_DS_STACK = 0x2000010;
constexpr uint32_t REFTYPE_DS_PRIORITY = 0x2000020;

// Marks in a stored value's kind word: the number is the index of a child
// list / map owned by the list or map that holds it (the map mark wins).
constexpr uint32_t DS_MARK_LIST = 1u << 30;
constexpr uint32_t DS_MARK_MAP = 1u << 31;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// Epsilon of every comparison the structures make (DS_START_PRECISION at start).
constexpr double DS_START_PRECISION = 1e-08;
extern double g_DsPrecision;
// The precision back to its start value (a new pass of the runner).
void DsPool_ResetSettings();
// Bounds checks and warnings of grids (cleared by release mode).
extern bool g_DsChecks;
// The map index behind async_load (-1: none).
extern int32_t g_AsyncLoadMapIndex;

// Holds "DsMutex" (recursive) for a scope, entered once by the thread (nearly
// every structure operation runs inside another's scope).
struct DsLock : ThreadHeldLock<&g_pDsMutex, kDsMutexName> {};

// A growable table of object pointers; a null entry is a free slot. The pool
// owns its objects. used never decreases; entries at or beyond it are null.
// Slots are emptied through Release only, so that no slot below firstFree is
// ever null and the search for the lowest free one starts there.
template <typename T>
struct DsPool {
    T** slots = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t firstFree = 0;

    // The lowest free slot (still null): the table grows by 16 when full.
    // -1 when the memory refuses the larger table (reported there): the
    // table and every structure in it stay as they were.
    int32_t AllocIndex()
    {
        for (int32_t i = firstFree; i < used; ++i)
            if (slots[i] == nullptr) {
                firstFree = i;
                return i;
            }
        firstFree = used;
        if (used >= capacity) {
            int32_t grown = used + 16;
            auto* table = static_cast<T**>(MEM_REALLOC(slots, sizeof(T*) * static_cast<uint64_t>(grown)));
            if (table == nullptr) return -1;
            slots = table;
            for (int32_t i = capacity; i < grown; ++i) slots[i] = nullptr;
            capacity = grown;
        }
        return used++;
    }
    // Stores obj at a fresh slot and returns the index; -1, obj deleted, when
    // there is no slot for it. The refusal of a larger table may be reported
    // by a script exception: obj is deleted on that way out too.
    int32_t Insert(T* obj)
    {
        struct Owner {
            T* obj;
            ~Owner() { delete obj; }
        } owner{obj};
        int32_t index = AllocIndex();
        if (index < 0) return -1;
        slots[index] = obj;
        owner.obj = nullptr;
        return index;
    }
    T* Get(int32_t index) const { return (index >= 0 && index < used) ? slots[index] : nullptr; }
    // Empties a slot (its object already deleted or handed on).
    void Release(int32_t index)
    {
        slots[index] = nullptr;
        if (index < firstFree) firstFree = index;
    }
    // Non-null slots; *last = the highest of them (-1 when none), *outUsed = used.
    int32_t CountInUse(int32_t* last, int32_t* outUsed) const
    {
        int32_t n = 0, hi = -1;
        for (int32_t i = 0; i < used; ++i)
            if (slots[i]) {
                ++n;
                hi = i;
            }
        if (last) *last = hi;
        if (outUsed) *outUsed = used;
        return n;
    }
};

// Collector proxy of one structure: a root while attached; marks every value
// the structure holds. Detached (kind -1) by the structure's clear or
// destruction, after which the collector frees it like any other object.
class DS_GCProxy : public ZBObjectBase {
public:
    DS_GCProxy(int32_t dsKind, void* structure);
    ~DS_GCProxy() override;
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepSmallMap) override;

    int32_t m_dsKind;
    void* m_structure;
};

// The kinds the collector must see inside a structure: array, struct, accessor.
inline bool DsValue_NeedsCollector(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    return k == VALUE_ARRAY || k == VALUE_STRUCT || k == VALUE_ACCESSOR;
}

// Detaches *cell's proxy (if any) and forgets it.
void DsProxy_Detach(DS_GCProxy** cell);
// Makes the proxy when the source has one and the destination not (copies).
void DsProxy_CopyRule(DS_GCProxy** dst, const DS_GCProxy* src, int32_t dsKind, void* structure);

// The store protocol: before values are stored into a structure, make its
// proxy when one of them needs the collector, then keep the proxy on the
// collector's container stack while the copies are made.
class DsStoreScope {
public:
    DsStoreScope(DS_GCProxy** cell, int32_t dsKind, void* structure, const RValue* a, const RValue* b = nullptr);
    ~DsStoreScope();
    DsStoreScope(const DsStoreScope&) = delete;
    DsStoreScope& operator=(const DsStoreScope&) = delete;

private:
    bool m_pushed = false;
};

// A copy of v for a script: marks and the other bits 24-31 cleared.
void DsValue_CopyOut(RValue* out, const RValue* v);

// Destroys the children that clears inside an open chain put aside, each
// with its own children, until none is left (Ds_Kinds.cpp).
void Ds_DestroyPending();

// Destruction chains. A top-level destruction or clear opens a chain with a
// new stamp; every list or map destroyed (or cleared) in it carries the stamp,
// so a cycle of marked values reaches each structure once. Children met while
// a chain is open wait for its outermost level, which destroys them one after
// another: a chain of lists nested a hundred thousand deep takes no more stack
// than one level.
// Inline: every destroyed map and list opens one.
class DsDestroyChain {
public:
    DsDestroyChain()
    {
        if (s_depth++ == 0 && ++s_stamp == 0) s_stamp = 1;  // 0 is the stamp of new structures
    }
    ~DsDestroyChain()
    {
        // Still open while the children go, so that they carry its stamp.
        if (s_depth == 1 && s_pending) Ds_DestroyPending();
        --s_depth;
    }
    static uint32_t Stamp() { return s_stamp; }
    static bool Open() { return s_depth > 0; }
    static void NotePending(bool pending) { s_pending = pending; }
    DsDestroyChain(const DsDestroyChain&) = delete;
    DsDestroyChain& operator=(const DsDestroyChain&) = delete;

private:
    // Guarded by DsMutex: every chain runs under it.
    static inline int32_t s_depth = 0;
    static inline uint32_t s_stamp = 0;
    static inline bool s_pending = false;
};
// Destroys the child a marked value names (nested destruction); nothing when
// the value carries no mark, the slot is empty or already in this chain.
// Defined with the kinds (Ds_Kinds.cpp), as is DS_GCProxy::Mark.
void Ds_DestroyMarked(const RValue* v);

// Turns argument i into the live structure of the pool (plain numbers are
// indices). A handle of another kind, an index outside the pool or an empty
// slot gets the argument error; the result is then null.
template <typename T>
T* DsPool_Resolve(RValue* args, int32_t i, uint32_t refType, const DsPool<T>& pool, int32_t* outIndex = nullptr);
// The index only (with the same checks); -1 when invalid.
int32_t Ds_ResolveIndex(RValue* args, int32_t i, uint32_t refType, int32_t used, void* const* slots);
// The structure at an index argument i resolved to, found again once the later
// arguments are read: reading one may run script code (a struct's valueOf)
// that destroys it. Null after the argument error when its slot is empty.
template <typename T>
T* DsPool_Again(const DsPool<T>& pool, int32_t index, int32_t i, uint32_t refType);
// The argument error of an index whose structure went.
void Ds_ReportGone(int32_t i, uint32_t refType);

template <typename T>
T* DsPool_Resolve(RValue* args, int32_t i, uint32_t refType, const DsPool<T>& pool, int32_t* outIndex)
{
    int32_t index = Ds_ResolveIndex(args, i, refType, pool.used, reinterpret_cast<void* const*>(pool.slots));
    if (outIndex) *outIndex = index;
    return index >= 0 ? pool.slots[index] : nullptr;
}

template <typename T>
T* DsPool_Again(const DsPool<T>& pool, int32_t index, int32_t i, uint32_t refType)
{
    T* object = pool.Get(index);
    if (object == nullptr) Ds_ReportGone(i, refType);
    return object;
}


// Sorts n values in place by cmp(a, b) < 0 meaning a before b. A merge sort:
// safe whatever the comparison answers (epsilon ties, incomparable values).
// Without memory for its work space the values stay as they were.
void Ds_SortValues(RValue* items, int32_t n, int32_t (*cmp)(const RValue* a, const RValue* b, void* ctx), void* ctx);

// Largest value block a structure may hold (2 GiB of values).
constexpr int64_t DS_MAX_SLOTS = int64_t(1) << 27;
// Resizes a value block from oldSlots to n slots, new slots the number 0 (the
// caller releases slots it drops). n beyond DS_MAX_SLOTS is reported and
// refused (false, nothing changed); n = 0 frees the block.
bool DsValues_Resize(RValue** items, int32_t oldSlots, int64_t n);

// Attaches the bodies of the data-structure built-ins (the "DS.." area, and
// mp_grid_to_ds_grid of the game area) to their names.
void DS_RegisterBuiltins();
