// zip_unzip_async when the buffer an extracted entry is written from cannot
// hold its bytes (memory runs short as the writes are queued): the file the
// save area holds stays as it was, instead of being replaced by an empty one,
// and the request ends with the failure status. Memory is refused under a cap
// of the address space in a child copy of this program, where the allocator
// may give null.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../platform/Services_TestUtil.h"
#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "ServicesTestUtil.h"
#include "ZipInMemory.h"
#include "core/IBuffer.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace services_test;

namespace Ck46ServicesUnzipLowMemory {

constexpr const char* kCk46UnzipChild = "CK46SERVICES_UNZIP_LOW_MEMORY_CHILD";
constexpr size_t kCk46UnzipEntry = size_t{48} << 20;  // zeros: deflated to a small archive

std::vector<double> g_ck46UnzipStatus;
void Ck46ServicesUnzipRecord(CRoom*, int32_t, int32_t)
{
    g_ck46UnzipStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Ck46ServicesUnzipLowMemoryChild : ServicesTest, AsyncFolders {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Ck46ServicesUnzipRecord);
        g_ck46UnzipStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        ServicesTest::TearDown();
    }
};

void Ck46ServicesUnzipMark(void* data) { static_cast<std::atomic<bool>*>(data)->store(true); }

TEST_F(Ck46ServicesUnzipLowMemoryChild, EntryBufferRefusedAsTheWritesAreQueued)
{
    if (getenv(kCk46UnzipChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    // One worker (three processors less two): the extraction runs on it, and
    // a job queued behind it tells when it is done.
    ASSERT_EQ(g_pJobManager, nullptr);
    g_pJobManager = new JobManager();
    g_pJobManager->Init(3);
    g_pJobManager->StartWorkers();
    ASSERT_EQ(g_pJobManager->WorkerCount(), 1);
    svc_test::WriteAll(root / "save/pack.zip", ZipOfEntries({{"slot.sav", std::string(kCk46UnzipEntry, '\0')}}));
    svc_test::WriteAll(root / "save/out/slot.sav", "the player's save");
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    ConsoleSwap errors(g_pErrorConsole);
    const double id = Call("zip_unzip_async", {V("pack.zip"), V("out")}).Num();
    printf("<<id %d>>\n", id >= 0 ? 1 : 0);
    // The archive is in its buffer once the load is delivered, which hands
    // the extraction to the worker.
    for (int i = 0; i < 500; ++i) {
        Http_ProcessResponses();
        const IBuffer* archive = Buffer_Get(0);
        if (archive == nullptr || archive->UsedSize() > 0) break;
        usleep(2000);
    }
    std::atomic<bool> extracted{false};
    g_pJobManager->AddJob(Ck46ServicesUnzipMark, &extracted, -1, nullptr, 0, false);
    for (int i = 0; i < 5000 && !extracted.load(); ++i) usleep(2000);
    printf("<<extracted %d>>\n", extracted.load() ? 1 : 0);
    {
        // The writes are queued: no room for a second copy of the entry.
        HugeSizeCap cap(uint64_t{16} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Http_ProcessResponses();
    }
    for (int i = 0; i < 500 && g_ck46UnzipStatus.empty(); ++i) {
        Http_ProcessResponses();
        usleep(2000);
    }
    for (const double status : g_ck46UnzipStatus) printf("<<status %d>>\n", static_cast<int>(status));
    const std::string file = svc_test::ReadAll(root / "save/out/slot.sav");
    printf("<<file %s>>\n", file.size() < 64 ? file.c_str() : ("of " + std::to_string(file.size())).c_str());
    printf("<<line %d>>\n",
           errors.console.All().find("Couldn't allocate buffer for file ") != std::string::npos ? 1 : 0);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    delete g_pJobManager;
    g_pJobManager = nullptr;
    fflush(stdout);
}

TEST(Ck46ServicesUnzipLowMemory, AnEntryWithoutRoomKeepsTheFileThereAndFails)
{
    const ChildRun run = RunChildProcess(
        TestSelfPath(), "--gtest_filter=Ck46ServicesUnzipLowMemoryChild.EntryBufferRefusedAsTheWritesAreQueued",
        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk46UnzipChild + "=1 ");
    const std::string out = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << out;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << out;
    for (const char* line : {"<<id 1>>", "<<status -1>>", "<<file the player's save>>", "<<line 1>>"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(run.output.find("<<status 0>>"), std::string::npos) << out;
    EXPECT_EQ(run.exitCode, 0) << out;
}

}  // namespace Ck46ServicesUnzipLowMemory
