// Maps made or filled while the memory refuses an allocation and the refusal
// is reported as a script error that a try block catches:
// - ds_map_copy from a map too large to copy whole leaves the destination as
//   it was (its own pairs, a lookup index that matches its chains), and the
//   same copy with the memory back copies every pair;
// - ds_map_read into a map whose bucket table cannot be made keeps nothing
//   of the pairs it read;
// - DsMap_CreateWithPairs (the entry point of asynchronous results and
//   extensions) whose text for a later pair is refused, and a map of a shape
//   whose pair is refused, let go of the map they were filling, which no
//   slot holds yet;
// - the map entry points let go of the key and value texts of a pair refused;
// - ds_map_read of a text refused part way lets go of what it read.
// The allocations are refused under a cap of the address space in a child
// copy of this program, where the allocator may give null instead of stopping.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/GC.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck47DsRefusals {

constexpr const char* kCk47DsRefusalsChild = "CK47DSREFUSALS_CHILD";
// Pairs whose copies (entries and a lookup index of 2^17 slots) take more
// than the cap leaves.
constexpr int32_t kCk47DsRefusalsPairs = 81920;
// A pair text larger than the cap leaves, and how many maps are tried with it.
constexpr size_t kCk47DsRefusalsTextBytes = size_t(16) << 20;
constexpr int32_t kCk47DsRefusalsTries = 64;
// The largest bucket count a map takes: 16 MiB of table.
constexpr int32_t kCk47DsRefusalsBuckets = 1 << 20;

// Heap bytes in use now, the script errors raised so far collected.
uint64_t Ck47DsRefusalsHeapBytes()
{
    for (int i = 0; i < 4; ++i) GC_Collect();
    GC_DeletePendingFrees();
    uint64_t used = 0, spare = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &spare, &peak);
    return used;
}

using Ck47DsRefusalsChild = DsTest;

// Runs one step while the memory refuses more than capBytes, reporting a
// refused allocation as a script error; whether the step raised one.
bool Ck47DsRefusalsThrownUnderCap(uint64_t capBytes, const std::function<void()>& step)
{
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    bool thrown = false;
    {
        HugeSizeCap cap(capBytes);
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            step();
        } catch (const ZBTXSException&) {
            thrown = true;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    return thrown;
}

// A copy of a source whose copied pairs need more than the cap leaves.
TEST_F(Ck47DsRefusalsChild, CopyRefusedPartWay)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const int32_t pairs = kCk47DsRefusalsPairs;
    V source = Call("ds_map_create");
    for (int32_t i = 0; i < pairs; ++i) Call("ds_map_add", {source, V(i), V("held")});
    V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("mine"), V(5)});
    const bool thrown = Ck47DsRefusalsThrownUnderCap(uint64_t(2) << 20, [&] { Call("ds_map_copy", {map, source}); });
    CDS_Map* m = g_DsMapPool.Get(map.Index());
    printf("<<copy %d thrown %d size %g mine %g index %d>>\n", pairs, thrown ? 1 : 0, Call("ds_map_size", {map}).Num(),
           Call("ds_map_find_value", {map, V("mine")}).Num(), m && m->IndexMatchesBuckets() ? 1 : 0);
    Call("ds_map_copy", {map, source});
    printf("<<copy %d again size %g last %s mine %d>>\n", pairs, Call("ds_map_size", {map}).Num(),
           Call("ds_map_find_value", {map, V(pairs - 1)}).Text().c_str(),
           Call("ds_map_exists", {map, V("mine")}).Num() != 0 ? 1 : 0);
    fflush(stdout);
    Call("ds_map_destroy", {map});
    Call("ds_map_destroy", {source});
}

