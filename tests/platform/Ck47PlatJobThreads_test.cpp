// Jobs given to the job manager run also when its worker threads cannot all
// be started: a queue without a thread takes none, and with no thread at all
// the main thread runs them in its frame wait. Thread creation is refused
// under a cap of the address space (no room for a thread's stack) in a child
// copy of this program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/JobManager.h"

namespace Ck47PlatJobThreads {

constexpr const char* kCk47JobChild = "CK47PLAT_JOB_THREADS_CHILD";

std::atomic<int> g_ck47JobsRun{0};
std::atomic<bool> g_ck47JobGate{false};

void Ck47JobCount(void*) { ++g_ck47JobsRun; }

// Holds its worker until the gate opens.
void Ck47JobHeld(void*)
{
    while (!g_ck47JobGate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++g_ck47JobsRun;
}

// Gives the jobs two seconds, the main thread running its share meanwhile.
void Ck47JobWaitFor(JobManager& jobs, int expected)
{
    for (int i = 0; i < 400 && g_ck47JobsRun.load() < expected; ++i) {
        jobs.RunMainThreadJobs(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// No thread starts: the jobs run on the main thread.
void Ck47JobNoThreadChild()
{
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkersOnFirstJob();
    int64_t first = -1, second = -1;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        first = jobs.AddJob(Ck47JobCount, nullptr, -1, nullptr, 0, false);
    }
    second = jobs.AddJob(Ck47JobCount, nullptr, -1, nullptr, 0, false);
    Ck47JobWaitFor(jobs, 2);
    printf("<<none ids %lld %lld ran %d queued %d %d>>\n", (long long)first, (long long)second, g_ck47JobsRun.load(),
           jobs.Worker(0)->Count(), jobs.Worker(1)->Count());
}

// The first worker runs, the second could not start: a job that would have
// gone to the idle second queue waits for the first instead.
void Ck47JobOneThreadChild()
{
    JobManager jobs;
    jobs.Init(4);
    jobs.Worker(0)->Start();
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        jobs.StartWorkers();
    }
    jobs.AddJob(Ck47JobHeld, nullptr, -1, nullptr, 0, false);
    while (jobs.Worker(0)->Count() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jobs.AddJob(Ck47JobCount, nullptr, -1, nullptr, 0, false);  // queued behind the held one
    jobs.AddJob(Ck47JobCount, nullptr, -1, nullptr, 0, false);
    const int queued0 = jobs.Worker(0)->Count(), queued1 = jobs.Worker(1)->Count();
    g_ck47JobGate = true;
    Ck47JobWaitFor(jobs, 3);
    printf("<<one queued %d %d ran %d left %d %d>>\n", queued0, queued1, g_ck47JobsRun.load(), jobs.Worker(0)->Count(),
           jobs.Worker(1)->Count());
}

TEST(Ck47PlatJobThreadsChild, ThreadsRefused)
{
    const char* mode = getenv(kCk47JobChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    if (strcmp(mode, "none") == 0) Ck47JobNoThreadChild();
    else Ck47JobOneThreadChild();
    fflush(stdout);
}

ChildRun Ck47JobRunChild(const char* mode)
{
    return RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47PlatJobThreadsChild.ThreadsRefused",
                           std::string(kCk47JobChild) + "=" + mode + " ");
}

void Ck47JobExpectClean(const ChildRun& run)
{
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
}

TEST(Ck47PlatJobThreads, WithoutAnyWorkerThreadTheMainThreadRunsTheJobs)
{
    const ChildRun run = Ck47JobRunChild("none");
    Ck47JobExpectClean(run);
    EXPECT_NE(run.output.find("JobManager: no worker thread could be started; jobs run on the main thread\n"),
              std::string::npos)
        << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("<<none ids 0 1 ran 2 queued 0 0>>"), std::string::npos) << run.output.substr(0, 4000);
}

TEST(Ck47PlatJobThreads, AQueueWhoseThreadDidNotStartTakesNoJobs)
{
    const ChildRun run = Ck47JobRunChild("one");
    Ck47JobExpectClean(run);
    EXPECT_EQ(run.output.find("JobManager: no worker thread"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("<<one queued 2 0 ran 3 left 0 0>>"), std::string::npos) << run.output.substr(0, 4000);
}

}  // namespace Ck47PlatJobThreads
