// A job that cannot be queued, because the memory cannot hold the queue's
// larger ring, holds no reference on its token: a follow-up waiting for the
// token is not kept waiting for good. The allocation is refused under a cap
// of the address space in a child copy of this program, where the allocator
// may give null instead of stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"

namespace Ck45PlatformJobRefusedMemory {

constexpr const char* kJobRefusedChild = "CK45PLATFORM_JOB_REFUSED_CHILD";
constexpr int32_t kJobRefusedRing = 1 << 19;

struct JobRefusedOutOfMemory {};

// Stands in for the script error report that start-up installs: it throws.
void JobRefusedThrowingReport(const char*, ...) { throw JobRefusedOutOfMemory{}; }

void JobRefusedNothing(void*) {}

// The child's side: the main-thread queue filled until its next job needs
// a ring of twice the size, then a job with the token whose ring growth is
// refused (mode "throw": the report throws; mode "null": the allocation gives
// null), then the creator's release.
TEST(Ck45PlatformJobRefusedMemoryChild, QueueGrowthRefused)
{
    const char* mode = getenv(kJobRefusedChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    JobManager jobs;
    jobs.Init(1);
    JobWorker* queue = jobs.Worker(-1);
    while (queue->Capacity() < kJobRefusedRing || queue->Count() < queue->Capacity() - 1)
        jobs.AddJob(JobRefusedNothing, nullptr, -1, nullptr, 0, true);
    const int32_t token = jobs.CreateTaskToken();

    if (strcmp(mode, "throw") == 0) MemoryManager::SetFatalCallback(JobRefusedThrowingReport);
    int threw = 0;
    int64_t id = 0;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            id = jobs.AddJob(JobRefusedNothing, nullptr, token, nullptr, 0, true);
        } catch (const JobRefusedOutOfMemory&) {
            threw = 1;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    jobs.ReleaseTaskToken(token);
    printf("<<threw %d id %d capacity %d token %d>>\n", threw, id < 0 ? -1 : 0,
           queue->Capacity() == kJobRefusedRing ? 1 : 0, jobs.TokenExists(token) ? 1 : 0);
    fflush(stdout);
}

void JobRefusedCheck(const char* mode, const char* expected)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45PlatformJobRefusedMemoryChild.QueueGrowthRefused",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kJobRefusedChild + "=" + mode + " ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find(expected), std::string::npos) << shown;
}

// The script error thrown from the growth: the job is gone, and so is the
// token once its creator lets go.
TEST(Ck45PlatformJobRefusedMemory, AJobWhoseQueueGrowthThrowsHoldsNoToken)
{
    JobRefusedCheck("throw", "<<threw 1 id 0 capacity 1 token 0>>");
}

TEST(Ck45PlatformJobRefusedMemory, AJobWhoseQueueGrowthIsRefusedHoldsNoToken)
{
    JobRefusedCheck("null", "<<threw 0 id -1 capacity 1 token 0>>");
}

}  // namespace Ck45PlatformJobRefusedMemory
