#include "platform/JobManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "platform/Timing.h"

JobManager* g_pJobManager = nullptr;

static std::atomic<int64_t> s_nextJobId{0};

// Token misuse and allocation failures are written on the error console and
// otherwise ignored: they may happen on a worker thread or under the
// "JobManager" lock, where a script exception must not be thrown.
static void FreeJob(Job* job)
{
    if (job->dependencies) MEM_FREE(job->dependencies);
    MEM_FREE(job);
}

// ---- JobWorker ---------------------------------------------------------------

JobWorker::JobWorker(JobManager* manager, int32_t index, bool withThread)
    : m_manager(manager), m_index(index), m_withThread(withThread)
{
    m_ring = static_cast<Job**>(MEM_ALLOC_CLEAR(8 * sizeof(Job*)));
    m_capacity = m_ring ? 8 : 0;
    m_lock = Mutex::Init(nullptr, "JobWorker");
}

JobWorker::~JobWorker()
{
    Stop();
    for (int32_t n = m_count.load(), i = m_head; n > 0; --n, i = (i + 1) % m_capacity) FreeJob(m_ring[i]);
    if (m_ring) MEM_FREE(m_ring);
    Mutex::Destroy(m_lock);
}

int64_t JobWorker::PushJob(JobEntry entry, void* data, int32_t token, const int32_t* dependencies, int32_t count)
{
    if (!entry) return -1;
    Job* job = static_cast<Job*>(MEM_ALLOC_CLEAR(sizeof(Job)));
    if (!job) {
        ErrorConsole_Output("JobManager: out of memory for a job\n");
        return -1;
    }
    job->id = s_nextJobId.fetch_add(1);
    job->entry = entry;
    job->data = data;
    job->token = token >= 0 ? token : -1;
    if (dependencies && count > 0) {
        job->dependencies = static_cast<int32_t*>(MEM_ALLOC(static_cast<uint64_t>(count) * sizeof(int32_t)));
        if (!job->dependencies) {
            ErrorConsole_Output("JobManager: out of memory for a job\n");
            MEM_FREE(job);
            return -1;
        }
        memcpy(job->dependencies, dependencies, static_cast<size_t>(count) * sizeof(int32_t));
        job->dependencyCount = count;
    }
    // The submitter takes "JobManager" and the queue's lock one after the
    // other, never nested.
    if (job->token >= 0) m_manager->AcquireTaskToken(job->token);

    int64_t id = job->id;
    // An out-of-memory report that throws from the ring's growth must not
    // leave the job's reference on its token behind: a follow-up waiting for
    // the token would wait for good.
    try {
        MutexGuard guard(m_lock);
        if (m_count.load() >= m_capacity - 1) {
            int32_t oldCapacity = m_capacity;
            int32_t newCapacity = oldCapacity ? oldCapacity * 2 : 2;
            Job** ring = static_cast<Job**>(MEM_REALLOC(m_ring, static_cast<uint64_t>(newCapacity) * sizeof(Job*)));
            if (!ring) {
                id = -1;
            } else {
                m_ring = ring;
                m_capacity = newCapacity;
                // A wrapped ring continues after the old end.
                if (m_tail < m_head) {
                    for (int32_t i = 0; i < m_tail; ++i) m_ring[oldCapacity + i] = m_ring[i];
                    m_tail += oldCapacity;
                }
            }
        }
        if (id >= 0) {
            m_ring[m_tail] = job;
            m_tail = (m_tail + 1) % m_capacity;
            m_count.fetch_add(1);
        }
    } catch (...) {
        if (job->token >= 0) m_manager->ReleaseTaskToken(job->token);
        FreeJob(job);
        throw;
    }
    if (id >= 0 && m_withThread) Wake(false);
    if (id < 0) {
        ErrorConsole_Output("JobManager: out of memory for a job queue\n");
        if (job->token >= 0) m_manager->ReleaseTaskToken(job->token);
        FreeJob(job);
    }
    return id;
}

