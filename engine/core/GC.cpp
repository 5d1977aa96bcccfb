#include "core/GC.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/StaticInit.h"
#include "platform/Thread.h"
#include "platform/Timing.h"

GCObjectTable g_GCObjectTable;
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) GCGeneration g_GCGenerations[GC_GENERATION_COUNT];
bool g_GCEnabled = true;
uint32_t g_GCCollectionStamp = 1;
GCObjectContainer* g_pGCRootContainer = nullptr;
int32_t g_GCMarkLimit = GC_GENERATION_COUNT;
int32_t g_GCMarkedCount = 0;
bool g_GCKeepDisposedFlag = false;
void (*g_GCForgetRootsHook)() = nullptr;
void (*g_GCStepRootsHook)() = nullptr;
GCSettings g_GCSettings;

// The work list of objects to mark.
struct GCWorkEntry {
    ZBObjectBase* object;
    bool forced;
};

// Hand-over to the collector thread. The main thread fills the to-free list
// only while the thread is idle (completed == requested) and then raises
// requested; the thread raises completed once it has released every object.
struct GCThreadState {
    CThread thread;
    std::mutex lock;
    std::condition_variable cv;
    bool wake = false;
    std::atomic<uint32_t> requested{0};
    std::atomic<uint32_t> completed{0};
    std::atomic<int64_t> lastPassTime{0};
};

namespace {

// The collector's own state. Constant-initialised, so it is ready before any
// static constructor of another file allocates an object.
struct GCState {
    // Switches and counters.
    bool automatic = true;
    bool collectRequested = false;
    bool freeOnThread = true;
    bool threadRequested = true;
    bool callDisposeOnFree = true;
    int64_t budgetUs = 100;
    int32_t allocGeneration = 0;
    int32_t nextDepth = 0;
    int32_t lastDepth = 0;
    int32_t gcFrame = 0;
    float smoothedGrowth = 0.0f;
    int32_t previousCount = -1;
    bool statsValid = false;

    // The collection in progress.
    bool inProgress = false;
    int32_t markDepth = 0;
    int32_t rangeLo = 0;  // slot range being collected: [lo, hi)
    int32_t rangeHi = 0;
    int32_t countAtStepStart = 0;
    std::vector<uint32_t> bitmap;

    // The work list of objects to mark.
    GCWorkEntry* work = nullptr;
    int32_t workCount = 0;
    int32_t workCapacity = 0;
    int32_t workResume = 0;

    // The container stack: the objects into which values are being stored.
    ZBObjectBase** containers = nullptr;
    int32_t containerCount = 0;
    int32_t containerCapacity = 0;

    // Hand-over to the collector thread (see GCThreadState).
    GCThreadState* thread = nullptr;  // lives until the process ends
    ZBObjectBase** toFree = nullptr;
    int32_t toFreeCount = 0;
    int32_t toFreeCapacity = 0;
    GCFreeBatch batch;

    // Roots entered before the root container exists (objects made while the
    // engine starts): held here, marked by every collection, and moved into
    // the container when it is made. Without this such an object would be
    // reachable from nothing the collector sees and be swept while still in use.
    std::vector<ZBObjectBase*> earlyRoots;

    // Owners beyond the first of each root, for the few objects that two
    // owners keep (the method value method(undefined, n) hands out for the rest
    // of the run, also set as the unhandled-exception handler): the object
    // stays a root until the last owner lets it go.
    std::vector<std::pair<ZBObjectBase*, int32_t>> extraRootOwners;

    // A script exception thrown by a dispose call; rethrown once the step (or
    // the free) is over, so the collector's state stays whole.
    ZBTXSException* pendingException = nullptr;
    bool inStep = false;

    // The rounds of KeepHeldByEngine: the round's number (never 0) and the
    // unmarked objects that own engine objects.
    uint32_t holdRound = 0;
    std::vector<ZBObjectBase*> unreachedOwners;
};

constinit GCState s_gc;

}  // namespace

static void ForgetEarlyRoot(ZBObjectBase* object)
{
    s_gc.earlyRoots.erase(std::remove(s_gc.earlyRoots.begin(), s_gc.earlyRoots.end(), object), s_gc.earlyRoots.end());
}

static std::vector<std::pair<ZBObjectBase*, int32_t>>::iterator FindExtraRootOwners(ZBObjectBase* object)
{
    return std::find_if(s_gc.extraRootOwners.begin(), s_gc.extraRootOwners.end(),
                        [object](const std::pair<ZBObjectBase*, int32_t>& e) { return e.first == object; });
}

static bool IsRoot(ZBObjectBase* object)
{
    if (g_pGCRootContainer) return g_pGCRootContainer->Contains(object);
    return std::find(s_gc.earlyRoots.begin(), s_gc.earlyRoots.end(), object) != s_gc.earlyRoots.end();
}

// An object freed while owners still name it leaves the roots with them.
static void ForgetRootOwners(ZBObjectBase* object)
{
    auto it = FindExtraRootOwners(object);
    if (it == s_gc.extraRootOwners.end()) return;
    s_gc.extraRootOwners.erase(it);
    if (g_pGCRootContainer) g_pGCRootContainer->Remove(object);
}

static void RethrowPending()
{
    if (s_gc.pendingException == nullptr) return;
    ZBTXSException e(*s_gc.pendingException);
    delete s_gc.pendingException;
    s_gc.pendingException = nullptr;
    throw e;
}

template <typename T>
static void GrowArray(T*& items, int32_t& capacity, int32_t needed)
{
    if (needed <= capacity) return;
    int32_t newCap = capacity == 0 ? 1 : capacity;
    while (newCap < needed) newCap *= 2;
    items = static_cast<T*>(MEM_REALLOC(items, sizeof(T) * static_cast<size_t>(newCap)));
    capacity = newCap;
}

static inline bool InRange(int32_t slot)
{
    return slot >= s_gc.rangeLo && slot < s_gc.rangeHi;
}

static inline bool IsMarked(const ZBObjectBase* o)
{
    return o->m_markStamp == g_GCCollectionStamp;
}

// ---------------------------------------------------------------------------
// Object table

static void Table_PushFree(GCObjectTable* table, int32_t slot)
{
    if (table->freeCount == table->freeCapacity) {
        int32_t cap = std::max(table->capacity, table->freeCapacity * 2);
        if (cap <= table->freeCount) cap = table->freeCount + 1;
        table->freeSlots = static_cast<int32_t*>(MEM_REALLOC(table->freeSlots, sizeof(int32_t) * static_cast<size_t>(cap)));
        table->freeCapacity = cap;
    }
    table->freeSlots[table->freeCount++] = slot;
}

