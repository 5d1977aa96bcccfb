#include "platform/Mutex.h"

#include <new>

Mutex* Mutex::Init(Mutex* mutex, const char* /*label*/)
{
    if (mutex == nullptr) mutex = new (std::nothrow) Mutex();
    return mutex;
}

void Mutex::Destroy(Mutex* mutex)
{
    delete mutex;
}

Mutex* Mutex_GetLazy(Mutex** slot, const char* label)
{
    if (*slot == nullptr) *slot = Mutex::Init(nullptr, label);
    return *slot;
}

Mutex* Mutex_LockLazy(Mutex** slot, const char* label)
{
    Mutex* m = Mutex_GetLazy(slot, label);
    m->Lock();
    return m;
}
