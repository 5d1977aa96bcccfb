// Containers whose growth the memory cannot serve keep what they hold. The
// allocation is refused under a cap of the address space in a child copy of
// this program, where the allocator may give null instead of stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/CHashMap.h"
#include "platform/MemoryManager.h"

namespace Ck45PlatformGrowFailure {

constexpr const char* kGrowChild = "CK45PLATFORM_GROW_FAILURE_CHILD";
constexpr int32_t kMapCapacity = 1 << 20;

struct GrowFailureOutOfMemory {};

// Stands in for the script error report that start-up installs: it throws.
void GrowFailureThrowingReport(const char*, ...) { throw GrowFailureOutOfMemory{}; }

using IntMap = CHashMap<int32_t, int32_t>;

// Every key 0 .. last holds key * 3.
bool GrowFailureAllFound(const IntMap& map, int32_t last)
{
    for (int32_t k = 0; k <= last; ++k) {
        const int32_t* v = map.FindValue(k);
        if (v == nullptr || *v != k * 3) return false;
    }
    return true;
}

// The child's side: a map filled to its load limit, then one insertion whose
// growth is refused (mode "throw": the report throws; mode "null": no report,
// the allocation gives null), then one more once the memory is there again.
TEST(Ck45PlatformGrowFailureChild, MapGrowthRefused)
{
    const char* mode = getenv(kGrowChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    const bool throwing = strcmp(mode, "throw") == 0;
    IntMap map(kMapCapacity);
    const int32_t limit = map.GrowThreshold();
    for (int32_t k = 0; k <= limit; ++k) map.Insert(k, k * 3);
    printf("<<filled %d of %d>>\n", map.Count(), map.Capacity());

    MemoryManager::SetFatalCallback(throwing ? GrowFailureThrowingReport : nullptr);
    bool threw = false;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            map.Insert(limit + 1, (limit + 1) * 3);
        } catch (const GrowFailureOutOfMemory&) {
            threw = true;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    const int32_t kept = threw ? limit : limit + 1;
    printf("<<threw %d capacity %d count %d found %d>>\n", threw ? 1 : 0, map.Capacity(), map.Count(),
           GrowFailureAllFound(map, kept) ? 1 : 0);

    map.Insert(limit + 2, (limit + 2) * 3);
    map.Insert(limit + 1, (limit + 1) * 3);
    printf("<<after capacity %d count %d found %d>>\n", map.Capacity(), map.Count(),
           GrowFailureAllFound(map, limit + 2) ? 1 : 0);
    fflush(stdout);
}

ChildRun GrowFailureRunChild(const char* mode)
{
    return RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45PlatformGrowFailureChild.MapGrowthRefused",
                           std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kGrowChild + "=" + mode + " ");
}

void GrowFailureExpectClean(const ChildRun& run)
{
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 4000);
}

// The script error thrown from inside the growth may be caught by the game:
// the map it left must be the map as it was, and grow later.
TEST(Ck45PlatformGrowFailure, MapKeepsItsEntriesWhenTheGrowthThrows)
{
    const ChildRun run = GrowFailureRunChild("throw");
    GrowFailureExpectClean(run);
    const std::string cap = std::to_string(kMapCapacity);
    EXPECT_NE(run.output.find("<<threw 1 capacity " + cap + " count 629146 found 1>>"), std::string::npos)
        << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("<<after capacity " + std::to_string(2 * kMapCapacity) + " count 629148 found 1>>"),
              std::string::npos)
        << run.output.substr(0, 4000);
}

// Without a report the growth just fails: the map keeps its entries and takes
// the new one in the room it still has.
TEST(Ck45PlatformGrowFailure, MapKeepsItsEntriesWhenTheGrowthGivesNull)
{
    const ChildRun run = GrowFailureRunChild("null");
    GrowFailureExpectClean(run);
    const std::string cap = std::to_string(kMapCapacity);
    EXPECT_NE(run.output.find("<<threw 0 capacity " + cap + " count 629147 found 1>>"), std::string::npos)
        << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("<<after capacity " + std::to_string(2 * kMapCapacity) + " count 629148 found 1>>"),
              std::string::npos)
        << run.output.substr(0, 4000);
}

}  // namespace Ck45PlatformGrowFailure
