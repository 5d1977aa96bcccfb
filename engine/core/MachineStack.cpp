/*
 * Looks up the lowest stack address once per thread, then measures how far the current frame lies
 * above it.
 */
#include "core/MachineStack.h"

#include <pthread.h>

namespace {

// The lowest address of the calling thread's stack, 0 when unknown.
uintptr_t MachineStack_Low()
{
    thread_local const uintptr_t low = [] {
        uintptr_t at = 0;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return at;
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0) at = reinterpret_cast<uintptr_t>(base);
        pthread_attr_destroy(&attr);
        return at;
    }();
    return low;
}

}  // namespace

bool MachineStack_HasRoom(int32_t margin)
{
    const uintptr_t low = MachineStack_Low();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // An unknown base, or a frame below it, counts as room; the unsigned subtraction would
    // otherwise wrap.
    return low == 0 || here < low || here - low >= static_cast<uintptr_t>(margin);
}
