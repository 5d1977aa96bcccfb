// A size-class pool that cannot add a page leaves the request to a large
// block without a report of its own: a small request that the memory can
// still serve is served, and nothing says an allocation failed. A pool of
// its owner's (the member records, the interpreter's stacks) that cannot add
// one reports it, and the report's script error reaches the owner. The page
// is refused under a cap of the address space in a child copy of this
// program, where the allocator may give null instead of stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/Bucket.h"
#include "platform/MemoryManager.h"

namespace Ck45PlatformPoolPage {

constexpr const char* kPoolPageChild = "CK45PLATFORM_POOL_PAGE_CHILD";
constexpr uint64_t kPoolPageElement = 16384;  // the pool of 15 elements a page
constexpr int kPoolPageRequests = 4;

struct PoolPageOutOfMemory {};

int g_poolPageReports = 0;

// Stand in for the script error report that start-up installs: once the
// game's code is loaded it throws, before that it only reports.
void PoolPageThrowingReport(const char*, ...) { throw PoolPageOutOfMemory{}; }
void PoolPageCountingReport(const char*, ...) { ++g_poolPageReports; }

// The child's side: the pools switched on, their 16 KiB class still without
// a page, then a few requests of that size while a page cannot be had.
TEST(Ck45PlatformPoolPageChild, PageRefused)
{
    const char* mode = getenv(kPoolPageChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    MemoryManager::Init();
    MemoryManager::SetPoolsEnabled(true);
    MemoryManager::SetFatalCallback(strcmp(mode, "throw") == 0 ? PoolPageThrowingReport : PoolPageCountingReport);
    std::vector<void*> held;
    held.reserve(kPoolPageRequests + 1);
    int threw = 0, large = 0;
    {
        HugeSizeCap cap(uint64_t(200) << 10);
        if (!cap.Active()) printf("<<no cap>>\n");
        for (int i = 0; i < kPoolPageRequests; ++i) {
            try {
                if (void* p = MEM_ALLOC(kPoolPageElement)) held.push_back(p);
            } catch (const PoolPageOutOfMemory&) {
                ++threw;
            }
        }
    }
    for (void* p : held) {
        memset(p, 0x5A, kPoolPageElement);
        if (MemoryManager::IsAllocated(p)) ++large;
    }
    // With the memory there again the pool makes its page.
    void* pooled = MEM_ALLOC(kPoolPageElement);
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<threw %d reports %d served %d large %d then pooled %d>>\n", threw, g_poolPageReports,
           static_cast<int>(held.size()), large, pooled && !MemoryManager::IsAllocated(pooled) ? 1 : 0);
    for (void* p : held) MEM_FREE(p);
    MEM_FREE(pooled);
    fflush(stdout);
}

// The child's side for a pool of its owner's, as the interpreter's stacks
// have it: one element from a page that cannot be had.
TEST(Ck45PlatformPoolPageChild, OwnPageRefused)
{
    const char* mode = getenv(kPoolPageChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    static CBucket<32768, 1048576, false> pool;
    pool.SetHeapOnly(false);
    pool.Init();
    MemoryManager::SetFatalCallback(strcmp(mode, "throw") == 0 ? PoolPageThrowingReport : PoolPageCountingReport);
    int threw = 0;
    void* element = nullptr;
    {
        HugeSizeCap cap(uint64_t(200) << 10);
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            element = pool.Alloc(false);
        } catch (const PoolPageOutOfMemory&) {
            threw = 1;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<own threw %d reports %d element %d free %d>>\n", threw, g_poolPageReports, element ? 1 : 0,
           pool.FreeCount());
    fflush(stdout);
}

void PoolPageCheck(const char* mode)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45PlatformPoolPageChild.PageRefused",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kPoolPageChild + "=" + mode + " ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<threw 0 reports 0 served 4 large 4 then pooled 1>>"), std::string::npos) << shown;
}

TEST(Ck45PlatformPoolPage, ARefusedPageDoesNotThrowOutOfASmallRequest) { PoolPageCheck("throw"); }

TEST(Ck45PlatformPoolPage, ARefusedPageIsNotReportedAsAFailedAllocation) { PoolPageCheck("count"); }

void PoolPageOwnCheck(const char* mode, const char* expected)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45PlatformPoolPageChild.OwnPageRefused",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kPoolPageChild + "=" + mode + " ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find(expected), std::string::npos) << shown;
}

// Swallowed, the script error would leave the owner with a null element and
// the game without the error.
TEST(Ck45PlatformPoolPage, AnOwnPoolsRefusedPageThrowsTheReportsError)
{
    PoolPageOwnCheck("throw", "<<own threw 1 reports 0 element 0 free 0>>");
}

TEST(Ck45PlatformPoolPage, AnOwnPoolsRefusedPageIsReportedOnceAndGivesNull)
{
    PoolPageOwnCheck("count", "<<own threw 0 reports 1 element 0 free 0>>");
}

}  // namespace Ck45PlatformPoolPage
