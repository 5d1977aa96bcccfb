// The generational, incremental mark-and-sweep collector of script-visible
// objects: the object table, five generations with remembered sets, the write
// barrier, the container stack, the roots, the per-frame step with its depth
// policy, and the "GC Thread" that frees swept objects while the game goes on.
//
// Threads: everything here runs on the main thread except GC_ThreadMain and
// ZBObjectBase::ThreadRelease. Work that touches main-thread tables (weak
// references, reuse lists, value-record free list, string counts) happens in
// ZBObjectBase::PreFree before the hand-over or in GC_ProcessDecRefList after it.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "platform/CHashMap.h"

class ZBObjectBase;
class GCObjectContainer;

constexpr int32_t GC_GENERATION_COUNT = 5;

struct GCObjectTable {
    ZBObjectBase** objects = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;       // registered objects
    int32_t cursor = 0;      // where the search for an empty slot starts
    int32_t* freeSlots = nullptr;
    int32_t freeCount = 0;
    int32_t freeCapacity = 0;
};

struct GCGeneration {
    // Objects of this generation referenced from older ones, and older objects
    // that reference objects younger than this generation.
    CHashMap<ZBObjectBase*, ZBObjectBase*> remembered{16};
    ZBObjectBase** roots = nullptr;  // extra roots gathered at each step
    int32_t rootCount = 0;
    int32_t rootCapacity = 0;
    int32_t number = 0;
    int32_t lowestSlot = INT32_MAX;
    int32_t highestSlot = -1;
    int32_t lastFrame = -1;
    int32_t baseMarked = 0;
    int32_t baseFreed = 0;
    int32_t marked = 0;
    int32_t freed = 0;
    float ratio = 4096.0f;
    int64_t time = 0;  // microseconds of marking and sweeping
    // Entries of the remembered set when a collection deeper than this
    // generation last completed (the set's stale entries went then).
    int32_t rememberedBase = 0;

    void ExtendIndexRange(int32_t slot);
    void AddObject(ZBObjectBase* object);
    void RemoveObject(ZBObjectBase* object);
};

// What the collector thread hands back to the main thread: value records to
// return to the free list, values to release (strings, owned pointers), and the
// recycled plain objects per kind.
struct GCFreeBatch {
    RValue* recordHead = nullptr;
    RValue* recordTail = nullptr;
    int64_t recordCount = 0;
    RValue* values = nullptr;  // copies of the values to release
    int32_t valueCount = 0;
    int32_t valueCapacity = 0;
    ZBObjectBase* pendingHead[30] = {};
    ZBObjectBase* pendingTail[30] = {};

    // Queues a value whose release must happen on the main thread (nothing for
    // the other kinds) and leaves v unset.
    void TakeValue(RValue* v);
    void AddRecord(RValue* record);
};

// Figures for gc_get_stats.
struct GCStats {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime;  // the collector thread's last pass, microseconds
    int32_t gcFrame;
    int32_t generationCollected;
    int32_t numGenerations;
    int32_t objectsInGeneration[GC_GENERATION_COUNT];
};

extern GCObjectTable g_GCObjectTable;
// Marking state read by ZBObjectBase::MarkThis: objects of a higher generation
// are skipped unless forced; the number marked so far; and, while objects whose
// dispose hook just ran are marked, their disposed flag stays.
extern int32_t g_GCMarkLimit;
extern int32_t g_GCMarkedCount;
extern bool g_GCKeepDisposedFlag;
extern GCGeneration g_GCGenerations[GC_GENERATION_COUNT];
extern bool g_GCEnabled;
extern uint32_t g_GCCollectionStamp;
// The runtime's global root container (created with the global struct).
extern GCObjectContainer* g_pGCRootContainer;

int32_t GC_RegisterObject(GCObjectTable* table, ZBObjectBase* object);
// Frees the object's table slot (if it holds it) and takes it out of the
// remembered sets and the work list.
void GC_UnregisterObject(GCObjectTable* table, ZBObjectBase* object);
// Gives a newly registered object the allocation generation and stamp.
void GC_InitNewObject(ZBObjectBase* object);
int32_t GC_GetAllocGeneration();
void GC_SetAllocGeneration(int32_t generation);
// Takes the object out of every remembered set and the work list.
void GC_RemoveFromGenerations(ZBObjectBase* object);

void GC_WriteBarrier(ZBObjectBase* container, ZBObjectBase* child);
// Queues a value's object for marking (arrays by their owner).
void RValue_PushToScanList(const RValue* value, ZBObjectBase* source);
// Marks everything on the work list (and what it reaches) into the bitmap.
void GC_DrainScanList(uint32_t* bitmap, int32_t bitmapBits);

void GC_PushContainer(ZBObjectBase* object);
void GC_PopContainers(int32_t n);
ZBObjectBase* GC_CurrentContainer();
// The container stack's depth, and a cut back to a depth taken before (a
// catch goes on with the stack as it was when its try block opened).
int32_t GC_ContainerDepth();
void GC_CutContainers(int32_t depth);

void GC_AddRoot(ZBObjectBase* object);
void GC_RemoveRoot(ZBObjectBase* object);

// Creates the global struct (slotCount direct slots) and the root container in
// generation 4, links them and enters the global struct in generation 4's
// remembered set; starts the collector thread when startThread is set.
void GC_CreateGlobalRoots(uint32_t slotCount, bool startThread);

// One step: -1 continues or starts the automatic collection within the budget;
// 0..4 runs a collection of that depth to its end.
void GC_CollectGenerations(int32_t depth);
// A full collection, waiting for the collector thread.
void GC_Collect();
void GC_ProcessDecRefList();
void GC_ClearGlobalRoots();
void GC_ResetGenerations();
void GC_DeletePendingFrees();

// The collector thread.
bool GC_StartThread();
void GC_StopThread();
bool GC_ThreadRunning();
// Waits until the thread has finished every pass handed to it.
void GC_WaitForThread();

// Settings.
void GC_SetAutomatic(bool on);
bool GC_IsAutomatic();
void GC_RequestCollection();  // gc_collect: the next step is a complete depth-3 collection
void GC_SetTargetFrameTime(int64_t us);
int64_t GC_GetTargetFrameTime();
// debug_event "MultithreadGCOn"/"MultithreadGCOff": applied at the end of the next marking.
void GC_SetThreadFreeRequested(bool on);
bool GC_FreesOnThread();
bool GC_CollectionInProgress();
void GC_GetStats(GCStats* out);

// Adds an extra root to the collection of this step.
void GC_AddStepRoot(ZBObjectBase* object);
// Called at each collection step, so that a module that holds a value outside
// every container (the pending script exception) adds its object with
// GC_AddStepRoot; set by that module.
extern void (*g_GCStepRootsHook)();
// Called when the global roots go, so that a module above that keeps a root
// object of its own (the instance prototype) forgets it; set by that module.
extern void (*g_GCForgetRootsHook)();

// The launch settings the collector follows, handed in by the runner.
struct GCSettings {
    bool headless = false;    // GC_Collect does nothing
    bool autoCollect = true;  // false: the collection is not automatic once the roots exist
};
extern GCSettings g_GCSettings;

// Scope form: pushes a container (when the collector is enabled), pops it on exit.
struct GCContainerScope {
    bool pushed;
    explicit GCContainerScope(ZBObjectBase* object);
    ~GCContainerScope();
    GCContainerScope(const GCContainerScope&) = delete;
    GCContainerScope& operator=(const GCContainerScope&) = delete;
};