bool JobWorker::RunNextJob()
{
    if (m_count.load() == 0) return true;
    Job* job = nullptr;
    {
        MutexGuard guard(m_lock);
        if (m_count.load() == 0) return true;
        int32_t i = m_head;
        for (;;) {
            Job* candidate = m_ring[i];
            if (!candidate->dependencies || !m_manager->AnyTokenExists(candidate->dependencies, candidate->dependencyCount))
                break;
            i = (i + 1) % m_capacity;
            if (i == m_tail) return false;  // nothing is ready yet
        }
        job = m_ring[i];
        if (i != m_head) m_ring[i] = m_ring[m_head];
        m_head = (m_head + 1) % m_capacity;
        m_count.fetch_sub(1);
    }

    // Jobs run without any job-manager lock held. Whatever the job throws, its
    // token is released and the job freed; a worker thread logs the failure
    // and keeps running, the main thread passes it on to its caller.
    try {
        job->entry(job->data);
    } catch (...) {
        int32_t token = job->token;
        int64_t id = job->id;
        FreeJob(job);
        if (token != -1) m_manager->ReleaseTaskToken(token);
        if (!m_withThread) throw;
        ErrorConsole_Output("JobManager: job %lld on worker %d ended with an exception\n", static_cast<long long>(id),
                            m_index);
        return true;
    }
    if (job->token != -1) m_manager->ReleaseTaskToken(job->token);
    FreeJob(job);
    return true;
}

int64_t JobWorker::ThreadMain(CThread* thread)
{
    JobWorker* worker = static_cast<JobWorker*>(thread->m_pUserData);
    while (!thread->StopRequested()) {
        bool ran = false;
        try {
            ran = worker->m_count.load() != 0 && worker->RunNextJob();
        } catch (const std::exception& e) {
            ErrorConsole_Output("JobManager: worker %d: %s\n", worker->m_index, e.what());
        } catch (...) {
            ErrorConsole_Output("JobManager: worker %d: unexpected exception\n", worker->m_index);
        }
        if (!ran) worker->WaitForWork();
    }
    return 0;
}

void JobWorker::WaitForWork()
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    if (m_wakeStop) return;
    if (m_count.load() == 0) {
        m_wake.wait(lock, [this] { return m_wakeStop || m_count.load() != 0; });
        return;
    }
    // Every queued job waits for a token: look again shortly, as a released
    // token does not signal the queues.
    m_wake.wait_for(lock, std::chrono::microseconds(250), [this] { return m_wakeStop; });
}

void JobWorker::Wake(bool stop)
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        if (stop) m_wakeStop = true;
    }
    m_wake.notify_one();
}

bool JobWorker::Start()
{
    if (!m_withThread || m_thread.m_handle.joinable()) return true;
    {
        MutexGuard guard(m_thread.m_pTermMutex);
        m_thread.m_stop = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wakeStop = false;
    }
    const bool started = m_thread.Start(ThreadMain, this, "Job Worker Thread", 1);
    m_startFailed.store(!started, std::memory_order_release);
    return started;
}

void JobWorker::Stop()
{
    if (!m_thread.m_handle.joinable()) return;
    m_thread.RequestStop();
    Wake(true);
    m_thread.Join();
}

// ---- JobManager --------------------------------------------------------------

JobManager::JobManager() : m_clock(Timing_Time) { m_tokens.reserve(128); }

JobManager::~JobManager()
{
    for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i]->Stop();
    for (int32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
    delete[] m_workers;
    delete m_mainQueue;
    if (m_lock) Mutex::Destroy(m_lock);
    if (g_pJobManager == this) g_pJobManager = nullptr;
}

int32_t JobManager::WorkerCountFor(int32_t hardwareThreads) { return std::max(hardwareThreads - 2, 1); }

void JobManager::Init(int32_t hardwareThreads)
{
    if (m_mainQueue) return;
    if (hardwareThreads < 1) hardwareThreads = static_cast<int32_t>(std::thread::hardware_concurrency());
    m_workerCount = WorkerCountFor(hardwareThreads);
    m_workers = new JobWorker*[static_cast<size_t>(m_workerCount)];
    for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i] = new JobWorker(this, i, true);
    m_mainQueue = new JobWorker(this, -1, false);
    m_lock = Mutex::Init(nullptr, "JobManager");
}

void JobManager::StartWorkers()
{
    std::call_once(m_started, [this] {
        int32_t started = 0;
        for (int32_t i = 0; i < m_workerCount; ++i) started += m_workers[i]->Start() ? 1 : 0;
        if (started == 0 && m_workerCount > 0)
            ErrorConsole_Output("JobManager: no worker thread could be started; jobs run on the main thread\n");
    });
}

