// ds_list_copy from a list whose storage the memory cannot hold a second time:
// the copy is refused and the destination keeps its items. The allocation is
// refused under a cap of the address space in a child copy of this program,
// where the allocator may give null instead of stopping.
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

namespace Ck43Ds {

constexpr const char* kCopyMemoryChild = "CK43DS_COPY_MEMORY_CHILD";
constexpr int32_t kCopySourceSlots = 1 << 23;  // 128 MiB of values

using Ck43DsCopyMemoryChild = DsTest;

// The child's side: a list of 1, 2, 3 takes a copy of a list of 2^23 slots
// under a cap of the address space 32 MiB above what the child maps.
TEST_F(Ck43DsCopyMemoryChild, ListCopyWithoutMemory)
{
    if (getenv(kCopyMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V source = Call("ds_list_create");
    Call("ds_list_set", {source, V(kCopySourceSlots - 17), V(7)});  // grows to exactly the slots
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, V(1), V(2), V(3)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t(32) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_list_copy", {list, source});
    }
    const bool flagged = g_ErrorFlag;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<copy flag %d size %d items", flagged ? 1 : 0, static_cast<int>(Call("ds_list_size", {list}).Num()));
    for (int i = 0; i < 3; ++i) printf(" %g", Call("ds_list_find_value", {list, V(i)}).Num());
    printf(">>\n");
    fflush(stdout);
}

// The same for a queue of 2^22 slots (64 MiB), read from a text in one go;
// the destination holds 1, 2 and 3.
TEST_F(Ck43DsCopyMemoryChild, QueueCopyWithoutMemory)
{
    if (getenv(kCopyMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    constexpr int32_t kSlots = 1 << 22;
    // Version 203, tail, head 0, capacity, then every slot the number 7.
    std::string text = "CB000000" "00004000" "00000000" "00004000";
    text.reserve(text.size() + size_t{24} * kSlots);
    for (int32_t i = 0; i < kSlots; ++i) text += "000000000000000000001C40";
    V source = Call("ds_queue_create");
    Call("ds_queue_read", {source, V(text.c_str())});
    std::string().swap(text);
    printf("<<source size %d>>\n", static_cast<int>(Call("ds_queue_size", {source}).Num()));
    V queue = Call("ds_queue_create");
    Call("ds_queue_enqueue", {queue, V(1), V(2), V(3)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t(32) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_queue_copy", {queue, source});
    }
    const bool flagged = g_ErrorFlag;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<queue flag %d size %d items", flagged ? 1 : 0, static_cast<int>(Call("ds_queue_size", {queue}).Num()));
    for (int i = 0; i < 3; ++i) printf(" %g", Call("ds_queue_dequeue", {queue}).Num());
    printf(">>\n");
    fflush(stdout);
}

// The same for a grid of 2048 x 2048 cells (64 MiB); the destination is a
// 2 x 2 grid whose cell (1, 1) holds 5.
TEST_F(Ck43DsCopyMemoryChild, GridCopyWithoutMemory)
{
    if (getenv(kCopyMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V source = Call("ds_grid_create", {V(2048), V(2048)});
    V grid = Call("ds_grid_create", {V(2), V(2)});
    Call("ds_grid_set", {grid, V(1), V(1), V(5)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t(32) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_grid_copy", {grid, source});
    }
    const bool flagged = g_ErrorFlag;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<grid flag %d size %d x %d cell %g>>\n", flagged ? 1 : 0,
           static_cast<int>(Call("ds_grid_width", {grid}).Num()), static_cast<int>(Call("ds_grid_height", {grid}).Num()),
           Call("ds_grid_get", {grid, V(1), V(1)}).Num());
    fflush(stdout);
}

TEST(Ck43DsCopyMemory, ARefusedCopyKeepsTheDestination)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck43DsCopyMemoryChild.*",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCopyMemoryChild + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<copy flag 1 size 3 items 1 2 3>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<source size 4194304>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<queue flag 1 size 3 items 1 2 3>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<grid flag 1 size 2 x 2 cell 5>>"), std::string::npos) << shown;
}

}  // namespace Ck43Ds
