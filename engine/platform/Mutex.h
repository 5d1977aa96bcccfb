// Named, re-entrant locks. Process-wide locks are held in a pointer that stays
// null until the first use creates the lock (see Mutex_LockLazy).
#pragma once

#include <mutex>

class Mutex {
public:
    // Allocates the underlying lock; the label documents the lock and is not stored.
    static Mutex* Init(Mutex* mutex, const char* label);
    static void Destroy(Mutex* mutex);

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    std::recursive_mutex m_lock;
};

// Creates *slot on first use (labelled), then enters it. Returns the lock.
Mutex* Mutex_LockLazy(Mutex** slot, const char* label);
// Creates *slot on first use without entering it.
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
