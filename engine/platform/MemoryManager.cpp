// Provisional heap-only implementation; the pooled manager replaces it.
#include "platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace MemoryManager {

static FatalCallback s_fatal = nullptr;

void* Alloc(uint64_t size, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    return clear ? calloc(1, size) : malloc(size);
}
void* AllocAligned(uint64_t size, int alignment, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p && clear) memset(p, 0, size);
    return p;
}
void Free(void* p) { free(p); }
void* ReAlloc(void* p, uint64_t size, const char*, int) { return realloc(p, size); }
void* Resize(void** pp, uint64_t size, const char* f, int l) { return *pp = ReAlloc(*pp, size, f, l); }
bool IsAllocated(const void*) { return false; }
void FreeOwned(void** pp) { if (*pp) Free(*pp); }
void Init() {}
void FrameTick() {}
int64_t PoolFreeBytes() { return 0; }
void TraceEvent(const char*, ...) {}
void DumpMemory(DumpCallback, void*, bool) {}
void SetFatalCallback(FatalCallback cb) { s_fatal = cb; }

}  // namespace MemoryManager

extern "C" {
void* MemoryManager_Malloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
void* MemoryManager_Calloc(size_t count, size_t size) { return MemoryManager::Alloc(count * size, __FILE__, __LINE__, true); }
void* MemoryManager_Realloc(void* p, size_t size) { return MemoryManager::ReAlloc(p, size, __FILE__, __LINE__); }
char* MemoryManager_Strdup(const char* text)
{
    size_t n = strlen(text) + 1;
    char* p = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, true));
    if (p) memcpy(p, text, n);
    return p;
}
}
