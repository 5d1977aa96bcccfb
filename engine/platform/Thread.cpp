/*
 * Runs an entry function on its own std::thread, with its result, running flag and stop request
 * kept in one shared record. Start fills the record before the thread exists; ThreadProc then
 * applies the priority, runs the entry and stores the exit code. Stopping is cooperative:
 * RequestStop only sets a flag that the body must poll.
 */
#include "platform/Thread.h"

#include <cerrno>
#include <exception>
#include <sys/resource.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/Mutex.h"

void Thread_Sleep(int milliseconds)
{
    if (milliseconds <= 0) return;
    timespec ts{milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    // nanosleep writes the unslept remainder back into ts, so an interrupted wait resumes: 1500 ms
    // starts as 1 s plus 500000000 ns.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

CThread::CThread()
{
    m_pTermMutex = Mutex::Init(nullptr, "TermMutex");
}

CThread::~CThread()
{
    // Joined before the mutex goes, since the body may still lock it in StopRequested.
    if (m_handle.joinable()) m_handle.join();
    Mutex::Destroy(m_pTermMutex);
}

// Per-thread nice values, relative to the nice value the thread inherits, stand
// in for the thread priorities; a raise needs privileges and is simply not
// granted otherwise.
static void ApplyPriority(int kind)
{
    int step;
    switch (kind) {
    case 0: step = 1; break;
    case 2: step = -10; break;
    default: return;  // 1 is the inherited normal priority
    }
    id_t tid = (id_t)gettid();
    // -1 is also a valid nice value, so only a cleared errno can reveal failure.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) setpriority(PRIO_PROCESS, tid, nice + step);
}

static void ThreadProc(CThread* thread)
{
    ApplyPriority(thread->m_priorityKind);
    // Nothing thrown by the body may leave the thread's entry point.
    try {
        thread->m_exitCode = thread->m_entry(thread);
    } catch (const std::exception& e) {
        ErrorConsole_Output("Thread ended by an exception: %s\n", e.what());
        thread->m_exitCode = -1;
    } catch (...) {
        ErrorConsole_Output("Thread ended by an exception\n");
        thread->m_exitCode = -1;
    }
    // Stored after m_exitCode with release order, so an acquire load that sees the body finished
    // also sees its result.
    thread->m_running.store(false, std::memory_order_release);
}

bool CThread::Start(Entry entry, void* userData, const char* /*name*/, int priorityKind)
{
    m_pUserData = userData;
    m_entry = entry;
    m_priorityKind = priorityKind;
    // Set before the thread exists, or it could overwrite the false stored by a body that ends at
    // once.
    m_running.store(true, std::memory_order_release);
    try {
        m_handle = std::thread(ThreadProc, this);
    } catch (const std::system_error& e) {
        m_lastError = (uint32_t)e.code().value();
        m_running.store(false, std::memory_order_release);
        ErrorConsole_Output("Thread could not be created (error %u)\n", m_lastError);
        return false;
    }
    return true;
}

void CThread::Join()
{
    // A call from the thread itself returns at once, as joining itself would throw.
    if (m_handle.joinable() && m_handle.get_id() != std::this_thread::get_id()) m_handle.join();
}

void CThread::RequestStop()
{
    MutexGuard guard(m_pTermMutex);
    m_stop = true;
}

bool CThread::StopRequested()
{
    MutexGuard guard(m_pTermMutex);
    return m_stop;
}
