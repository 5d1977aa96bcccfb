// Structures whose work needs memory that is not there, under a cap of the
// address space in a child copy of this program, where the allocator may give
// null instead of stopping: the failure is reported and the structure keeps
// what it held.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck45DsMemory {

constexpr const char* kMemoryChild = "CK45DS_MEMORY_CHILD";
// Entries that fill the storage exactly (a multiple of the growth of 16): one
// array of them is 1 MiB of values.
constexpr int32_t kFullEntries = 1 << 16;

using Ck45DsMemoryChild = DsTest;

// A priority queue whose storage cannot grow: the value array and the
// priority array grow one after the other, and the refusal falls on the
// second. The add it refused is lost; the adds after it are stored again.
// The child's side: a full queue takes one add under a cap that holds one more
// array of its size but not two (the block a growth leaves stays mapped for a
// while in the sanitizer build), then two adds with the memory back.
TEST_F(Ck45DsMemoryChild, PriorityArrayRefused)
{
    if (getenv(kMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V pq = Call("ds_priority_create");
    for (int32_t i = 0; i < kFullEntries; ++i) Call("ds_priority_add", {pq, V(i), V(i)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t(3) << 19);  // 1.5 MiB
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_priority_add", {pq, V("refused"), V(-1)});
    }
    const bool flagged = g_ErrorFlag;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    Call("ds_priority_add", {pq, V("top"), V(1e9)});
    Call("ds_priority_add", {pq, V("bottom"), V(-1e9)});
    printf("<<priority flag %d size %d max %s min %s>>\n", flagged ? 1 : 0, static_cast<int>(Call("ds_priority_size", {pq}).Num()),
           Call("ds_priority_find_max", {pq}).Text().c_str(), Call("ds_priority_find_min", {pq}).Text().c_str());
    // Every entry is still there, each with its own priority.
    int32_t wrong = 0;
    for (int32_t i = 0; i < kFullEntries; i += 997)
        if (Call("ds_priority_find_priority", {pq, V(i)}).Num() != i) ++wrong;
    printf("<<priority wrong %d>>\n", static_cast<int>(wrong));
    fflush(stdout);
}

// Sorts that find no memory for their work space: a list of 2^23 slots
// (128 MiB of values) and a grid of 2048 x 2048 cells (64 MiB), each sorted
// under a cap 32 MiB above what the child maps. Neither changes.
TEST_F(Ck45DsMemoryChild, SortsWithoutWorkSpace)
{
    if (getenv(kMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    constexpr int32_t kListSlots = 1 << 23;
    V list = Call("ds_list_create");
    Call("ds_list_set", {list, V(kListSlots - 17), V(7)});  // grows to exactly the slots
    Call("ds_list_set", {list, V(0), V(9)});
    V grid = Call("ds_grid_create", {V(2048), V(2048)});
    Call("ds_grid_set", {grid, V(0), V(0), V(5)});
    Call("ds_grid_set", {grid, V(0), V(1), V(3)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    bool listFlag = false, gridFlag = false;
    {
        HugeSizeCap cap(uint64_t(32) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_list_sort", {list, V(true)});
        listFlag = g_ErrorFlag;
        g_ErrorFlag = false;
        Call("ds_grid_sort", {grid, V(0), V(true)});
        gridFlag = g_ErrorFlag;
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<list sort flag %d size %d first %g last %g>>\n", listFlag ? 1 : 0,
           static_cast<int>(Call("ds_list_size", {list}).Num()), Call("ds_list_find_value", {list, V(0)}).Num(),
           Call("ds_list_find_value", {list, V(kListSlots - 17)}).Num());
    printf("<<grid sort flag %d cells %g %g>>\n", gridFlag ? 1 : 0, Call("ds_grid_get", {grid, V(0), V(0)}).Num(),
           Call("ds_grid_get", {grid, V(0), V(1)}).Num());
    fflush(stdout);
}

// A map whose lookup index cannot grow: 640,000 keys are added, then more
// under a cap 32 MiB above what the child maps, until the index's next
// table (48 MiB) is refused. The pairs go on into the table it has; every
// key added is found, and keys added with the memory back are found too.
TEST_F(Ck45DsMemoryChild, MapIndexWithoutRoomToGrow)
{
    if (getenv(kMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    constexpr int32_t kBuilt = 640000, kMost = 720000;
    V map = Call("ds_map_create");
    for (int32_t i = 0; i < kBuilt; ++i) Call("ds_map_add", {map, V(i), V(i)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    int32_t next = kBuilt;
    {
        HugeSizeCap cap(uint64_t(32) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        while (!g_ErrorFlag && next < kMost) {
            Call("ds_map_add", {map, V(next), V(next)});
            ++next;
        }
    }
    const bool flagged = g_ErrorFlag;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    for (int32_t i = 0; i < 3; ++i, ++next) Call("ds_map_add", {map, V(next), V(next)});
    int32_t missing = 0;
    for (int32_t i = 0; i < next; ++i)
        if (Call("ds_map_find_value", {map, V(i)}).Num() != i) ++missing;
    printf("<<map flag %d grew %d size %d missing %d>>\n", flagged ? 1 : 0, next < kMost ? 1 : 0,
           static_cast<int>(Call("ds_map_size", {map}).Num()) - next, static_cast<int>(missing));
    fflush(stdout);
}

TEST(Ck45DsMemory, RefusalsKeepTheStructure)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45DsMemoryChild.*",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kMemoryChild + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<priority flag 1 size " + std::to_string(kFullEntries + 2) + " max top min bottom>>"),
              std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("<<priority wrong 0>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<list sort flag 1 size " + std::to_string((1 << 23) - 16) + " first 9 last 7>>"),
              std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("<<grid sort flag 1 cells 5 3>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<map flag 1 grew 1 size 0 missing 0>>"), std::string::npos) << shown;
}

}  // namespace Ck45DsMemory