TEST_F(Ck47DsRefusalsChild, PairsRefusedWhileCreating)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const std::string huge(kCk47DsRefusalsTextBytes, 'x');
    const char* const noText = nullptr;
    int32_t thrown = 0;
    uint64_t before = 0, after = 0;
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        for (int32_t i = 0; i <= kCk47DsRefusalsTries; ++i) {
            // The first try settles what a refusal's report keeps.
            if (i == 1) before = Ck47DsRefusalsHeapBytes();
            try {
                DsMap_CreateWithPairs(2, "id", 1.0, noText, "result", 0.0, huge.c_str());
            } catch (const ZBTXSException&) {
                ++thrown;
            }
        }
        after = Ck47DsRefusalsHeapBytes();
    }
    MemoryManager::SetFatalCallback(nullptr);
    int32_t last = -1, used = 0;
    const int32_t maps = DsMap_CountInUse(&last, &used);
    // A map holds a table of 256 buckets (4 KiB): a kept map costs more than this.
    const bool kept = after > before && after - before >= uint64_t(kCk47DsRefusalsTries) * 2048;
    printf("<<create thrown %d maps %d kept %d>> (%lld bytes)\n", thrown, maps, kept ? 1 : 0,
           static_cast<long long>(after - before));
    const int32_t index = DsMap_CreateWithPairs(2, "id", 1.0, noText, "result", 0.0, "small");
    printf("<<create again %s>>\n", Call("ds_map_find_value", {V(index), V("result")}).Text().c_str());
    fflush(stdout);
}

// A map that never held a pair, of the largest bucket count, reads a text of
// one pair while its bucket table cannot be had (the pairs read first, in a
// map of their own, have theirs): nothing of the read is kept.
TEST_F(Ck47DsRefusalsChild, ReadWithoutRoomForTheBucketTable)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V source = Call("ds_map_create");
    Call("ds_map_add", {source, V("the key"), V("the value")});
    const V text = Call("ds_map_write", {source});
    V map = Call("ds_map_create", {V(kCk47DsRefusalsBuckets)});
    const bool thrown = Ck47DsRefusalsThrownUnderCap(uint64_t(24) << 20, [&] { Call("ds_map_read", {map, text}); });
    printf("<<read thrown %d size %g>>\n", thrown ? 1 : 0, Call("ds_map_size", {map}).Num());
    Call("ds_map_read", {map, text});
    printf("<<read again %s>>\n", Call("ds_map_find_value", {map, V("the key")}).Text().c_str());
    fflush(stdout);
}

// A map of a shape (the maps of network events) whose bucket table cannot be
// had at its first pair.
TEST_F(Ck47DsRefusalsChild, ShapedMapRefused)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    DsMapShape shape({"type", "id"}, kCk47DsRefusalsBuckets);
    const V values[2] = {V(3), V(7)};
    const RValue plain[2] = {values[0].v, values[1].v};
    const bool thrown = Ck47DsRefusalsThrownUnderCap(uint64_t(4) << 20, [&] {
        DsLock lock;
        DsMap_NewShaped(&shape, plain);
    });
    DsLock lock;
    CDS_Map* map = DsMap_NewShaped(&shape, plain);
    printf("<<shaped thrown %d again %d>>\n", thrown ? 1 : 0, map->Size());
    fflush(stdout);
    DsMap_Delete(map);
}

// The entry points of asynchronous results and extensions, adding a pair to
// a map whose bucket table cannot be had at its first pair.
TEST_F(Ck47DsRefusalsChild, EntryPointPairsRefused)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V map = Call("ds_map_create", {V(kCk47DsRefusalsBuckets)});
    const int32_t index = map.Index();
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    int32_t thrown = 0;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        const std::function<void()> adds[] = {
            [&] { DsMap_AddReal(index, "real", 1.0); },       [&] { DsMap_AddBool(index, "bool", true); },
            [&] { DsMap_AddRealLocked(index, "real", 1.0); }, [&] { DsMap_AddStringLocked(index, "text", "the text"); },
            [&] { DsMap_AddInt64Locked(index, "int64", 5); },
        };
        for (const auto& add : adds) {
            try {
                add();
            } catch (const ZBTXSException&) {
                ++thrown;
            }
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    const bool again = DsMap_AddStringLocked(index, "text", "the text");
    printf("<<entry thrown %d size %g again %d>>\n", thrown, Call("ds_map_size", {map}).Num(), again ? 1 : 0);
    fflush(stdout);
}

