#include "platform/Mutex.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

Mutex* g_pDsMutex = nullptr;

Mutex* Mutex::Init(Mutex* mutex, const char* /*label*/)
{
    if (mutex != nullptr) return mutex;
    // The memory manager's own locks are made through here, so the record must
    // not come from the memory manager.
    void* raw = malloc(sizeof(Mutex));
    if (raw == nullptr) return nullptr;
    return new (raw) Mutex();
}

void Mutex::Destroy(Mutex* mutex)
{
    if (mutex == nullptr) return;
    mutex->~Mutex();
    // Every record comes from Init's C run-time block. Handing it to the memory
    // manager would have it look for a header in the bytes before the block,
    // which belong to the heap's neighbouring block (another thread's data).
    free(mutex);
}

bool Mutex::TryLockFor(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!m_lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Mutex* Mutex_GetLazy(Mutex** slot, const char* label)
{
    std::atomic_ref<Mutex*> ref(*slot);
    Mutex* m = ref.load(std::memory_order_acquire);
    if (m != nullptr) return m;
    Mutex* made = Mutex::Init(nullptr, label);
    if (ref.compare_exchange_strong(m, made, std::memory_order_acq_rel)) return made;
    Mutex::Destroy(made);  // another thread made it first
    return m;
}

Mutex* Mutex_LockLazy(Mutex** slot, const char* label)
{
    Mutex* m = Mutex_GetLazy(slot, label);
    m->Lock();
    return m;
}

void* DsMutex_Lock(void* arg)
{
    Mutex_LockLazy(&g_pDsMutex, kDsMutexName);
    return arg;
}

void DsMutex_Unlock()
{
    if (g_pDsMutex) g_pDsMutex->Unlock();
}