static void Table_Grow(GCObjectTable* table, int32_t newCap)
{
    int32_t oldCap = table->capacity;
    table->objects = static_cast<ZBObjectBase**>(MEM_REALLOC(table->objects, sizeof(ZBObjectBase*) * static_cast<size_t>(newCap)));
    memset(static_cast<void*>(table->objects + oldCap), 0, sizeof(ZBObjectBase*) * static_cast<size_t>(newCap - oldCap));
    table->capacity = newCap;
    // New slots go on the free stack with the lowest on top.
    for (int32_t slot = newCap - 1; slot >= oldCap; --slot) Table_PushFree(table, slot);
}

int32_t GC_RegisterObject(GCObjectTable* table, ZBObjectBase* object)
{
    if (table->capacity == 0) Table_Grow(table, 128);
    int32_t r = s_gc.inProgress ? s_gc.rangeHi - s_gc.rangeLo : 0;
    if (table->count >= table->capacity - r) Table_Grow(table, (r + table->capacity) * 3 / 2);

    // An object made during a collection never lands in the range being swept.
    int32_t slot = -1;
    while (table->freeCount > 0) {
        int32_t s = table->freeSlots[--table->freeCount];
        if ((!s_gc.inProgress || !InRange(s)) && table->objects[s] == nullptr) {
            slot = s;
            break;
        }
    }
    if (slot < 0) {
        int32_t cap = table->capacity;
        int32_t start = table->cursor < cap ? table->cursor : 0;
        for (int32_t i = 0; i < cap; ++i) {
            int32_t s = start + i;
            if (s >= cap) s -= cap;
            if (s_gc.inProgress && InRange(s)) {
                // Jump over the range (wrapping when it reaches the end).
                i += s_gc.rangeHi - s - 1;
                continue;
            }
            if (table->objects[s] == nullptr) {
                slot = s;
                break;
            }
        }
    }
    if (slot < 0) {
        // Cannot happen: the growth rule keeps a free slot outside the range.
        ErrorConsole_Output("GC object table has no free slot\n");
        slot = table->capacity;
        Table_Grow(table, table->capacity * 2);
        table->freeCount = 0;
        for (int32_t s = table->capacity - 1; s > slot; --s) Table_PushFree(table, s);
    }
    table->objects[slot] = object;
    table->count++;
    table->cursor = slot;
    return slot;
}

// Empties slot (which holds object).
static void Table_FreeSlot(GCObjectTable* table, int32_t slot)
{
    table->objects[slot] = nullptr;
    Table_PushFree(table, slot);
    if (slot < table->cursor) table->cursor = slot;
    table->count--;
    // A slot emptied mid-collection must not count as a marked object.
    if (s_gc.inProgress && (slot >> 5) < static_cast<int32_t>(s_gc.bitmap.size())) s_gc.bitmap[slot >> 5] &= ~(1u << (slot & 31));
}

static void FreeObjectSlot(ZBObjectBase* object)
{
    GCObjectTable* table = &g_GCObjectTable;
    int32_t slot = object->m_tableSlot;
    if (slot >= 0 && slot < table->capacity && table->objects[slot] == object) Table_FreeSlot(table, slot);
    object->m_tableSlot = -1;
}

void GC_UnregisterObject(GCObjectTable* table, ZBObjectBase* object)
{
    int32_t slot = object->m_tableSlot;
    if (slot >= 0 && slot < table->capacity && table->objects[slot] == object) {
        Table_FreeSlot(table, slot);
        object->m_tableSlot = -1;
    }
    GC_RemoveFromGenerations(object);
    // (Objects the collector thread deletes were unreachable: no root's.)
    if (!s_gc.extraRootOwners.empty() && Thread_IsMainThread()) ForgetRootOwners(object);
    if (!s_gc.earlyRoots.empty()) ForgetEarlyRoot(object);
}

void GC_InitNewObject(ZBObjectBase* object)
{
    if (!g_GCEnabled) return;
    object->m_generation = s_gc.allocGeneration;
    object->m_creationStamp = g_GCCollectionStamp;
    if (object->m_tableSlot >= 0 && s_gc.allocGeneration >= 0 && s_gc.allocGeneration < GC_GENERATION_COUNT)
        g_GCGenerations[s_gc.allocGeneration].ExtendIndexRange(object->m_tableSlot);
}

int32_t GC_GetAllocGeneration()
{
    return s_gc.allocGeneration;
}

void GC_SetAllocGeneration(int32_t generation)
{
    s_gc.allocGeneration = generation;
}

// ---------------------------------------------------------------------------
// Generations

void GCGeneration::ExtendIndexRange(int32_t slot)
{
    if (slot < lowestSlot) lowestSlot = slot;
    if (slot > highestSlot) highestSlot = slot;
}

void GCGeneration::AddObject(ZBObjectBase* object)
{
    object->m_flags |= OBJECT_FLAG_REMEMBERED;
    remembered.Insert(object, object);
}

void GCGeneration::RemoveObject(ZBObjectBase* object)
{
    remembered.Delete(object);
}

// Rebuilds a set at the next power of two at or above used * 1.6666666 (at least minimum).
static void RebuildSet(CHashMap<ZBObjectBase*, ZBObjectBase*>& set, int32_t minimum)
{
    int32_t used = set.Count();
    int32_t cap = static_cast<int32_t>(NextPowerOf2(static_cast<uint32_t>(static_cast<double>(used) * 1.6666666)));
    if (cap < minimum) cap = minimum;
    CHashMap<ZBObjectBase*, ZBObjectBase*> fresh(cap);
    if (set.HasStorage())
        for (const auto& e : set) fresh.Insert(e.key, e.value);
    set = std::move(fresh);
}

static void RemoveFromWorkList(ZBObjectBase* object)
{
    for (int32_t i = s_gc.workResume; i < s_gc.workCount; ++i)
        if (s_gc.work[i].object == object) s_gc.work[i].object = nullptr;
    object->m_flags &= ~OBJECT_FLAG_QUEUED;
}

