// A grid text that the memory cannot hold as cells: ds_grid_read leaves a grid
// without cells and stores nothing, as a grid created that large is. The
// allocation is refused under a cap of the address space in a child copy of
// this program, where the allocator may give null instead of stopping.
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

namespace Ck41DsText {

constexpr const char* kGridMemoryChild = "CK41DSTEXT_GRID_MEMORY_CHILD";

using Ck41DsTextGridMemoryChild = DsTest;

// The child's side: a 2048 x 2048 grid text of undefined cells, read under a
// cap of the address space the given number of megabytes above what it maps.
TEST_F(Ck41DsTextGridMemoryChild, ReadWithoutMemoryForTheCells)
{
    if (getenv(kGridMemoryChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    constexpr int32_t kSide = 2048;
    std::string text = "5B020000" "00080000" "00080000";  // 603, 2048, 2048
    text.reserve(text.size() + size_t{8} * kSide * kSide);
    for (int64_t i = 0; i < int64_t{kSide} * kSide; ++i) text += "05000000";
    V arg(text.c_str());
    std::string().swap(text);
    V g = Call("ds_grid_create", {V(2), V(2)});
    Call("ds_grid_set", {g, V(0), V(0), V(5)});
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t(atoi(getenv(kGridMemoryChild))) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Call("ds_grid_read", {g, arg});
    }
    printf("<<read flag %d>>\n", g_ErrorFlag ? 1 : 0);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    CDS_Grid* grid = g_DsGridPool.Get(g.Index());
    printf("<<grid %d x %d cells %d>>\n", grid ? grid->m_width : -1, grid ? grid->m_height : -1,
           grid && grid->HasCells() ? 1 : 0);
    fflush(stdout);
}

// The room the values and the cells take differs between builds: the child
// runs under caps from one that fits the values alone to one near both. None
// may fail, and one at least must have refused the cells.
TEST(Ck41DsTextGridMemory, AGridTextWithoutMemoryForItsCellsStoresNothing)
{
    int refused = 0;
    for (int headroom = 140; headroom <= 260; headroom += 20) {
        const ChildRun run = RunChildProcess(
            TestSelfPath(), "--gtest_filter=Ck41DsTextGridMemoryChild.ReadWithoutMemoryForTheCells",
            std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kGridMemoryChild + "=" +
                std::to_string(headroom) + " ");
        const std::string shown = "headroom " + std::to_string(headroom) + "\n" + run.output.substr(0, 4000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        const bool withCells = run.output.find("<<read flag 0>>") != std::string::npos &&
                               run.output.find("<<grid 2048 x 2048 cells 1>>") != std::string::npos;
        const bool without = run.output.find("<<read flag 1>>") != std::string::npos &&
                             run.output.find("<<grid 2048 x 2048 cells 0>>") != std::string::npos;
        EXPECT_TRUE(withCells || without) << shown;
        if (without) ++refused;
    }
    EXPECT_GT(refused, 0);
}

}  // namespace Ck41DsText
