/*
 * Keeps a table of registered objects, whose slots are reused through a stack of free indices, and
 * a separate stack of the containers being stored into. An object leaves the table through the
 * slot number it carries in m_tableSlot, so no search is needed. Roots go to the global root
 * container and are dropped while there is none.
 */
#include "objects/GC.h"

#include <cstring>

#include "objects/ZBObjectBase.h"
#include "platform/MemoryManager.h"

GCObjectTable g_GCObjectTable;
bool g_GCEnabled = true;
uint32_t g_GCCollectionStamp = 1;
GCObjectContainer* g_pGCRootContainer = nullptr;

static int32_t s_allocGeneration = 0;

// The container stack: the objects into which values are being stored.
static ZBObjectBase** s_containers = nullptr;
static int32_t s_containerCount = 0;
static int32_t s_containerCapacity = 0;

// Runs only with the free stack empty. The first growth pushes slots 127 down to 0, so slot 0 is
// handed out first; the next doubles to 256 and starts at 128.
static void Table_Grow(GCObjectTable* table)
{
    int32_t oldCap = table->capacity;
    int32_t newCap = oldCap == 0 ? 128 : oldCap * 2;
    table->objects = static_cast<ZBObjectBase**>(MEM_REALLOC(table->objects, sizeof(ZBObjectBase*) * newCap));
    memset(table->objects + oldCap, 0, sizeof(ZBObjectBase*) * (newCap - oldCap));
    // One entry per slot, so GC_UnregisterObject can push without checking for room.
    table->freeSlots = static_cast<int32_t*>(MEM_REALLOC(table->freeSlots, sizeof(int32_t) * newCap));
    // New slots go on the free stack with the lowest on top.
    for (int32_t slot = newCap - 1; slot >= oldCap; --slot) table->freeSlots[table->freeCount++] = slot;
    table->capacity = newCap;
}

// The object itself is not changed: the caller must keep the returned slot in m_tableSlot, or
// GC_UnregisterObject will not find the entry.
int32_t GC_RegisterObject(GCObjectTable* table, ZBObjectBase* object)
{
    if (table->freeCount == 0) Table_Grow(table);
    int32_t slot = table->freeSlots[--table->freeCount];
    table->objects[slot] = object;
    table->count++;
    return slot;
}

void GC_UnregisterObject(GCObjectTable* table, ZBObjectBase* object)
{
    int32_t slot = object->m_tableSlot;
    // An object that does not hold this slot in this table is ignored, so a repeated call cannot
    // push the slot as free twice.
    if (slot < 0 || slot >= table->capacity || table->objects[slot] != object) return;
    table->objects[slot] = nullptr;
    table->freeSlots[table->freeCount++] = slot;
    table->count--;
    if (slot < table->cursor) table->cursor = slot;
    object->m_tableSlot = -1;
}

int32_t GC_GetAllocGeneration()
{
    return s_allocGeneration;
}

void GC_SetAllocGeneration(int32_t generation)
{
    s_allocGeneration = generation;
}

void GC_WriteBarrier(ZBObjectBase* container, ZBObjectBase* child)
{
    // Marking and the remembered sets come with the collector; the barrier is
    // already called at every store so nothing else changes then.
    (void)container;
    (void)child;
}

void GC_PushContainer(ZBObjectBase* object)
{
    if (!g_GCEnabled) return;
    if (s_containerCount == s_containerCapacity) {
        s_containerCapacity = s_containerCapacity == 0 ? 1 : s_containerCapacity * 2;
        s_containers = static_cast<ZBObjectBase**>(MEM_REALLOC(s_containers, sizeof(ZBObjectBase*) * s_containerCapacity));
    }
    s_containers[s_containerCount++] = object;
}

// Does not look at g_GCEnabled, so a caller whose push was skipped must not pop.
void GC_PopContainers(int32_t n)
{
    s_containerCount -= n;
    if (s_containerCount < 0) s_containerCount = 0;
}

ZBObjectBase* GC_CurrentContainer()
{
    return s_containerCount > 0 ? s_containers[s_containerCount - 1] : nullptr;
}

void GC_AddRoot(ZBObjectBase* object)
{
    if (g_pGCRootContainer == nullptr || object == nullptr) return;
    g_pGCRootContainer->Insert(object);
    GC_WriteBarrier(g_pGCRootContainer, object);
}

void GC_RemoveRoot(ZBObjectBase* object)
{
    if (g_pGCRootContainer == nullptr || object == nullptr) return;
    g_pGCRootContainer->Remove(object);
}

// The flag is remembered so that the destructor matches this push even if g_GCEnabled changes
// inside the scope.
GCContainerScope::GCContainerScope(ZBObjectBase* object) : pushed(g_GCEnabled)
{
    GC_PushContainer(object);
}

GCContainerScope::~GCContainerScope()
{
    if (pushed) GC_PopContainers(1);
}
