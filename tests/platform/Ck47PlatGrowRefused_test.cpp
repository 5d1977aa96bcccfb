// A List or cArray whose growth the memory cannot serve keeps its items and
// its size, and grows once the memory is there again. The allocation is
// refused under a cap of the address space in a child copy of this program,
// where the allocator may give null instead of stopping; no out-of-memory
// report is installed, as before the game's code is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/List.h"
#include "platform/MemoryManager.h"
#include "platform/cArray.h"

namespace Ck47PlatGrowRefused {

// The parent tests set this variable to "list" or "array" to choose what the child does. In an
// ordinary run it is unset and the child test skips itself. Results come back only as the exit
// code and the printed <<...>> lines, so the wording of those lines must match the strings the
// parents search for.
constexpr const char* kCk47GrowChild = "CK47PLAT_GROW_REFUSED_CHILD";
// 8 MiB of items: their doubling is far more than the cap leaves.
constexpr int32_t kCk47Items = 1 << 20;

// Every item 0 .. count - 1 holds its index times 5.
template <typename C>
bool Ck47GrowAllKept(const C& items, int64_t count)
{
    // An empty range counts as kept, so callers also print the count or length that was checked.
    for (int64_t k = 0; k < count; ++k)
        if (items[static_cast<int32_t>(k)] != k * 5) return false;
    return true;
}

void Ck47GrowListChild()
{
    // Starting from one slot and doubling, the list reaches 1048576 slots after 20 growths. The
    // fill then leaves count equal to capacity, so the very next Add has to grow.
    List<int64_t> list(1);
    for (int32_t k = 0; k < kCk47Items; ++k) list.Add(k * 5);
    printf("<<list filled %d of %d>>\n", list.Count(), list.Capacity());
    bool added = true;
    {
        // The cap lasts only for this block. The growth to 2097152 items needs 16 MiB while the
        // cap leaves about 4, and the later Add runs with the cap lifted.
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        added = list.Add(int64_t(kCk47Items) * 5);
    }
    printf("<<list refused added %d count %d capacity %d kept %d>>\n", added ? 1 : 0, list.Count(), list.Capacity(),
           Ck47GrowAllKept(list, list.Count()) ? 1 : 0);
    // After a refusal the count is still 1048576, so this value is again index times 5 and the
    // kept check below covers the new item too.
    added = list.Add(int64_t(list.Count()) * 5);
    printf("<<list again added %d count %d capacity %d kept %d>>\n", added ? 1 : 0, list.Count(), list.Capacity(),
           Ck47GrowAllKept(list, list.Count()) ? 1 : 0);
}

void Ck47GrowArrayChild()
{
    cArray<int64_t> array(kCk47Items);
    for (int32_t k = 0; k < kCk47Items; ++k) array[k] = int64_t(k) * 5;
    bool grown = true;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        // Four times the length asks for 32 MiB, well past the cap.
        grown = array.SetLength(int64_t(kCk47Items) * 4);
    }
    printf("<<array refused grown %d length %lld kept %d>>\n", grown ? 1 : 0, (long long)array.Length(),
           Ck47GrowAllKept(array, array.Length()) ? 1 : 0);
    grown = array.SetLength(int64_t(kCk47Items) * 4);
    // The slots from 1048576 to 4194303 are new and must read as zero. They would fail the
    // index-times-5 check, which is why the second kept check stops at the old length.
    bool zero = true;
    for (int64_t k = kCk47Items; k < array.Length(); ++k) zero = zero && array[k] == 0;
    printf("<<array again grown %d length %lld kept %d zero %d>>\n", grown ? 1 : 0, (long long)array.Length(),
           Ck47GrowAllKept(array, kCk47Items) ? 1 : 0, zero ? 1 : 0);
}

TEST(Ck47PlatGrowRefusedChild, GrowthRefused)
{
    const char* mode = getenv(kCk47GrowChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    // Cleared before either container grows, so that a refusal shows up as the false returned by
    // Add or SetLength.
    MemoryManager::SetFatalCallback(nullptr);
    if (strcmp(mode, "list") == 0) Ck47GrowListChild();
    else Ck47GrowArrayChild();
    fflush(stdout);
}

ChildRun Ck47GrowRunChild(const char* mode)
{
    return RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47PlatGrowRefusedChild.GrowthRefused",
                           std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk47GrowChild + "=" + mode + " ");
}

void Ck47GrowExpectClean(const ChildRun& run)
{
    // Only the text shown on failure is cut to 4000 characters; the searches go through the whole
    // output.
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
}

TEST(Ck47PlatGrowRefused, ListKeepsItsItemsWhenItCannotGrow)
{
    const ChildRun run = Ck47GrowRunChild("list");
    Ck47GrowExpectClean(run);
    const std::string n = std::to_string(kCk47Items);
    EXPECT_NE(run.output.find("<<list refused added 0 count " + n + " capacity " + n + " kept 1>>"), std::string::npos)
        << run.output.substr(0, 4000);
    // One item past the old capacity: count 1048577, capacity doubled to 2097152.
    EXPECT_NE(run.output.find("<<list again added 1 count " + std::to_string(kCk47Items + 1) + " capacity " +
                              std::to_string(2 * kCk47Items) + " kept 1>>"),
              std::string::npos)
        << run.output.substr(0, 4000);
}

TEST(Ck47PlatGrowRefused, ArrayKeepsItsSlotsWhenItCannotGrow)
{
    const ChildRun run = Ck47GrowRunChild("array");
    Ck47GrowExpectClean(run);
    EXPECT_NE(run.output.find("<<array refused grown 0 length " + std::to_string(kCk47Items) + " kept 1>>"),
              std::string::npos)
        << run.output.substr(0, 4000);
    EXPECT_NE(run.output.find("<<array again grown 1 length " + std::to_string(4 * kCk47Items) + " kept 1 zero 1>>"),
              std::string::npos)
        << run.output.substr(0, 4000);
}

}  // namespace Ck47PlatGrowRefused
