// The record through which the engine starts its own threads, and the plain
// thread sleep. std::thread and nanosleep stand in for the kernel's threads
// and sleep.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Thread_Id.h"

class Mutex;

class CThread {
public:
    using Entry = int64_t (*)(CThread* thread);

    // Makes the thread's "TermMutex"; the other fields start zero.
    CThread();
    // Joins a thread that is still joinable and releases the stop lock.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts entry(this) on a new thread. Priority kinds: 0 below normal,
    // 1 normal, 2 time critical, anything else leaves the default.
    bool Start(Entry entry, void* userData, const char* name, int priorityKind);
    // Waits for the thread without a time-out.
    void Join();

    // The stop protocol: the owner asks under the stop lock, the body reads the
    // flag under the same lock at the top of each round of its loop.
    void RequestStop();
    bool StopRequested();

    std::thread m_handle;
    uint32_t m_lastError = 0;             // system error when the start failed
    bool m_stop = false;
    std::atomic<bool> m_running{false};   // set by Start, cleared when entry returns
    void* m_pUserData = nullptr;
    Entry m_entry = nullptr;
    Mutex* m_pTermMutex = nullptr;        // "TermMutex"
    int64_t m_exitCode = 0;               // entry's result
    int m_priorityKind = -1;
};

// The system sleep.
void Thread_Sleep(int milliseconds);
