// Named, re-entrant locks (a std::recursive_mutex stands in for the kernel's
// critical section). Process-wide locks are held in a pointer that stays
// null until the first use creates the lock (see Mutex_LockLazy).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

class Mutex {
public:
    // With a null mutex, allocates a new lock record (C run-time memory, so that
    // the memory manager can make its own locks); the label is not stored.
    static Mutex* Init(Mutex* mutex, const char* label);
    // Ends the lock and releases its record (one made by Init).
    static void Destroy(Mutex* mutex);

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    // Enters the lock unless another thread holds it for longer than wait
    // (tried each millisecond: the plain lock stays as cheap as it was).
    bool TryLockFor(std::chrono::milliseconds wait);

private:
    std::recursive_mutex m_lock;
};

// Creates *slot on first use (labelled), then enters it. Returns the lock.
Mutex* Mutex_LockLazy(Mutex** slot, const char* label);
// Creates *slot on first use without entering it. Two threads racing on the
// first use agree on one lock.
Mutex* Mutex_GetLazy(Mutex** slot, const char* label);

// Scope guard for a Mutex.
class MutexGuard {
public:
    explicit MutexGuard(Mutex* m) : m_mutex(m) { if (m_mutex) m_mutex->Lock(); }
    ~MutexGuard() { if (m_mutex) m_mutex->Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* m_mutex;
};

// Holds the process-wide lock *Slot (made on first use, labelled) for a scope.
// The thread enters it once: holds inside its first one only count, so the
// many nested holds of a busy lock cost no lock call.
template <Mutex** Slot, const char* Label>
class ThreadHeldLock {
public:
    static void Enter()
    {
        if (t_depth++ == 0) Mutex_LockLazy(Slot, Label);
    }
    static void Leave()
    {
        if (--t_depth == 0) (*Slot)->Unlock();
    }
    ThreadHeldLock() { Enter(); }
    ~ThreadHeldLock() { Leave(); }
    ThreadHeldLock(const ThreadHeldLock&) = delete;
    ThreadHeldLock& operator=(const ThreadHeldLock&) = delete;

private:
    static inline thread_local int32_t t_depth = 0;
};

// The data-structure lock ("DsMutex"); Lock returns its argument so that a scope
// guard can be built on the call.
extern Mutex* g_pDsMutex;
inline constexpr char kDsMutexName[] = "DsMutex";
void* DsMutex_Lock(void* arg);
void DsMutex_Unlock();
