// zip_unzip_async and zip_save dropped at game end while no worker thread
// runs: the job manager could start none, so the extracting or building job
// waits in the main-thread queue, which the frame wait would have run. The
// dropped request runs it and writes its files instead of waiting for good.
// Thread creation is refused under a cap of the address space in a child
// copy of this program; an alarm ends a child that hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../library/AsyncFolders.h"
#include "../platform/Services_TestUtil.h"
#include "ChildProcess.h"
#include "NoWorkerThreads.h"
#include "ServicesTestUtil.h"
#include "ZipInMemory.h"
#include "platform/JobManager.h"

using namespace services_test;

namespace Ck47UnzNoWorkerThreads {

constexpr const char* kCk47UnzChild = "CK47UNZ_NO_WORKER_THREADS_CHILD";
constexpr int kCk47UnzSteps = 64;

struct Ck47UnzNoWorkerThreadsChild : ServicesTest, AsyncFolders {
    std::optional<NoWorkerThreads> jobs;
    void SetUp() override
    {
        if (getenv(kCk47UnzChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
        alarm(20);
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders([](CRoom*, int32_t, int32_t) {});
        jobs.emplace();
    }
    void TearDown() override
    {
        if (getenv(kCk47UnzChild) == nullptr) return;
        EndFolders();
        jobs.reset();
        ServicesTest::TearDown();
    }
    // Steps as frames would, running the main-thread queue between them,
    // until the second job is queued (the first is the archive's or the
    // source's load, the second the extraction or the build); the game then
    // ends with it still queued. The count of jobs seen queued.
    static int StepToSecondJob()
    {
        int seen = 0;
        for (int i = 0; i < kCk47UnzSteps && seen < 2; ++i) {
            Http_ProcessResponses();
            if (g_pJobManager->Worker(-1)->Count() == 0) continue;
            if (++seen < 2) g_pJobManager->RunMainThreadJobs(1000000);
        }
        return seen;
    }
};

TEST_F(Ck47UnzNoWorkerThreadsChild, DroppedWithItsJobQueued)
{
    const std::string mode = getenv(kCk47UnzChild);
    std::string result;
    if (mode == "unzip") {
        svc_test::WriteAll(root / "save/in.zip", ZipOfEntries({{"one.txt", "unpacked one"}, {"sub/two.txt", "two"}}));
        const double id = Call("zip_unzip_async", {V("in.zip"), V("out")}).Num();
        const int seen = StepToSecondJob();
        Async_ClearRequests();
        result = "id " + std::to_string(id >= 0) + " seen " + std::to_string(seen) + " files " +
                 svc_test::ReadAll(root / "save/out/one.txt") + "," + svc_test::ReadAll(root / "save/out/sub/two.txt");
    } else {
        svc_test::WriteAll(root / "save/p.dat", "the source");
        V zip = CallRow("zip_create", {});
        CallRow("zip_add_file", {zip, V("p.dat"), V("p.dat")});
        const double id = CallRow("zip_save", {zip, V("out.zip")}).Num();
        const int seen = StepToSecondJob();
        Async_ClearRequests();
        const bool written = std::filesystem::exists(root / "save/out.zip");
        if (written) Call("zip_unzip", {V("out.zip"), V("back")});
        result = "id " + std::to_string(id >= 0) + " seen " + std::to_string(seen) + " files " +
                 (written ? svc_test::ReadAll(root / "save/back/p.dat") : std::string("(no archive)"));
    }
    printf("<<%s left %d>>\n", result.c_str(), g_pJobManager->Worker(-1)->Count());
    fflush(stdout);
}

// The dropped request waited for a job that only the main thread, busy
// waiting, could run: the game hung at its end for good.
TEST(Ck47UnzNoWorkerThreads, DroppedArchiveWorkIsWrittenWhenNoWorkerThreadRuns)
{
    struct Case {
        const char* mode;
        const char* expected;
    };
    const Case cases[] = {
        {"unzip", "<<id 1 seen 2 files unpacked one,two left 0>>"},
        {"zip", "<<id 1 seen 2 files the source left 0>>"},
    };
    for (const Case& c : cases) {
        const ChildRun run =
            RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47UnzNoWorkerThreadsChild.DroppedWithItsJobQueued",
                            std::string(kCk47UnzChild) + "=" + c.mode + " ");
        NoWorkerThreads_ExpectRan(run, c.mode, c.expected);
    }
}

}  // namespace Ck47UnzNoWorkerThreads