void GC_RemoveFromGenerations(ZBObjectBase* object)
{
    if (object->m_flags & OBJECT_FLAG_REMEMBERED) {
        for (GCGeneration& g : g_GCGenerations) g.RemoveObject(object);
        object->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
    if (object->m_flags & OBJECT_FLAG_QUEUED) RemoveFromWorkList(object);
}

// ---------------------------------------------------------------------------
// Marking

void ZBObjectBase::PushToScanList(bool forced, ZBObjectBase*)
{
    if (m_flags & OBJECT_FLAG_QUEUED) return;
    if (m_markStamp == g_GCCollectionStamp) return;
    if (!forced && m_generation > g_GCMarkLimit) return;
    m_flags |= OBJECT_FLAG_QUEUED;
    GrowArray(s_gc.work, s_gc.workCapacity, s_gc.workCount + 1);
    s_gc.work[s_gc.workCount++] = {this, forced};
}

void RValue_PushToScanList(const RValue* value, ZBObjectBase* source)
{
    switch (value->kind & KIND_MASK) {
    case VALUE_ARRAY:
        if (value->pRefArray && value->pRefArray->thing)
            reinterpret_cast<ZBObjectBase*>(value->pRefArray->thing)->PushToScanList(false, source);
        break;
    case VALUE_STRUCT:
    case VALUE_ACCESSOR:
        if (value->pObj) value->pObj->PushToScanList(false, source);
        break;
    default:
        break;
    }
}

static inline void MarkEntry(const GCWorkEntry& e, uint32_t* bitmap, int32_t bits)
{
    ZBObjectBase* o = e.object;
    if (o == nullptr) return;
    o->m_flags &= ~OBJECT_FLAG_QUEUED;
    if (e.forced) o->m_flags |= OBJECT_FLAG_FORCED;
    o->Mark(bitmap, bits);
    o->m_flags &= ~OBJECT_FLAG_FORCED;
}

static void ClearWorkList()
{
    for (int32_t i = s_gc.workResume; i < s_gc.workCount; ++i)
        if (s_gc.work[i].object) s_gc.work[i].object->m_flags &= ~OBJECT_FLAG_QUEUED;
    s_gc.workCount = 0;
    s_gc.workResume = 0;
}

void GC_DrainScanList(uint32_t* bitmap, int32_t bitmapBits)
{
    while (s_gc.workResume < s_gc.workCount) {
        GCWorkEntry e = s_gc.work[s_gc.workResume++];
        MarkEntry(e, bitmap, bitmapBits);
    }
    s_gc.workCount = 0;
    s_gc.workResume = 0;
}

static uint32_t* Bitmap()
{
    return s_gc.bitmap.data();
}

static int32_t BitmapBits()
{
    return static_cast<int32_t>(s_gc.bitmap.size() * 32);
}

// Marks from the resume index on. Unless complete, reads the clock after the
// minimum work and every 32 entries; false when the deadline passed.
static bool MarkSome(bool complete, int32_t minWork, int64_t deadline)
{
    int32_t done = 0;
    while (s_gc.workResume < s_gc.workCount) {
        GCWorkEntry e = s_gc.work[s_gc.workResume++];
        MarkEntry(e, Bitmap(), BitmapBits());
        ++done;
        if (!complete && done >= minWork && (done & 31) == 0 && s_gc.workResume < s_gc.workCount &&
            Timing_Time() >= deadline)
            return false;
    }
    s_gc.workCount = 0;
    s_gc.workResume = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Write barrier

// An older container that now holds a younger child is remembered by the
// generations between them. For the child's own generation either the child
// is remembered (it stays a root there until a deeper collection looks at the
// container again), or, with rememberContainer, the container itself: such a
// collection then marks whatever the container holds at the time, so a child
// taken out of it is no longer kept.
static void WriteBarrier(ZBObjectBase* container, ZBObjectBase* child, bool rememberContainer)
{
    if (!g_GCEnabled || container == nullptr || child == nullptr) return;
    bool pushed = false;
    bool childCandidate = s_gc.inProgress && InRange(child->m_tableSlot) && !IsMarked(child) && child->m_generation <= s_gc.markDepth;
    if (childCandidate && (IsMarked(container) || !InRange(container->m_tableSlot))) {
        child->PushToScanList(false, container);
        pushed = true;
    }
    int32_t cg = child->m_generation;
    int32_t pg = container->m_generation;
    if (cg < pg && cg >= 0 && pg < GC_GENERATION_COUNT) {
        if (!rememberContainer) g_GCGenerations[cg].AddObject(child);
        if (!pushed && childCandidate) child->PushToScanList(false, container);
        container->m_flags |= OBJECT_FLAG_REMEMBERED;
        for (int32_t g = rememberContainer ? cg : cg + 1; g < pg; ++g)
            g_GCGenerations[g].remembered.Insert(container, container);
    }
}

void GC_WriteBarrier(ZBObjectBase* container, ZBObjectBase* child) { WriteBarrier(container, child, false); }

// ---------------------------------------------------------------------------
// Container stack

void GC_PushContainer(ZBObjectBase* object)
{
    if (!g_GCEnabled) return;
    GrowArray(s_gc.containers, s_gc.containerCapacity, s_gc.containerCount + 1);
    s_gc.containers[s_gc.containerCount++] = object;
}

void GC_PopContainers(int32_t n)
{
    s_gc.containerCount -= n;
    if (s_gc.containerCount < 0) s_gc.containerCount = 0;
}

int32_t GC_ContainerDepth() { return s_gc.containerCount; }

void GC_CutContainers(int32_t depth)
{
    if (depth >= 0 && depth < s_gc.containerCount) s_gc.containerCount = depth;
}

ZBObjectBase* GC_CurrentContainer()
{
    return s_gc.containerCount > 0 ? s_gc.containers[s_gc.containerCount - 1] : nullptr;
}

GCContainerScope::GCContainerScope(ZBObjectBase* object) : pushed(g_GCEnabled)
{
    GC_PushContainer(object);
}

GCContainerScope::~GCContainerScope()
{
    if (pushed) GC_PopContainers(1);
}

// ---------------------------------------------------------------------------
// Roots

void GC_AddRoot(ZBObjectBase* object)
{
    if (object == nullptr) return;
    // A root already: one owner more, and the last one's removal ends it.
    if (IsRoot(object)) {
        auto it = FindExtraRootOwners(object);
        if (it == s_gc.extraRootOwners.end()) s_gc.extraRootOwners.emplace_back(object, 1);
        else it->second++;
        return;
    }
    if (g_pGCRootContainer == nullptr) {
        s_gc.earlyRoots.push_back(object);
        return;
    }
    g_pGCRootContainer->Insert(object);
    // The container, not the root, is remembered: every instance is a root
    // from its creation to its destruction, and a remembered root would stay
    // a root of the young collections after GC_RemoveRoot.
    WriteBarrier(g_pGCRootContainer, object, true);
    // A root made while a collection runs lies outside the range being swept,
    // so the barrier does not queue it; what it already holds (a time source's
    // callback) may lie inside and must be kept.
    if (s_gc.inProgress && !InRange(object->m_tableSlot) && !IsMarked(object)) object->PushToScanList(true, nullptr);
}

void GC_RemoveRoot(ZBObjectBase* object)
{
    if (object == nullptr) return;
    if (!s_gc.extraRootOwners.empty()) {
        auto it = FindExtraRootOwners(object);
        if (it != s_gc.extraRootOwners.end()) {
            if (--it->second == 0) s_gc.extraRootOwners.erase(it);
            return;  // another owner keeps it
        }
    }
    if (!s_gc.earlyRoots.empty()) ForgetEarlyRoot(object);
    if (g_pGCRootContainer == nullptr) return;
    GCObjectContainer* root = g_pGCRootContainer;
    root->Remove(object);
    // A set left mostly empty is rebuilt smaller.
    if (root->m_set.Count() * 4 < root->m_set.Capacity() && root->m_set.Capacity() > 8) RebuildSet(root->m_set, 8);
}

void GC_AddStepRoot(ZBObjectBase* object)
{
    if (object == nullptr || !s_gc.inProgress) return;
    GCGeneration& g = g_GCGenerations[s_gc.markDepth];
    GrowArray(g.roots, g.rootCapacity, g.rootCount + 1);
    g.roots[g.rootCount++] = object;
}

// ---------------------------------------------------------------------------
// Freeing

void GCFreeBatch::TakeValue(RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    bool keep = (k == VALUE_STRING && v->pRefString != nullptr) ||
                (k == VALUE_PTR && (v->flags & RVALUE_FLAG_OWNED) && v->ptr != nullptr);
    if (keep) {
        GrowArray(values, valueCapacity, valueCount + 1);
        values[valueCount++] = *v;
    }
    v->bits = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

void GCFreeBatch::AddRecord(RValue* record)
{
    record->ptr = nullptr;
    record->kind = VALUE_UNDEFINED;
    if (recordTail) recordTail->ptr = record;
    else recordHead = record;
    recordTail = record;
    recordCount++;
}

// Calls a plain struct's "dispose" method (found through its prototype chain)
// with the struct as self. A script exception is kept for the end of the step.
static void CallDisposeMethod(ZBObjectBase* object, int32_t disposeId)
{
    if (disposeId < 0) return;
    bool found = false;
    for (ZBObjectBase* p = object; p != nullptr && !found; p = p->m_prototype)
        found = p->FindValueById(disposeId) != nullptr;
    if (!found) return;
    RValue method;
    RValue result;
    RValue_InitUndefined(&method);
    RValue_InitUndefined(&result);
    try {
        JS_GetProperty(object, &method, "dispose");
        if ((method.kind & KIND_MASK) == VALUE_STRUCT && method.pObj && method.pObj->m_kind == OBJECT_KIND_METHOD &&
            JS_IsCallable(&method))
            JS_CallMethod(object, object, &result, method.pObj, 0, nullptr);
    } catch (const ZBTXSException& e) {
        if (s_gc.pendingException == nullptr) s_gc.pendingException = new ZBTXSException(e);
    }
    RValue_Release(&result);
    RValue_Release(&method);
}

static void FreeOnMainThread(ZBObjectBase* object, bool keepSmallMap, bool callDisposeMethod)
{
    GC_RemoveFromGenerations(object);
    if (object->m_kind == OBJECT_KIND_METHOD) {
        FreeObjectSlot(object);
        object->PreFree();
        delete object;
        return;
    }
    FreeObjectSlot(object);
    object->m_generation = 0;
    if (callDisposeMethod && s_gc.callDisposeOnFree && object->m_kind == OBJECT_KIND_STRUCT && object->m_directSlots == nullptr)
        CallDisposeMethod(object, Code_Variable_Find("dispose"));
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t kind = object->m_kind;
    if (!ObjectKind_IsRecycled(kind)) {
        object->Free(keepSmallMap);  // deletes it
        return;
    }
    object->ZBObjectBase::Free(keepSmallMap);
    object->m_getProperty = nullptr;
    object->m_deleteProperty = nullptr;
    object->m_defineProperty = nullptr;
    object->m_previous = nullptr;
    object->m_next = g_ObjectReuseLists[kind];
    if (object->m_next) object->m_next->m_previous = object;
    g_ObjectReuseLists[kind] = object;
}

void ZBObjectBase::RunDispose(ZBObjectBase* object, bool keepSmallMap)
{
    if (object == nullptr) return;
    FreeOnMainThread(object, keepSmallMap, true);
    if (!s_gc.inStep) RethrowPending();
}

void ZBObjectBase::ThreadRelease(ZBObjectBase* object, GCFreeBatch* batch)
{
    int32_t kind = object->m_kind;
    if (!ObjectKind_IsRecycled(kind)) {
        object->ThreadFree(false, batch);  // deletes it
        return;
    }
    object->ZBObjectBase::ThreadFree(false, batch);
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    object->m_getProperty = nullptr;
    object->m_deleteProperty = nullptr;
    object->m_defineProperty = nullptr;
    object->m_previous = nullptr;
    object->m_next = batch->pendingHead[kind];
    if (object->m_next) object->m_next->m_previous = object;
    else batch->pendingTail[kind] = object;
    batch->pendingHead[kind] = object;
}

static bool ThreadIdle()
{
    if (s_gc.thread == nullptr) return true;
    return s_gc.thread->completed.load(std::memory_order_acquire) ==
           s_gc.thread->requested.load(std::memory_order_relaxed);
}

void GC_ProcessDecRefList()
{
    if (!ThreadIdle()) GC_WaitForThread();
    GCFreeBatch& b = s_gc.batch;
    for (int32_t i = b.valueCount - 1; i >= 0; --i) {
        RValue* v = &b.values[i];
        uint32_t k = v->kind & KIND_MASK;
        if (k == VALUE_STRING || k == VALUE_PTR) RValue_Free(v);
        else ErrorConsole_Output("Invalid rval found in decref list\n");
        v->bits = 0;
        v->flags = 0;
        v->kind = VALUE_UNSET;
    }
    b.valueCount = 0;
    ValueSlot_FreeChain(b.recordHead, b.recordTail, b.recordCount);
    b.recordHead = b.recordTail = nullptr;
    b.recordCount = 0;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        ZBObjectBase* head = b.pendingHead[kind];
        if (head == nullptr) continue;
        ZBObjectBase* tail = b.pendingTail[kind];
        tail->m_next = g_ObjectReuseLists[kind];
        if (tail->m_next) tail->m_next->m_previous = tail;
        g_ObjectReuseLists[kind] = head;
        b.pendingHead[kind] = b.pendingTail[kind] = nullptr;
    }
    s_gc.toFreeCount = 0;
}

// ---------------------------------------------------------------------------
// The collector thread

static void Thread_Wake()
{
    {
        std::lock_guard<std::mutex> guard(s_gc.thread->lock);
        s_gc.thread->wake = true;
    }
    s_gc.thread->cv.notify_one();
}

static void Thread_ReleaseHandedOver()
{
    for (int32_t i = 0; i < s_gc.toFreeCount; ++i) {
        ZBObjectBase* o = s_gc.toFree[i];
        if (o) ZBObjectBase::ThreadRelease(o, &s_gc.batch);
    }
}

// The collector thread paces itself to one pass per frame at this rate.
constexpr int64_t kGCThreadPacingFps = 60;

static int64_t GC_ThreadMain(CThread* thread)
{
    GCThreadState* st = s_gc.thread;
    int64_t lastStart = 0;
    int64_t sleepUs = 0;
    bool first = true;
    bool firstSleep = true;
    while (!thread->StopRequested()) {
        int64_t now = Timing_Time();
        int64_t deadline = -1;
        uint32_t requested = st->requested.load(std::memory_order_acquire);
        bool waiting = st->completed.load(std::memory_order_relaxed) < requested;
        if (!first) {
            int64_t period = 1000000 / kGCThreadPacingFps;
            int64_t elapsed = waiting ? now - lastStart : period;
            deadline = now + std::min<int64_t>({elapsed, period, 40000});
        }
        lastStart = now;
        if (waiting) {
            try {
                Thread_ReleaseHandedOver();
            } catch (...) {
                // Nothing thrown may cross the thread's entry.
                ErrorConsole_Output("GC Thread: exception while freeing objects\n");
            }
            st->completed.store(requested, std::memory_order_release);
        }
        if (deadline >= 0) {
            int64_t t = Timing_Time();
            st->lastPassTime.store(t - now, std::memory_order_relaxed);
            int64_t remaining = deadline - t;
            if (firstSleep) {
                sleepUs = 0;
                firstSleep = false;
            } else if (static_cast<double>(sleepUs) > static_cast<double>(remaining) * 0.7) {
                sleepUs = static_cast<int64_t>(static_cast<double>(remaining) * 0.7);
            } else {
                sleepUs += static_cast<int64_t>(static_cast<double>(remaining - sleepUs) * 0.02);
            }
            if (sleepUs < 0) sleepUs = 0;
            std::unique_lock<std::mutex> lk(st->lock);
            if (sleepUs > 0) st->cv.wait_for(lk, std::chrono::microseconds(sleepUs), [st] { return st->wake; });
            st->wake = false;
        }
        if (sleepUs == 0) std::this_thread::yield();
        first = false;
    }
    return 0;
}

// At process exit: let the thread finish its pass and end it, before the
// tables it reads are destroyed.
static void Thread_StopAtExit()
{
    if (s_gc.thread == nullptr) return;
    GC_WaitForThread();
    s_gc.thread->thread.RequestStop();
    Thread_Wake();
    s_gc.thread->thread.Join();
}

bool GC_StartThread()
{
    if (s_gc.thread) return true;
    if (!g_GCEnabled) return false;
    s_gc.thread = new GCThreadState();
    if (!s_gc.thread->thread.Start(GC_ThreadMain, nullptr, "GC Thread", 1)) {
        ErrorConsole_Output("GC Thread could not be started\n");
        delete s_gc.thread;
        s_gc.thread = nullptr;
        return false;
    }
    static bool s_atExit = false;
    if (!s_atExit) {
        s_atExit = true;
        std::atexit(Thread_StopAtExit);
    }
    return true;
}

void GC_WaitForThread()
{
    if (s_gc.thread == nullptr) return;
    while (!ThreadIdle()) {
        Thread_Wake();
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

void GC_StopThread()
{
    if (s_gc.thread == nullptr) return;
    GC_WaitForThread();
    GC_ProcessDecRefList();
    s_gc.thread->thread.RequestStop();
    Thread_Wake();
    s_gc.thread->thread.Join();
    delete s_gc.thread;
    s_gc.thread = nullptr;
}

bool GC_ThreadRunning()
{
    return s_gc.thread != nullptr;
}

// ---------------------------------------------------------------------------
// Collection

// Queues the value a dispose call threw for marking: it is rethrown after the
// sweep, so what it holds (often the disposed object itself) must survive it.
static void KeepThrownValue()
{
    if (s_gc.pendingException) RValue_PushToScanList(&s_gc.pendingException->m_value, nullptr);
}

// Calls the "@@Dispose@@" hook of every unmarked object of the range that has
// one and was not disposed yet, and queues each such object for marking (the
// queue entry goes away if the object is deleted meanwhile).
static void RunDisposeHooks(int32_t k)
{
    // No object can hold the hook while its name is unknown.
    if (Code_Variable_Find("@@Dispose@@") < 0) return;
    for (int32_t s = s_gc.rangeLo; s < s_gc.rangeHi; ++s) {
        if (s_gc.bitmap[s >> 5] & (1u << (s & 31))) continue;
        ZBObjectBase* o = g_GCObjectTable.objects[s];
        if (o == nullptr || o->m_generation > k || (o->m_flags & OBJECT_FLAG_DISPOSED)) continue;
        RValue* hook = o->GetDisposeMember();
        if (hook == nullptr || (hook->kind & KIND_MASK) == VALUE_UNSET) continue;
        RValue fn = *hook;  // the call may move the member record
        o->m_flags |= OBJECT_FLAG_DISPOSED;
        o->PushToScanList(true, nullptr);
        RValue result;
        RValue_InitUndefined(&result);
        try {
            JS_CallValue(o, &result, &fn, 0, nullptr);
        } catch (const ZBTXSException& e) {
            if (s_gc.pendingException == nullptr) s_gc.pendingException = new ZBTXSException(e);
        }
        RValue_Release(&result);
    }
    KeepThrownValue();
}

// Marks what the dispose calls kept alive: everything reachable from the
// disposed objects (they survive until a later collection, still flagged, and
// are swept then) and whatever the write barrier queued while the calls ran.
// The rest of the garbage is swept now, so garbage that keeps making new
// disposable objects cannot hold back every sweep. Without keepDisposedFlag a
// marked object loses its disposed flag, as a reached one does.
static void MarkKept(int32_t k, bool keepDisposedFlag)
{
    if (s_gc.workCount == 0) return;
    g_GCMarkLimit = k;
    g_GCKeepDisposedFlag = keepDisposedFlag;
    GC_DrainScanList(Bitmap(), BitmapBits());
    g_GCKeepDisposedFlag = false;
    g_GCMarkLimit = GC_GENERATION_COUNT;
}
static void MarkAfterDispose(int32_t k) { MarkKept(k, true); }

// Marks what the dispose calls so far made reachable again.
static void MarkKeptByDisposeMethods(int32_t k) { MarkKept(k, false); }

// Calls the "dispose" method of each plain struct about to be swept, before any
// of them is freed (so no method sees a freed object), then keeps whatever the
// calls made reachable again. What a call keeps is marked before the next
// struct is looked at: a struct another's dispose stored away is not swept, so
// its own dispose must not run yet.
static void RunDisposeMethods(int32_t k)
{
    int32_t disposeId = Code_Variable_Find("dispose");
    if (!s_gc.callDisposeOnFree || disposeId < 0) return;
    for (int32_t s = s_gc.rangeLo; s < s_gc.rangeHi; ++s) {
        if (s_gc.bitmap[s >> 5] & (1u << (s & 31))) continue;
        ZBObjectBase* o = g_GCObjectTable.objects[s];
        if (o == nullptr || o->m_generation > k || o->m_kind != OBJECT_KIND_STRUCT || o->m_directSlots) continue;
        CallDisposeMethod(o, disposeId);
        MarkKeptByDisposeMethods(k);
    }
    KeepThrownValue();
    MarkKeptByDisposeMethods(k);
}

// Calls fn for each object of the range that is not marked (yet).
template <typename Fn>
static void ForEachUnmarked(int32_t k, Fn fn)
{
    for (int32_t w = s_gc.rangeLo >> 5; w <= (s_gc.rangeHi - 1) >> 5; ++w) {
        const uint32_t bits = s_gc.bitmap[w];
        if (bits == 0xFFFFFFFFu) continue;
        const int32_t first = std::max(w << 5, s_gc.rangeLo);
        const int32_t last = std::min((w << 5) + 32, s_gc.rangeHi);
        for (int32_t s = first; s < last; ++s) {
            if (bits & (1u << (s & 31))) continue;
            ZBObjectBase* o = g_GCObjectTable.objects[s];
            if (o != nullptr && o->m_generation <= k) fn(o);
        }
    }
}

// Keeps the unmarked objects of the range that the engine still holds (the
// structs of engine objects, which no script value may reach for a while),
// with everything they reach, before the dispose passes look for garbage.
// Each round first tells the unmarked objects that own engine objects (see
// NoteUnreached): what hangs only from them is not held by the engine. What
// a round keeps may reach such an owner; the next round then keeps what
// hangs from it too. Once the global roots are gone (the game's last
// collection) everything goes.
static void KeepHeldByEngine(int32_t k)
{
    if (g_pGCRootContainer == nullptr || s_gc.rangeLo >= s_gc.rangeHi) return;
    std::vector<ZBObjectBase*>& owners = s_gc.unreachedOwners;
    for (;;) {
        if (++s_gc.holdRound == 0) ++s_gc.holdRound;
        const uint32_t round = s_gc.holdRound;
        owners.clear();
        ForEachUnmarked(k, [&](ZBObjectBase* o) {
            if (o->NoteUnreached(round)) owners.push_back(o);
        });
        bool kept = false;
        ForEachUnmarked(k, [&](ZBObjectBase* o) {
            if (!o->HeldByEngine(round)) return;
            o->PushToScanList(true, nullptr);
            kept = true;
        });
        if (!kept) break;
        MarkKeptByDisposeMethods(k);
        if (std::none_of(owners.begin(), owners.end(), IsMarked)) break;
    }
    owners.clear();
}

static void SweepObject(ZBObjectBase* o, int32_t slot, int32_t k, bool useThread)
{
    if (o->m_tableSlot != slot)
        ErrorConsole_Output("Entry in wrong slot - entry = %d, actual = %d\n", slot, o->m_tableSlot);
    if (o->m_flags & OBJECT_FLAG_REMEMBERED) {
        for (int32_t g = 0; g <= k; ++g) g_GCGenerations[g].RemoveObject(o);
        o->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
    Table_FreeSlot(&g_GCObjectTable, slot);
    o->m_tableSlot = -1;
    // Instances leave main-thread tables (id map, type and pending lists) in
    // their destructor, so they are never handed to the collector thread.
    if (useThread && o->m_kind != OBJECT_KIND_INSTANCE) {
        o->PreFree();
        GrowArray(s_gc.toFree, s_gc.toFreeCapacity, s_gc.toFreeCount + 1);
        s_gc.toFree[s_gc.toFreeCount++] = o;
    } else {
        FreeOnMainThread(o, false, false);
    }
}

static void Sweep(int32_t k, bool useThread)
{
    GCGeneration& gen = g_GCGenerations[k];
    gen.freed = 0;
    if (s_gc.rangeLo >= s_gc.rangeHi) return;
    int32_t total = s_gc.countAtStepStart;
    int32_t met = 0;
    for (int32_t w = s_gc.rangeLo >> 5; w <= (s_gc.rangeHi - 1) >> 5; ++w) {
        int32_t base = w << 5;
        int32_t first = std::max(base, s_gc.rangeLo);
        int32_t last = std::min(base + 32, s_gc.rangeHi);
        uint32_t bits = s_gc.bitmap[w];
        bool wholeWord = first == base && last == base + 32;
        if (wholeWord && bits == 0xFFFFFFFFu) {
            met += 32;
            continue;
        }
        for (int32_t s = first; s < last; ++s) {
            if (bits & (1u << (s & 31))) {
                ++met;
                continue;
            }
            ZBObjectBase* o = g_GCObjectTable.objects[s];
            if (o == nullptr) continue;
            ++met;
            if (o->m_generation > k) continue;
            SweepObject(o, s, k, useThread);
            gen.freed++;
        }
        if (met >= total) break;
    }
}

// Promotes generations below k - 1 by one and packs them towards slot 0.
static void PromoteAndCompact(int32_t k)
{
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t g = 0; g <= k; ++g) {
        lo = std::min(lo, g_GCGenerations[g].lowestSlot);
        hi = std::max(hi, g_GCGenerations[g].highestSlot);
        g_GCGenerations[g].lowestSlot = INT32_MAX;
        g_GCGenerations[g].highestSlot = -1;
    }
    GCObjectTable* table = &g_GCObjectTable;
    if (hi >= table->capacity) hi = table->capacity - 1;
    int32_t search = lo;
    for (int32_t s = lo; s <= hi; ++s) {
        ZBObjectBase* o = table->objects[s];
        if (o == nullptr || o->m_generation > k) continue;
        if (o->m_generation < k - 1) o->m_generation++;
        while (search < s && table->objects[search] != nullptr) ++search;
        int32_t dest = s;
        if (search < s) {
            table->objects[search] = o;
            table->objects[s] = nullptr;
            o->m_tableSlot = search;
            dest = search++;
        }
        g_GCGenerations[o->m_generation].ExtendIndexRange(dest);
    }
    table->freeCount = 0;
    if (hi >= lo) {
        while (search < table->capacity && table->objects[search] != nullptr) ++search;
        if (search < table->cursor) table->cursor = search;
    }
}

static void UpdateStatistics(int32_t k, int32_t frame)
{
    GCGeneration& g = g_GCGenerations[k];
    if (g.lastFrame == -1) {
        g.baseFreed = g.freed;
        g.baseMarked = g.marked;
    } else if (g.lastFrame != frame - 1) {
        bool deeperSince = false;
        for (int32_t d = k + 1; d < GC_GENERATION_COUNT; ++d)
            if (g_GCGenerations[d].lastFrame > g.lastFrame) deeperSince = true;
        if (deeperSince) {
            g.baseMarked = g.marked;
            g.ratio = g.marked < 1 ? 4096.0f : static_cast<float>(g.freed) / static_cast<float>(g.marked);
        }
    }
    g.lastFrame = frame;
    g.marked = g_GCMarkedCount;
}

static void EndStep(int32_t k, int64_t t0)
{
    g_GCGenerations[k].time += Timing_Time() - t0;
}

static void RunCollection(int32_t k, int32_t frame, bool complete)
{
    if (!g_GCEnabled) {
        s_gc.statsValid = true;
        return;
    }
    size_t words = static_cast<size_t>((g_GCObjectTable.capacity + 31) / 32);
    if (!s_gc.inProgress) {
        s_gc.bitmap.assign(words, 0);
    } else if (s_gc.bitmap.size() < words) {
        s_gc.bitmap.resize(words, 0);
    }

    int64_t t0 = Timing_Time();
    // A budget past what the clock can reach is no deadline.
    int64_t deadline = s_gc.budgetUs > INT64_MAX - t0 ? INT64_MAX : t0 + s_gc.budgetUs;
    if (!s_gc.inProgress) {
        if (k < 0 || k >= GC_GENERATION_COUNT) return;
        g_GCCollectionStamp++;
        s_gc.markDepth = k;
        g_GCGenerations[k].time = 0;
        int32_t lo = INT32_MAX, hi = -1;
        for (int32_t g = 0; g <= k; ++g) {
            lo = std::min(lo, g_GCGenerations[g].lowestSlot);
            hi = std::max(hi, g_GCGenerations[g].highestSlot);
        }
        hi = std::min(hi, g_GCObjectTable.capacity - 1);
        if (hi < lo) s_gc.rangeLo = s_gc.rangeHi = 0;
        else {
            s_gc.rangeLo = lo;
            s_gc.rangeHi = hi + 1;
        }
        ClearWorkList();
        s_gc.inProgress = true;
        g_GCMarkedCount = 0;
        g_GCMarkLimit = k;
        auto& set = g_GCGenerations[k].remembered;
        if (set.HasStorage())
            for (const auto& e : set)
                if ((e.key->m_flags & OBJECT_FLAG_QUEUED) == 0 && !IsMarked(e.key)) e.key->PushToScanList(true, nullptr);
    }
    s_gc.countAtStepStart = g_GCObjectTable.count;

    // This step's extra roots, and the roots still waiting for the container.
    GCGeneration& gen = g_GCGenerations[k];
    gen.rootCount = 0;
    for (ZBObjectBase* r : s_gc.earlyRoots) GC_AddStepRoot(r);
    // The root container is the collector's own: the global's member that
    // names it is game data, which scripts may remove or overwrite. Out of
    // the range it is not swept, and the barrier keeps what it holds there.
    if (g_pGCRootContainer && InRange(g_pGCRootContainer->m_tableSlot)) GC_AddStepRoot(g_pGCRootContainer);
    if (g_GCStepRootsHook) g_GCStepRootsHook();
    for (int32_t i = 0; i < gen.rootCount; ++i) {
        ZBObjectBase* r = gen.roots[i];
        if (r && (r->m_flags & OBJECT_FLAG_QUEUED) == 0 && !IsMarked(r)) r->PushToScanList(true, nullptr);
    }

    // Keep pace with the object growth before looking at the clock.
    int32_t minWork = 0;
    int32_t count = g_GCObjectTable.count;
    if (s_gc.previousCount >= 0) {
        float growth = static_cast<float>(std::max(0, count - s_gc.previousCount));
        s_gc.smoothedGrowth = growth * 3.0f * 0.02f + (1.0f - 0.02f) * s_gc.smoothedGrowth;
        minWork = static_cast<int32_t>(s_gc.smoothedGrowth);
    }
    s_gc.previousCount = count;

    if (!MarkSome(complete, minWork, deadline)) {
        EndStep(k, t0);
        return;
    }

    // The collector thread must be done with its last pass before it takes
    // more. A step that must complete while the thread is still at work does
    // not wait for it: it frees its own garbage on the main thread, and the
    // thread's results are taken in by a later step.
    bool threadBusy = false;
    if (s_gc.thread) {
        if (!ThreadIdle()) {
            if (!complete) {
                EndStep(k, t0);
                return;
            }
            threadBusy = true;
        } else {
            GC_ProcessDecRefList();
        }
    }
    s_gc.freeOnThread = s_gc.threadRequested;
    g_GCMarkLimit = GC_GENERATION_COUNT;
    bool useThread = s_gc.freeOnThread && s_gc.thread != nullptr && !threadBusy;

    KeepHeldByEngine(k);
    // Dispose hooks; what they keep alive survives, the rest is swept now.
    RunDisposeHooks(k);
    MarkAfterDispose(k);
    RunDisposeMethods(k);

    Sweep(k, useThread);

    if (useThread) {
        if (s_gc.toFreeCount > 0) {
            s_gc.thread->requested.fetch_add(1, std::memory_order_release);
            // The pass starts now, not when the thread's rest would end: the
            // next step must not find it still busy.
            Thread_Wake();
        } else {
            s_gc.thread->lastPassTime.store(0, std::memory_order_relaxed);
        }
    }

    // Remembered sets follow the promotion.
    for (int32_t g = k - 2; g >= 0; --g) {
        auto& from = g_GCGenerations[g].remembered;
        if (from.HasStorage())
            for (const auto& e : from) g_GCGenerations[g + 1].remembered.Insert(e.key, e.value);
        from.Init();
    }
    if (k >= 2) PromoteAndCompact(k);

    UpdateStatistics(k, frame);
    EndStep(k, t0);
    s_gc.inProgress = false;
    s_gc.statsValid = true;
}

// A young object once stored in an older one stays in its generation's
// remembered set, and so alive, after the older one lets it go, until a
// collection deep enough to look at the older one sweeps it. Small heaps never
// go deeper by the statistics, so a set grown by this many entries (and at
// least doubled) since then goes one generation deeper.
constexpr int32_t kRememberedGrowthLimit = 32;

static void ChooseNextDepth(int32_t k)
{
    GCGeneration& g = g_GCGenerations[k];
    s_gc.nextDepth = 0;
    for (int32_t y = 0; y < k; ++y) g_GCGenerations[y].rememberedBase = g_GCGenerations[y].remembered.Count();
    const int32_t grown = g.remembered.Count() - g.rememberedBase;
    if (k < 3 && grown > kRememberedGrowthLimit && grown > g.rememberedBase) {
        s_gc.nextDepth = k + 1;
        return;
    }
    if (g.baseMarked == 0) return;
    if (g.marked <= 200 && g.time <= 500) return;
    bool deeper = false;
    double divisor = static_cast<double>(g.baseMarked - g.baseFreed);
    double growth = divisor > 0 ? static_cast<double>(g.marked - g.freed) / divisor : 0.0;
    if (growth > 2.0) deeper = true;
    if (!deeper && k < 3 && g.marked > 0) {
        if (g.ratio == 0.0f) {
            deeper = true;
        } else if (g.ratio > 0.0f) {
            g.ratio *= 1.1f;
            float h = static_cast<float>(g.freed) / static_cast<float>(g.marked);
            if (h < 4.0f && h / g.ratio < 0.5f) deeper = true;
        }
    }
    if (!deeper && (k == 1 || k == 2) && g_GCGenerations[k - 1].time > 0 &&
        static_cast<double>(g.time) / static_cast<double>(g_GCGenerations[k - 1].time) > 2.0)
        deeper = true;
    if (deeper) s_gc.nextDepth = std::min(k + 1, 3);
}

static void CollectStep(int32_t request)
{
    s_gc.statsValid = false;
    if (!g_GCEnabled) return;
    if (!s_gc.automatic && !s_gc.collectRequested) return;
    bool complete = false;
    if (s_gc.collectRequested || request >= 0) {
        if (s_gc.inProgress) {
            ClearWorkList();
            s_gc.inProgress = false;
            g_GCMarkLimit = GC_GENERATION_COUNT;
        }
        complete = true;
        s_gc.collectRequested = false;
    }
    if (!s_gc.inProgress) {
        int32_t depth = request >= 0 ? request : s_gc.nextDepth;
        if (depth > GC_GENERATION_COUNT - 1) depth = GC_GENERATION_COUNT - 1;
        s_gc.nextDepth = depth;
        for (int32_t g = 0; g < depth; ++g) {
            auto& set = g_GCGenerations[g].remembered;
            if (set.Capacity() > 16 && set.Count() * 16 < set.Capacity()) RebuildSet(set, 16);
        }
    }
    int32_t depth = s_gc.inProgress ? s_gc.markDepth : s_gc.nextDepth;
    RunCollection(depth, s_gc.gcFrame, complete);
    if (s_gc.inProgress) return;
    s_gc.lastDepth = depth;
    ChooseNextDepth(depth);
    // gc_collect called while this collection ran (a dispose method) still
    // asks for the deep one.
    if (s_gc.collectRequested) s_gc.nextDepth = 3;
    s_gc.gcFrame++;
}

void GC_CollectGenerations(int32_t depth)
{
    struct StepFlag {
        StepFlag() { s_gc.inStep = true; }
        ~StepFlag() { s_gc.inStep = false; }
    };
    {
        StepFlag flag;
        CollectStep(depth);
    }
    RethrowPending();
}

void GC_Collect()
{
    if (!g_GCEnabled || g_GCSettings.headless) return;
    bool saved = s_gc.automatic;
    s_gc.automatic = true;
    try {
        GC_CollectGenerations(GC_GENERATION_COUNT - 1);
    } catch (...) {
        s_gc.automatic = saved;
        throw;
    }
    if (s_gc.thread) {
        GC_WaitForThread();
        GC_ProcessDecRefList();
    }
    s_gc.automatic = saved;
}

// ---------------------------------------------------------------------------
// Global roots and lifecycle

void GC_CreateGlobalRoots(uint32_t slotCount, bool startThread)
{
    // "-headless" runs without automatic collection.
    if (!g_GCSettings.autoCollect) s_gc.automatic = false;
    int32_t savedGeneration = s_gc.allocGeneration;
    s_gc.allocGeneration = GC_GENERATION_COUNT - 1;
    for (int32_t g = 0; g < GC_GENERATION_COUNT; ++g) g_GCGenerations[g].number = g;
    ZBObjectBase* global = ZBObjectBase_Alloc(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT, slotCount > 0);
    auto* root = new GCObjectContainer();
    g_pGlobalObject = global;
    g_pGCRootContainer = root;
    global->AddObject("ObjectContainer", root, PROP_DEFAULT);
    if (g_GCEnabled) {
        g_GCGenerations[global->m_generation].AddObject(global);
        if (startThread) GC_StartThread();
    }
    std::vector<ZBObjectBase*> early;
    early.swap(s_gc.earlyRoots);
    for (ZBObjectBase* o : early) GC_AddRoot(o);
    s_gc.allocGeneration = savedGeneration;
}

void GC_ClearGlobalRoots()
{
    if (s_gc.thread) {
        GC_WaitForThread();
        GC_ProcessDecRefList();
    }
    if (g_pGlobalObject) {
        for (int32_t g = 0; g <= g_pGlobalObject->m_generation && g < GC_GENERATION_COUNT; ++g)
            g_GCGenerations[g].RemoveObject(g_pGlobalObject);
        g_pGlobalObject->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
    g_pGlobalObject = nullptr;
    g_pGCRootContainer = nullptr;
    s_gc.earlyRoots.clear();
    s_gc.extraRootOwners.clear();
    g_pObjectPrototype = nullptr;
    g_pMethodPrototype = nullptr;
    ZBObject_ForgetPrototypeCells();
    if (g_GCForgetRootsHook) g_GCForgetRootsHook();
}

void GC_ResetGenerations()
{
    if (s_gc.thread) {
        GC_WaitForThread();
        GC_ProcessDecRefList();
    }
    if (s_gc.inProgress) {
        ClearWorkList();
        s_gc.inProgress = false;
        g_GCMarkLimit = GC_GENERATION_COUNT;
    }
    s_gc.nextDepth = 0;
    s_gc.gcFrame = 0;
    for (GCGeneration& g : g_GCGenerations) {
        if (g.remembered.HasStorage())
            for (const auto& e : g.remembered) e.key->m_flags &= ~OBJECT_FLAG_REMEMBERED;
        g.remembered.Init();
        g.rootCount = 0;
        g.lowestSlot = INT32_MAX;
        g.highestSlot = -1;
        g.baseMarked = g.baseFreed = g.marked = g.freed = 0;
        g.ratio = 4096.0f;
        g.rememberedBase = 0;
    }
}

void GC_DeletePendingFrees()
{
    if (s_gc.thread) {
        GC_WaitForThread();
        GC_ProcessDecRefList();
    }
    ZBObjectBase_DeleteReuseLists();
}

// ---------------------------------------------------------------------------
// Settings and statistics

void GC_SetAutomatic(bool on)
{
    s_gc.automatic = on;
}

bool GC_IsAutomatic()
{
    return s_gc.automatic;
}

void GC_RequestCollection()
{
    s_gc.collectRequested = true;
    s_gc.nextDepth = 3;
}

void GC_SetTargetFrameTime(int64_t us)
{
    s_gc.budgetUs = us < 0 ? 0 : us;
}

int64_t GC_GetTargetFrameTime()
{
    return s_gc.budgetUs;
}

void GC_SetThreadFreeRequested(bool on)
{
    s_gc.threadRequested = on;
}

bool GC_FreesOnThread()
{
    return s_gc.freeOnThread && s_gc.thread != nullptr;
}

bool GC_CollectionInProgress()
{
    return s_gc.inProgress;
}

void GC_GetStats(GCStats* out)
{
    memset(out, 0, sizeof(*out));
    int32_t k = s_gc.lastDepth;
    if (s_gc.statsValid && k >= 0 && k < GC_GENERATION_COUNT) {
        out->objectsTouched = g_GCGenerations[k].marked;
        out->objectsCollected = g_GCGenerations[k].freed;
        out->traversalTime = g_GCGenerations[k].time;
    }
    out->collectionTime = s_gc.thread ? s_gc.thread->lastPassTime.load(std::memory_order_relaxed) : 0;
    out->gcFrame = s_gc.gcFrame;
    out->generationCollected = k;
    out->numGenerations = GC_GENERATION_COUNT;
    int32_t left = g_GCObjectTable.count;
    for (int32_t s = 0; s < g_GCObjectTable.capacity && left > 0; ++s) {
        ZBObjectBase* o = g_GCObjectTable.objects[s];
        if (o == nullptr) continue;
        --left;
        if (o->m_generation >= 0 && o->m_generation < GC_GENERATION_COUNT) out->objectsInGeneration[o->m_generation]++;
    }
}
