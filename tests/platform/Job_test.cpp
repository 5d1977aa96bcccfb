#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Services_TestUtil.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

using namespace svc_test;

namespace {

// A clock that moves only when read or when a job says so, so that budgets
// are exact.
int64_t g_fakeNow = 0;
int64_t FakeClock() { return g_fakeNow; }
int64_t TickingClock() { return ++g_fakeNow; }

struct Log {
    std::mutex lock;
    std::vector<int> order;
    void Add(int v)
    {
        std::lock_guard<std::mutex> g(lock);
        order.push_back(v);
    }
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> g(lock);
        return order;
    }
};

struct Step {
    Log* log;
    int value;
    int64_t advance;  // fake microseconds the job takes
    int sleepUs;
};

void RunStep(void* data)
{
    Step* s = static_cast<Step*>(data);
    if (s->sleepUs) std::this_thread::sleep_for(std::chrono::microseconds(s->sleepUs));
    if (s->advance) g_fakeNow += s->advance;
    s->log->Add(s->value);
}

void Throw(void*) { throw std::runtime_error("job failed"); }

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

TEST(Job, WorkerCountFollowsTheHardware)
{
    EXPECT_EQ(JobManager::WorkerCountFor(4), 2);
    EXPECT_EQ(JobManager::WorkerCountFor(2), 1);
    EXPECT_EQ(JobManager::WorkerCountFor(1), 1);
    EXPECT_EQ(JobManager::WorkerCountFor(16), 14);
    JobManager jm;
    jm.Init(4);
    EXPECT_EQ(jm.WorkerCount(), 2);
}

TEST(Job, PlacementPrefersAnIdleQueue)
{
    JobManager jm;
    jm.Init(4);  // two workers, not started: jobs stay where they were put
    Log log;
    Step s{&log, 0, 0, 0};
    EXPECT_GE(jm.AddJob(RunStep, &s, -1, nullptr, 0, false), 0);
    EXPECT_EQ(jm.Worker(0)->Count(), 1);
    jm.AddJob(RunStep, &s, -1, nullptr, 0, false);
    EXPECT_EQ(jm.Worker(1)->Count(), 1);
    jm.AddJob(RunStep, &s, -1, nullptr, 0, false);
    EXPECT_EQ(jm.Worker(0)->Count(), 2);  // equal counts: the first one
    EXPECT_EQ(jm.AddJob(nullptr, &s, -1, nullptr, 0, false), -1);
    EXPECT_EQ(jm.Worker(-1)->Count(), 0);
}

