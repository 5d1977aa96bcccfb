// Short pieces of work (a function and its data) run on a pool of worker
// threads, or on the main thread in the spare time of its frame wait. Jobs
// may hold a reference on a TaskToken and may wait until tokens are gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/Thread.h"

class Mutex;

using JobEntry = void (*)(void* data);

struct Job {
    int64_t id;
    JobEntry entry;
    void* data;
    int32_t token;          // the token this job holds a reference on; -1 none
    int32_t* dependencies;  // tokens that must be gone before it starts; null when none
    int32_t dependencyCount;
};

class JobManager;

// One job queue: a ring of jobs guarded by its "JobWorker" lock, with a thread
// of its own or (index -1) run by the main thread.
class JobWorker {
public:
    JobWorker(JobManager* manager, int32_t index, bool withThread);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job; its id, or -1 for a null entry or when out of memory.
    int64_t PushJob(JobEntry entry, void* data, int32_t token, const int32_t* dependencies, int32_t count);
    // Runs the first ready job. True when a job ran or the queue was empty;
    // false when every queued job still waits for a token.
    bool RunNextJob();

    // Starts the thread; false when it could not be made. Such a queue then
    // takes no jobs (TakesJobs), which go to a queue that runs.
    bool Start();
    void Stop();  // asks the thread to end and joins it
    bool TakesJobs() const { return !m_startFailed.load(std::memory_order_acquire); }
    static int64_t ThreadMain(CThread* thread);
    // The thread's rest between rounds: until a job is queued or a stop is
    // asked when the queue is empty, a short while when its jobs wait for tokens.
    void WaitForWork();

    int32_t Count() const { return m_count.load(); }
    int32_t Capacity() const { return m_capacity; }
    int32_t Index() const { return m_index; }

private:
    JobManager* m_manager;
    Job** m_ring = nullptr;
    int32_t m_head = 0;
    int32_t m_tail = 0;
    std::atomic<int32_t> m_count{0};
    int32_t m_capacity = 0;
    int32_t m_index;
    Mutex* m_lock = nullptr;  // "JobWorker"

    // The worker's thread and its stop request (read and written under "TermMutex").
    bool m_withThread;
    CThread m_thread;  // "Job Worker Thread" with its "TermMutex" stop flag
    std::atomic<bool> m_startFailed{false};

    // Wakes the resting thread: a push or a stop signals it under m_wakeLock.
    void Wake(bool stop);
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_wakeStop = false;
};

class JobManager {
public:
    JobManager();
    // Stops and joins the worker threads; jobs still queued are dropped.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Creates max(hardware threads - 2, 1) workers and the main-thread queue.
    // hardwareThreads < 1 asks the system for its count of logical processors.
    void Init(int32_t hardwareThreads = 0);
    // Starts the worker threads (once; later calls do nothing). Jobs for the
    // workers go to those whose thread started, to the main-thread queue
    // when none did.
    void StartWorkers();
    // Leaves the threads unstarted until a job for a worker is added: a run
    // that never adds one never makes them.
    void StartWorkersOnFirstJob() { m_startOnFirstJob = true; }

    int64_t AddJob(JobEntry entry, void* data, int32_t token, const int32_t* dependencies, int32_t count,
                   bool mainThread);
    // A new token with one reference; its id is not one of a live token.
    int32_t CreateTaskToken();
    // The id the next token tries first (tests of the ids' wrap).
    void SetNextTaskToken(int32_t id) { m_nextToken.store(id); }
    void ReleaseTaskToken(int32_t token);
    // Runs main-thread jobs until the queue is empty or the budget (microseconds)
    // is spent; returns the microseconds left (>= 0).
    int64_t RunMainThreadJobs(int64_t budget);

    static int32_t WorkerCountFor(int32_t hardwareThreads);
    int32_t WorkerCount() const { return m_workerCount; }
    JobWorker* Worker(int32_t index) const { return index < 0 ? m_mainQueue : m_workers[index]; }
    bool TokenExists(int32_t token);

    // The clock the main-thread budget is measured on (microseconds).
    using Clock = int64_t (*)();
    void SetClock(Clock clock) { m_clock = clock; }

private:
    friend class JobWorker;
    void AcquireTaskToken(int32_t token);
    bool AnyTokenExists(const int32_t* tokens, int32_t count);

    JobWorker** m_workers = nullptr;
    int32_t m_workerCount = 0;
    JobWorker* m_mainQueue = nullptr;
    std::unordered_map<int32_t, int32_t> m_tokens;  // token id -> references
    Mutex* m_lock = nullptr;                         // "JobManager": guards m_tokens
    std::atomic<int32_t> m_nextToken{0};
    Clock m_clock;
    std::once_flag m_started;
    std::atomic<bool> m_startOnFirstJob{false};
};

// The process's job manager (start-up constructs it); null until then.
extern JobManager* g_pJobManager;

// Waits on the main thread until done() holds, running the main-thread
// queue's jobs meanwhile: with no worker thread started, a job being waited
// for sits in that queue, which nothing else runs during the wait. A job's
// exception is logged on the error console, prefixed with who.
void JobManager_WaitOnMainThread(const std::function<bool()>& done, const char* who);
