// A map text whose pairs the memory can hold once parsed but not a second time
// as the map's pairs and lookup index: ds_map_read is refused whole and the map
// keeps the pair it held, never some of the text's pairs nor none, whether the
// refusal comes back as null or is reported by a script exception that a try
// block catches. The allocations are refused under caps of the address space
// in child copies of this program, where the allocator may give null instead
// of stopping.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck46MapReadMemory {

constexpr const char* kCk46MapReadChild = "CK46MAPREAD_CHILD";
// Pairs of the text (the numbers 0 .. 2^16-1, each with the value 1).
constexpr int32_t kCk46MapReadPairs = 1 << 16;

using Ck46MapReadMemoryChild = DsTest;

// The child's side: a map holding "kept" -> 7 reads the text under a cap the
// given number of 256 KiB steps above what the child maps, once with the
// refusal given back as null, once reported by a thrown script error.
TEST_F(Ck46MapReadMemoryChild, ReadsWithoutMemoryForThePairs)
{
    if (getenv(kCk46MapReadChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const uint64_t headroom = uint64_t(atoi(getenv(kCk46MapReadChild))) << 18;
    V source = Call("ds_map_create");
    for (int32_t i = 0; i < kCk46MapReadPairs; ++i) Call("ds_map_add", {source, V(i), V(1)});
    V text = Call("ds_map_write", {source});
    Call("ds_map_destroy", {source});
    for (const bool thrownReport : {false, true}) {
        const char* mode = thrownReport ? "thrown" : "null";
        V map = Call("ds_map_create");
        Call("ds_map_add", {map, V("kept"), V(7)});
        if (thrownReport) MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
        g_ErrorSuppress = !thrownReport;
        bool refusal = false;
        {
            HugeSizeCap cap(headroom);
            if (!cap.Active()) printf("<<no cap>>\n");
            try {
                Call("ds_map_read", {map, text});
            } catch (const std::bad_alloc&) {
                refusal = true;
            } catch (const ZBTXSException&) {
                refusal = true;
            }
        }
        MemoryManager::SetFatalCallback(nullptr);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        // -1: the map lost its pair.
        const double kept = Call("ds_map_exists", {map, V("kept")}).Num() != 0
                                ? Call("ds_map_find_value", {map, V("kept")}).Num()
                                : -1.0;
        CDS_Map* m = g_DsMapPool.Get(map.Index());
        printf("<<%s%s size %g kept %g index %d>>\n", mode, refusal ? " caught" : "", Call("ds_map_size", {map}).Num(),
               kept, m && m->IndexMatchesBuckets() ? 1 : 0);
        fflush(stdout);
        Call("ds_map_destroy", {map});
    }
}

// The caps run from one that leaves no room for the pairs to one that holds
// them all; the sanitizer keeps no allocation stacks, whose store would
// otherwise ask for memory under the cap itself.
TEST(Ck46MapReadMemory, AMapReadWithoutMemoryForThePairsKeepsTheMap)
{
    int refused = 0;
    for (int steps = 20; steps <= 52; steps += 2) {
        const ChildRun run =
            RunChildProcess(TestSelfPath(), "--gtest_filter=Ck46MapReadMemoryChild.*",
                            std::string("ASAN_OPTIONS=allocator_may_return_null=1:malloc_context_size=0 ") +
                                kCk46MapReadChild + "=" + std::to_string(steps) + " ");
        const std::string shown = "steps " + std::to_string(steps) + "\n" + run.output.substr(0, 4000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        for (const std::string mode : {"null", "thrown"}) {
            const bool read = run.output.find("<<" + mode + " size 65536 kept -1 index 1>>") != std::string::npos;
            const bool kept = run.output.find("<<" + mode + " size 1 kept 7 index 1>>") != std::string::npos ||
                              run.output.find("<<" + mode + " caught size 1 kept 7 index 1>>") != std::string::npos;
            EXPECT_TRUE(read || kept) << mode << "\n" << shown;
            if (kept) ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace Ck46MapReadMemory
