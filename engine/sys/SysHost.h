// What the OS layers borrow from the engine above them: the allocator of the
// texts they hand back (callers free them with the engine's allocator) and
// the error and debug consoles. The platform layer lends both as it starts
// (platform/Console.cpp, platform/MemoryManager.cpp); until then texts come
// from malloc and error lines go to standard error.
#pragma once

#include <cstddef>

struct SysHost {
    void* (*alloc)(size_t size);
    void (*free)(void* block);
    void (*errorLine)(const char* text);
    void (*debugLine)(const char* text);
};
// Filled by platform/Console.cpp and platform/MemoryManager.cpp at start-up.
extern SysHost g_SysHost;

void* SysHost_Alloc(size_t size);
void SysHost_Free(void* block);
void SysHost_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SysHost_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
