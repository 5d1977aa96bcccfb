// Asynchronous buffer saves dropped at game end while no worker thread runs:
// the job manager could start none, so the file work handed to it waits in
// the main-thread queue. Dropping the requests writes their files (in the
// order asked) instead of waiting for good. Thread creation is refused under
// a cap of the address space in a child copy of this program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "AsyncFolders.h"
#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "NoWorkerThreads.h"
#include "core/IBuffer.h"
#include "platform/JobManager.h"

using namespace ds_test;

namespace Ck47LeadBufferAsync {

constexpr const char* kCk47LeadAsyncChild = "CK47LEAD_BUFFER_ASYNC_CHILD";

void Ck47LeadAsyncIgnore(CRoom*, int32_t, int32_t) {}

std::string Ck47LeadAsyncFile(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Ck47LeadBufferAsyncChild : testing::Test, AsyncFolders {
    std::optional<NoWorkerThreads> jobs;
    void SetUp() override
    {
        if (getenv(kCk47LeadAsyncChild) == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
        // A hang ends the child with an alarm instead of the minute's kill.
        alarm(20);
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Ck47LeadAsyncIgnore);
        jobs.emplace();
    }
    void TearDown() override
    {
        if (getenv(kCk47LeadAsyncChild) == nullptr) return;
        EndFolders();
        jobs.reset();
    }
    static double Save(const char* text, const char* file)
    {
        V b = Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)});
        Call("buffer_write", {b, V(int(buffer_text)), V(text)});
        const double id = Call("buffer_save_async", {b, V(file), V(0), V(-1)}).Num();
        Call("buffer_delete", {b});
        return id;
    }
};

TEST_F(Ck47LeadBufferAsyncChild, SavesDroppedWithoutWorkerThreads)
{
    const std::string mode = getenv(kCk47LeadAsyncChild);
    const double first = Save("first", "a.sav");
    // The step hands the work over: to the main-thread queue, which the frame
    // wait would run.
    Http_ProcessResponses();
    const int32_t queued = g_pJobManager->Worker(-1)->Count();
    double second = -2;
    if (mode == "behind") second = Save("second", "a.sav");  // asked later, not yet started
    Async_ClearRequests();
    printf("<<ids %d %d queued %d left %d file %s>>\n", first >= 0 ? 1 : 0, second == -2 || second >= 0 ? 1 : 0,
           queued, g_pJobManager->Worker(-1)->Count(), Ck47LeadAsyncFile(root / "save/default/a.sav").c_str());
    fflush(stdout);
}

ChildRun Ck47LeadAsyncRun(const char* mode)
{
    return RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47LeadBufferAsyncChild.SavesDroppedWithoutWorkerThreads",
                           std::string(kCk47LeadAsyncChild) + "=" + mode + " ");
}

TEST(Ck47LeadBufferAsync, DroppedSavesAreWrittenWhenNoWorkerThreadRuns)
{
    struct Case {
        const char* mode;
        const char* expected;
    };
    const Case cases[] = {
        // The started save's record waits for its job, which runs meanwhile.
        {"started", "<<ids 1 1 queued 1 left 0 file first>>"},
        // The unstarted one is written after the started one: the later stays.
        {"behind", "<<ids 1 1 queued 1 left 0 file second>>"},
    };
    for (const Case& c : cases) {
        const ChildRun run = Ck47LeadAsyncRun(c.mode);
        NoWorkerThreads_ExpectRan(run, c.mode, c.expected);
    }
}

}  // namespace Ck47LeadBufferAsync