int64_t JobManager::AddJob(JobEntry entry, void* data, int32_t token, const int32_t* dependencies, int32_t count,
                           bool mainThread)
{
    if (!entry || !m_mainQueue) return -1;
    if (m_workerCount == 0 || mainThread) return m_mainQueue->PushJob(entry, data, token, dependencies, count);
    if (m_startOnFirstJob) StartWorkers();

    // Probe up to 8 queues without locking them: an empty one is taken at once,
    // otherwise the least busy one seen (the first of equal counts). A queue
    // whose thread could not be started would keep its jobs for good, so it
    // is passed over; when the probes find no other, the first queue that
    // runs takes the job, and the main thread's when none does.
    int32_t probes = std::min(m_workerCount, 8);
    JobWorker* chosen = nullptr;
    int32_t best = 0;
    for (int32_t i = 0; i < probes; ++i) {
        JobWorker* w = m_workerCount <= 8 ? m_workers[i] : m_workers[rand() % m_workerCount];
        if (!w->TakesJobs()) continue;
        int32_t count = w->Count();
        if (count == 0) {
            chosen = w;
            break;
        }
        if (!chosen || count < best) {
            chosen = w;
            best = count;
        }
    }
    for (int32_t i = 0; !chosen && i < m_workerCount; ++i)
        if (m_workers[i]->TakesJobs()) chosen = m_workers[i];
    if (!chosen) chosen = m_mainQueue;
    return chosen->PushJob(entry, data, token, dependencies, count);
}

int32_t JobManager::CreateTaskToken()
{
    MutexGuard guard(m_lock);
    // Ids wrap to 0 after the largest; one still alive is passed over, so
    // that a new token never takes over a live one's references.
    int32_t id;
    do {
        id = std::max(m_nextToken.load(), 0);
        m_nextToken.store(id == INT32_MAX ? 0 : id + 1);
    } while (m_tokens.count(id) != 0);
    m_tokens[id] = 1;
    return id;
}

void JobManager::AcquireTaskToken(int32_t token)
{
    MutexGuard guard(m_lock);
    auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        ErrorConsole_Output("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    ++it->second;
}

void JobManager::ReleaseTaskToken(int32_t token)
{
    MutexGuard guard(m_lock);
    auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        ErrorConsole_Output("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    if (it->second == 1) {
        m_tokens.erase(it);
    } else if (it->second < 1) {
        ErrorConsole_Output(
            "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n", token,
            it->second - 1);
    } else {
        --it->second;
    }
}

bool JobManager::TokenExists(int32_t token)
{
    MutexGuard guard(m_lock);
    return m_tokens.count(token) != 0;
}

bool JobManager::AnyTokenExists(const int32_t* tokens, int32_t count)
{
    MutexGuard guard(m_lock);
    for (int32_t i = 0; i < count; ++i)
        if (m_tokens.count(tokens[i])) return true;
    return false;
}

int64_t JobManager::RunMainThreadJobs(int64_t budget)
{
    if (!m_mainQueue || m_mainQueue->Count() == 0) return std::max<int64_t>(budget, 0);
    int64_t deadline = m_clock() + budget;
    for (;;) {
        if (m_mainQueue->Count() == 0) break;
        m_mainQueue->RunNextJob();
        if (m_clock() >= deadline) break;
    }
    return std::max<int64_t>(deadline - m_clock(), 0);
}

void JobManager_WaitOnMainThread(const std::function<bool()>& done, const char* who)
{
    while (!done()) {
        JobManager* jobs = g_pJobManager;
        JobWorker* mainQueue = jobs != nullptr ? jobs->Worker(-1) : nullptr;
        bool ran = false;
        if (mainQueue != nullptr && mainQueue->Count() != 0) {
            try {
                ran = mainQueue->RunNextJob();
            } catch (const std::exception& e) {
                ErrorConsole_Output("%s: a main-thread job failed: %s\n", who, e.what());
                ran = true;
            } catch (...) {
                ErrorConsole_Output("%s: a main-thread job failed\n", who);
                ran = true;
            }
        }
        if (!ran) std::this_thread::yield();
    }
}