// A colon-form map text whose value text is more than the cap leaves: the
// key read before it is let go, and the map keeps its pairs.
TEST_F(Ck47DsRefusalsChild, MapTextRefusedPartWay)
{
    if (getenv(kCk47DsRefusalsChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    // Key 'k' (hexadecimal 6B), then the hexadecimal of a 16 MiB value text.
    const V text(("3:6B:" + std::string(2 * kCk47DsRefusalsTextBytes, '4')).c_str());
    V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("mine"), V(5)});
    const bool thrown = Ck47DsRefusalsThrownUnderCap(uint64_t(4) << 20, [&] { Call("ds_map_read", {map, text}); });
    printf("<<text thrown %d size %g mine %g>>\n", thrown ? 1 : 0, Call("ds_map_size", {map}).Num(),
           Call("ds_map_find_value", {map, V("mine")}).Num());
    fflush(stdout);
}

using Ck47DsCopies = DsTest;

// The copy is made aside and handed over: the children the source marks stay
// alive and are the copy's marked values, the destination's own stay alive
// unmarked, and destroying the copy takes the children with it.
TEST_F(Ck47DsCopies, CopiesHandedOverKeepEveryChildAlive)
{
    V source = Call("ds_map_create"), map = Call("ds_map_create");
    V theirs = Call("ds_list_create"), mine = Call("ds_list_create");
    Call("ds_map_add_list", {source, V("theirs"), theirs});
    Call("ds_map_add", {source, V("n"), V(3)});
    Call("ds_map_add_list", {map, V("mine"), mine});
    Call("ds_map_copy", {map, source});
    EXPECT_TRUE(Call("ds_exists", {theirs, V(DS_TYPE_LIST)}).Num());
    EXPECT_TRUE(Call("ds_exists", {mine, V(DS_TYPE_LIST)}).Num());
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 2);
    EXPECT_TRUE(Call("ds_map_is_list", {map, V("theirs")}).Num());
    EXPECT_EQ(Call("ds_map_find_value", {map, V("n")}).Num(), 3);
    EXPECT_EQ(Call("ds_map_exists", {map, V("mine")}).Num(), 0);
    Call("ds_map_destroy", {map});
    EXPECT_FALSE(Call("ds_exists", {theirs, V(DS_TYPE_LIST)}).Num());
    EXPECT_TRUE(Call("ds_exists", {mine, V(DS_TYPE_LIST)}).Num());
}

TEST(Ck47DsRefusals, MapsFilledWhileTheMemoryRefusesKeepNothingHalfDone)
{
    // The leak check of the sanitizer build sees what a map lets go of; where
    // a text is refused, what the map keeps is weighed by the heap bytes too.
    const struct {
        const char* test;
        const char* options;
        std::vector<std::string> lines;
    } children[] = {
        {"CopyRefusedPartWay",
         "",
         {"<<copy 81920 thrown 1 size 1 mine 5 index 1>>", "<<copy 81920 again size 81920 last held mine 0>>"}},
        {"ReadWithoutRoomForTheBucketTable", "", {"<<read thrown 1 size 0>>", "<<read again the value>>"}},
        {"ShapedMapRefused", "", {"<<shaped thrown 1 again 2>>"}},
        {"EntryPointPairsRefused", "", {"<<entry thrown 5 size 1 again 1>>"}},
        {"MapTextRefusedPartWay", "", {"<<text thrown 1 size 1 mine 5>>"}},
        {"PairsRefusedWhileCreating", "", {"<<create thrown 65 maps 0 kept 0>>", "<<create again small>>"}},
    };
    for (const auto& child : children) {
        const ChildRun run =
            RunChildProcess(TestSelfPath(), std::string("--gtest_filter=Ck47DsRefusalsChild.") + child.test,
                            std::string("ASAN_OPTIONS=allocator_may_return_null=1") + child.options + " " +
                                kCk47DsRefusalsChild + "=1 ");
        const std::string shown = std::string(child.test) + "\n" + run.output.substr(0, 6000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        for (const std::string& line : child.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << shown;
    }
}

}  // namespace Ck47DsRefusals
