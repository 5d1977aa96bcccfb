// The collector's hooks that the value layer calls: object registration, the
// write barrier, the container stack and the roots. They keep the object table
// and the container stack now; marking and sweeping come with the collector.
#pragma once

#include <cstdint>

class ZBObjectBase;
class GCObjectContainer;

struct GCObjectTable {
    ZBObjectBase** objects = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;       // registered objects
    int32_t cursor = 0;      // lowest slot that may be free
    int32_t* freeSlots = nullptr;
    int32_t freeCount = 0;
};

extern GCObjectTable g_GCObjectTable;
extern bool g_GCEnabled;
extern uint32_t g_GCCollectionStamp;
// The runtime's global root container (created by the game data loader).
extern GCObjectContainer* g_pGCRootContainer;

int32_t GC_RegisterObject(GCObjectTable* table, ZBObjectBase* object);
void GC_UnregisterObject(GCObjectTable* table, ZBObjectBase* object);
int32_t GC_GetAllocGeneration();
void GC_SetAllocGeneration(int32_t generation);

void GC_WriteBarrier(ZBObjectBase* container, ZBObjectBase* child);

void GC_PushContainer(ZBObjectBase* object);
void GC_PopContainers(int32_t n);
ZBObjectBase* GC_CurrentContainer();

void GC_AddRoot(ZBObjectBase* object);
void GC_RemoveRoot(ZBObjectBase* object);

// Scope form: pushes a container (when the collector is enabled), pops it on exit.
struct GCContainerScope {
    bool pushed;
    explicit GCContainerScope(ZBObjectBase* object);
    ~GCContainerScope();
    GCContainerScope(const GCContainerScope&) = delete;
    GCContainerScope& operator=(const GCContainerScope&) = delete;
};
