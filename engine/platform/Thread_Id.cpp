#include "platform/Thread_Id.h"

#include <atomic>
#include <unistd.h>

// 0 means "not recorded": the process's initial thread (tid == pid) is main.
static std::atomic<pid_t> s_mainThreadId{0};

static pid_t CurrentTid()
{
    static thread_local pid_t tid = gettid();
    return tid;
}

void Thread_SetMainThread()
{
    s_mainThreadId.store(CurrentTid(), std::memory_order_release);
}

bool Thread_IsMainThread()
{
    pid_t main = s_mainThreadId.load(std::memory_order_acquire);
    if (main == 0) main = getpid();
    return CurrentTid() == main;
}
