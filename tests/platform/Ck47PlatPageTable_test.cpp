// A pool page that cannot be entered in the owner map is refused without
// leaving the page table half grown: the table it was to grow into is not
// taken for its capacity, so the pages entered after it stay inside the
// table's block. Runs in a child copy of this program, whose page table
// holds made-up pages in an address range nothing else uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "platform/MemoryManager.h"

namespace Ck47PlatPageTable {

constexpr const char* kCk47PageChild = "CK47PLAT_PAGE_TABLE_CHILD";
// Made-up pages: 256 KiB each, 1 MiB apart, far above anything the process maps.
constexpr uintptr_t kCk47PageBase = uintptr_t(0x5000) << 32;
constexpr uintptr_t kCk47PageStep = uintptr_t(1) << 20;
constexpr uintptr_t kCk47PageSize = uintptr_t(1) << 18;
// The page table starts with room for 16 pages and grows when the 16th comes.
constexpr int64_t kCk47FirstCapacity = 16;

bool Ck47PageEnter(uintptr_t first, uintptr_t last, CBucketBase* pool)
{
    return MemoryManager::RegisterPage(reinterpret_cast<void*>(first), reinterpret_cast<void*>(last), pool);
}

TEST(Ck47PlatPageTableChild, RefusedPageAtTheTablesGrowth)
{
    if (getenv(kCk47PageChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::Init();
    MemoryManager::SetPoolsEnabled(true);
    void* element = MEM_ALLOC(8);
    CBucketBase* pool = MemoryManager::FindBucket(element);
    if (pool == nullptr) printf("<<no pool>>\n");

    // Fill the table to two below its first capacity with pages of their own
    // chunks, then two pages sharing one 64 KiB chunk: the table then needs
    // to grow for the next page.
    int fillers = 0;
    while (MemoryManager::PageCount() < kCk47FirstCapacity - 3) {
        const uintptr_t at = kCk47PageBase + uintptr_t(fillers++) * kCk47PageStep;
        Ck47PageEnter(at, at + kCk47PageSize - 1, pool);
    }
    const uintptr_t shared = kCk47PageBase + (uintptr_t(1) << 30);
    Ck47PageEnter(shared, shared + 0xFF, pool);
    Ck47PageEnter(shared + 0x1000, shared + 0x10FF, pool);
    const int64_t before = MemoryManager::PageCount();
    // A third page in that chunk has no room in the owner map.
    const bool third = Ck47PageEnter(shared + 0x2000, shared + 0x20FF, pool);
    const int64_t after = MemoryManager::PageCount();

    bool found = true;
    for (int k = 0; k < 12; ++k) {
        const uintptr_t at = kCk47PageBase + uintptr_t(fillers + k) * kCk47PageStep;
        found = Ck47PageEnter(at, at + kCk47PageSize - 1, pool) && found;
        found = MemoryManager::FindBucket(reinterpret_cast<void*>(at + 64)) == pool && found;
    }
    printf("<<before %lld third %d after %lld then %lld sorted %d found %d>>\n", (long long)before, third ? 1 : 0,
           (long long)after, (long long)MemoryManager::PageCount(), MemoryManager::PageTableSorted() ? 1 : 0,
           found ? 1 : 0);
    MEM_FREE(element);
    fflush(stdout);
}

TEST(Ck47PlatPageTable, APageTheOwnerMapRefusesLeavesTheTableWhole)
{
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47PlatPageTableChild.RefusedPageAtTheTablesGrowth",
                                         std::string(kCk47PageChild) + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no pool>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    const std::string full = std::to_string(kCk47FirstCapacity - 1);
    EXPECT_NE(run.output.find("<<before " + full + " third 0 after " + full + " then " +
                              std::to_string(kCk47FirstCapacity - 1 + 12) + " sorted 1 found 1>>"),
              std::string::npos)
        << shown;
}

}  // namespace Ck47PlatPageTable
