// The engine's one allocator: every allocation carries its caller's source file
// and line; small requests come from fixed-size pools, the rest are heap blocks
// with a 32-byte header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MemoryManager {

void* Alloc(uint64_t size, const char* file, int line, bool clear);
void* AllocAligned(uint64_t size, int alignment, const char* file, int line, bool clear);
void Free(void* p);
void* ReAlloc(void* p, uint64_t size, const char* file, int line);
void* Resize(void** pp, uint64_t size, const char* file, int line);
bool IsAllocated(const void* p);
void FreeOwned(void** pp);

void Init();
void FrameTick();
int64_t PoolFreeBytes();
void TraceEvent(const char* format, ...);

using DumpCallback = void (*)(void* user, const char* name, int64_t value);
void DumpMemory(DumpCallback callback, void* user, bool quiet);

// The fatal-error report for a failed allocation (printf-style, then an abort flag).
using FatalCallback = void (*)(const char* format, ...);
void SetFatalCallback(FatalCallback cb);

}  // namespace MemoryManager

extern "C" {
void* MemoryManager_Malloc(size_t size);
void* MemoryManager_Calloc(size_t count, size_t size);
void* MemoryManager_Realloc(void* p, size_t size);
char* MemoryManager_Strdup(const char* text);
}

#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_CLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define MEM_FREE(p) MemoryManager::Free(p)
