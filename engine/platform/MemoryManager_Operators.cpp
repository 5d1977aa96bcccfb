// The global allocation operators: every new and delete of the process goes
// to the memory manager, so objects start zero-filled. Kept apart from the
// manager because a program that links the engine as a shared library must
// define them itself: the dynamic linker finds the sanitizer runtime's
// operators before a shared library's.
#include <cstdint>
#include <new>

#include "platform/MemoryManager.h"

static void* NewAligned(size_t size, std::align_val_t align)
{
    size_t a = (size_t)align;
    if (a > (size_t)INT32_MAX) throw std::bad_alloc();
    void* p = MemoryManager::AllocAligned(size ? size : 1, (int)a, __FILE__, __LINE__, true);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

template <typename F>
static void* NoThrow(F f) noexcept
{
    try {
        return f();
    } catch (...) {
        return nullptr;
    }
}

void* operator new(size_t size) { return MemoryManager_New(size); }
void* operator new[](size_t size) { return MemoryManager_NewArray(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NoThrow([=] { return MemoryManager_New(size); }); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NoThrow([=] { return MemoryManager_NewArray(size); }); }
void* operator new(size_t size, std::align_val_t al) { return NewAligned(size, al); }
void* operator new[](size_t size, std::align_val_t al) { return NewAligned(size, al); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return NoThrow([=] { return NewAligned(size, al); }); }
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return NoThrow([=] { return NewAligned(size, al); }); }

void operator delete(void* p) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p) noexcept { MemoryManager_Delete(p); }
void operator delete(void* p, size_t) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p, size_t) noexcept { MemoryManager_Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryManager_Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryManager_Delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { MemoryManager_Delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager_Delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager_Delete(p); }