TEST(Job, MainThreadQueueRunsWithinItsBudget)
{
    JobManager jm;
    jm.Init(4);
    jm.SetClock(FakeClock);
    g_fakeNow = 0;
    EXPECT_EQ(jm.RunMainThreadJobs(5000), 5000);  // empty queue
    EXPECT_EQ(jm.RunMainThreadJobs(-7), 0);

    Log log;
    std::vector<Step> steps;
    for (int i = 0; i < 10; ++i) steps.push_back({&log, i, 1000, 0});
    for (Step& s : steps) jm.AddJob(RunStep, &s, -1, nullptr, 0, true);
    EXPECT_EQ(jm.Worker(-1)->Count(), 10);

    // A budget of 0 still runs one ready job.
    EXPECT_EQ(jm.RunMainThreadJobs(0), 0);
    EXPECT_EQ(log.Get().size(), 1u);
    // 3,500 us: jobs of 1,000 us each run until the deadline has passed.
    EXPECT_EQ(jm.RunMainThreadJobs(3500), 0);
    EXPECT_EQ(log.Get().size(), 5u);
    // Enough budget: the rest runs and the time left comes back.
    EXPECT_EQ(jm.RunMainThreadJobs(100000), 100000 - 5000);
    EXPECT_EQ(log.Get(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Job, FollowUpWaitsForItsTokenOnTheMainThread)
{
    JobManager jm;
    jm.Init(4);
    jm.SetClock(TickingClock);
    Log log;
    Step first{&log, 1, 0, 0}, followUp{&log, 2, 0, 0}, other{&log, 3, 0, 0};

    int32_t token = jm.CreateTaskToken();
    jm.AddJob(RunStep, &first, token, nullptr, 0, true);
    jm.AddJob(RunStep, &followUp, -1, &token, 1, true);
    jm.AddJob(RunStep, &other, -1, nullptr, 0, true);

    // The creator still holds its reference: the follow-up waits and a later
    // job passes it.
    jm.RunMainThreadJobs(50);
    EXPECT_EQ(log.Get(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(jm.TokenExists(token));
    EXPECT_EQ(jm.Worker(-1)->Count(), 1);

    jm.ReleaseTaskToken(token);
    EXPECT_FALSE(jm.TokenExists(token));
    jm.RunMainThreadJobs(50);
    EXPECT_EQ(log.Get(), (std::vector<int>{1, 3, 2}));
}

TEST(Job, TokenGroupsCompleteInOrderOnWorkers)
{
    JobManager jm;
    jm.Init(6);  // four workers
    jm.StartWorkers();
    Log log;

    // Group A (8 jobs) -> B (waits for A, holds token b) -> C (waits for b).
    int32_t a = jm.CreateTaskToken();
    int32_t b = jm.CreateTaskToken();
    std::vector<Step> group;
    for (int i = 0; i < 8; ++i) group.push_back({&log, 100 + i, 0, 2000});
    Step stepB{&log, 200, 0, 1000}, stepC{&log, 300, 0, 0};

    // The follow-ups are queued first, so they really have to wait.
    jm.AddJob(RunStep, &stepC, -1, &b, 1, false);
    jm.AddJob(RunStep, &stepB, b, &a, 1, false);
    jm.ReleaseTaskToken(b);
    for (Step& s : group) jm.AddJob(RunStep, &s, a, nullptr, 0, false);
    jm.ReleaseTaskToken(a);

    ASSERT_TRUE(WaitFor([&] { return log.Get().size() == 10; }));
    std::vector<int> order = log.Get();
    EXPECT_EQ(order[8], 200);
    EXPECT_EQ(order[9], 300);
    std::sort(order.begin(), order.begin() + 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], 100 + i);
    EXPECT_FALSE(jm.TokenExists(a));
    EXPECT_FALSE(jm.TokenExists(b));
}

TEST(Job, TokenMisuseIsReportedAndIgnored)
{
    CaptureErrors errors;
    JobManager jm;
    jm.Init(4);
    jm.SetClock(TickingClock);
    int32_t t = jm.CreateTaskToken();
    EXPECT_EQ(jm.CreateTaskToken(), t + 1);
    jm.ReleaseTaskToken(t);
    EXPECT_EQ(errors.Text(), "");
    jm.ReleaseTaskToken(t);
    EXPECT_EQ(errors.Text(), "JobManager::ReleaseTaskToken() - token " + std::to_string(t) + " doesn't exist\n");

    errors.Clear();
    Log log;
    Step s{&log, 1, 0, 0};
    jm.AddJob(RunStep, &s, 999, nullptr, 0, true);  // queued all the same
    jm.RunMainThreadJobs(10);
    EXPECT_EQ(log.Get().size(), 1u);
    EXPECT_EQ(errors.Text(),
              "JobManager::AcquireTaskToken() - token 999 doesn't exist\n"
              "JobManager::ReleaseTaskToken() - token 999 doesn't exist\n");
}

TEST(Job, RingGrowsAndKeepsOrderWhenWrapped)
{
    JobManager jm;
    jm.Init(4);
    JobWorker* q = jm.Worker(-1);
    Log log;
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) steps.push_back({&log, i, 0, 0});

    for (int i = 0; i < 7; ++i) jm.AddJob(RunStep, &steps[static_cast<size_t>(i)], -1, nullptr, 0, true);
    EXPECT_EQ(q->Capacity(), 8);
    jm.AddJob(RunStep, &steps[7], -1, nullptr, 0, true);
    EXPECT_EQ(q->Capacity(), 16);  // the eighth job doubles it
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(q->RunNextJob());

    // Head now at 8; fill past the end of the ring so that it wraps, then grow.
    for (int i = 8; i < 30; ++i) jm.AddJob(RunStep, &steps[static_cast<size_t>(i)], -1, nullptr, 0, true);
    EXPECT_EQ(q->Capacity(), 32);
    while (q->Count() > 0) q->RunNextJob();
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(log.Get(), expected);
    EXPECT_TRUE(q->RunNextJob());  // empty queue
}

TEST(Job, AFailingJobDoesNotEndItsWorker)
{
    CaptureErrors errors;
    {
        JobManager jm;
        jm.Init(3);  // one worker
        jm.StartWorkers();
        Log log;
        Step after{&log, 7, 0, 0};
        int32_t t = jm.CreateTaskToken();
        jm.AddJob(Throw, nullptr, t, nullptr, 0, false);
        jm.ReleaseTaskToken(t);
        jm.AddJob(RunStep, &after, -1, &t, 1, false);
        ASSERT_TRUE(WaitFor([&] { return log.Get().size() == 1; }));
        EXPECT_FALSE(jm.TokenExists(t));
    }
    EXPECT_NE(errors.Text().find("ended with an exception"), std::string::npos);

    // On the main thread the exception reaches the caller; the token is still released.
    JobManager jm;
    jm.Init(3);
    jm.SetClock(TickingClock);
    int32_t t = jm.CreateTaskToken();
    jm.AddJob(Throw, nullptr, t, nullptr, 0, true);
    jm.ReleaseTaskToken(t);
    EXPECT_THROW(jm.RunMainThreadJobs(100), std::runtime_error);
    EXPECT_FALSE(jm.TokenExists(t));
    EXPECT_EQ(jm.Worker(-1)->Count(), 0);
}

TEST(Job, AsyncBundleReadCallsBackOnAWorker)
{
    TempDir root;
    WriteAll(root / "bundle/data.bin", "async bytes");
    std::filesystem::create_directories(root / "run");
    ChangeDir cwd(root / "run");
    LoadSave_SetBundleFolder((root / "bundle").c_str());

    JobManager jm;
    jm.Init(3);
    jm.StartWorkers();
    g_pJobManager = &jm;

    struct Result {
        std::atomic<int> calls{0};
        std::string text;
        int32_t size = -1;
        std::thread::id thread;
    } result, missing;
    auto callback = [](uint8_t* bytes, int32_t size, void* value) {
        Result* r = static_cast<Result*>(value);
        r->text = bytes ? reinterpret_cast<char*>(bytes) : "(null)";
        r->size = size;
        r->thread = std::this_thread::get_id();
        if (bytes) MEM_FREE(bytes);
        r->calls.fetch_add(1);
    };
    EXPECT_TRUE(LoadSave_ReadBundleFileAsync("data.bin", callback, &result));
    EXPECT_TRUE(LoadSave_ReadBundleFileAsync("nothing.bin", callback, &missing));
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync(nullptr, callback, &result));
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync("data.bin", nullptr, &result));
    ASSERT_TRUE(WaitFor([&] { return result.calls.load() == 1 && missing.calls.load() == 1; }));
    EXPECT_EQ(result.text, "async bytes");
    EXPECT_EQ(result.size, 11);
    EXPECT_NE(result.thread, std::this_thread::get_id());
    EXPECT_EQ(missing.text, "(null)");

    g_pJobManager = nullptr;
    LoadSave_SetBundleFolder(nullptr);
}
