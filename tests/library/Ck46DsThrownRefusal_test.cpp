// A pair the memory has no room for, while the allocation failure is reported
// as a script error that a try block catches (the report throws out of the
// add): the map lets go of the pair it was making, key and value with it, and
// its lookup index still counts exactly the pairs of its chains. Once for a
// map whose bucket table cannot be made at its first pair, once for a full
// map whose index cannot grow for one more. The allocations are refused under
// a cap of the address space in a child copy of this program, where the
// allocator may give null instead of stopping.
//
// The same for a priority-queue copy whose second array (the priorities)
// finds no memory once the first (the values) has been copied: the copied
// values are let go.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck46DsThrownRefusal {

constexpr const char* kCk46DsThrownChild = "CK46DSTHROWN_CHILD";
// The largest bucket count a map takes: far more table than the cap leaves.
constexpr int32_t kCk46DsThrownBuckets = 1 << 20;
// Pairs that fill an index of 2^17 slots to its load limit (5/8): the next
// new key asks for 2^18 slots (6 MiB).
constexpr int32_t kCk46DsThrownFullIndex = 81920;
// Entries of a priority queue whose arrays are 1 MiB of values each.
constexpr int32_t kCk46DsThrownEntries = 1 << 16;

int32_t Ck46DsThrownRefs(const V& v) { return v.v.pRefString ? v.v.pRefString->count.load() : -1; }

// One way of putting the pair key -> value into the map.
struct Ck46DsThrownCase {
    const char* name;
    std::function<void(V& map, V& key, V& value)> put;
};

using Ck46DsThrownChild = DsTest;

TEST_F(Ck46DsThrownChild, PairsRefusedByAThrownReport)
{
    if (getenv(kCk46DsThrownChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const Ck46DsThrownCase cases[] = {
        {"add", [](V& map, V& key, V& value) { Call("ds_map_add", {map, key, value}); }},
        {"set", [](V& map, V& key, V& value) { Call("ds_map_set", {map, key, value}); }},
        {"replace", [](V& map, V& key, V& value) { Call("ds_map_replace", {map, key, value}); }},
    };
    for (const bool fullIndex : {false, true})
        for (const Ck46DsThrownCase& c : cases) {
            V map = fullIndex ? Call("ds_map_create") : Call("ds_map_create", {V(kCk46DsThrownBuckets)});
            if (fullIndex)
                for (int32_t i = 0; i < kCk46DsThrownFullIndex; ++i) Call("ds_map_add", {map, V(i), V(i)});
            const double before = Call("ds_map_size", {map}).Num();
            V key("the key");
            V value("the value");
            const int32_t keyRefs = Ck46DsThrownRefs(key), valueRefs = Ck46DsThrownRefs(value);
            MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
            bool thrown = false;
            {
                HugeSizeCap cap(uint64_t(4) << 20);
                if (!cap.Active()) printf("<<no cap>>\n");
                try {
                    c.put(map, key, value);
                } catch (const ZBTXSException&) {
                    thrown = true;
                }
            }
            MemoryManager::SetFatalCallback(nullptr);
            CDS_Map* m = g_DsMapPool.Get(map.Index());
            printf("<<%s %s thrown %d added %g exists %d extra refs %d %d index %d>>\n", fullIndex ? "full" : "fresh",
                   c.name, thrown ? 1 : 0, Call("ds_map_size", {map}).Num() - before,
                   Call("ds_map_exists", {map, key}).Num() != 0 ? 1 : 0, Ck46DsThrownRefs(key) - keyRefs,
                   Ck46DsThrownRefs(value) - valueRefs, m && m->IndexMatchesBuckets() ? 1 : 0);
            fflush(stdout);
            // With the memory back the same pair is stored once.
            c.put(map, key, value);
            Call("ds_map_add", {map, key, value});
            printf("<<%s %s again added %g found %s>>\n", fullIndex ? "full" : "fresh", c.name,
                   Call("ds_map_size", {map}).Num() - before, Call("ds_map_find_value", {map, key}).Text().c_str());
            fflush(stdout);
            Call("ds_map_destroy", {map});
        }
}

// A copy of a queue of 2^16 entries under a cap that holds one more array of
// its size but not two.
TEST_F(Ck46DsThrownChild, PriorityCopyRefusedByAThrownReport)
{
    if (getenv(kCk46DsThrownChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V held("held");
    V source = Call("ds_priority_create");
    for (int32_t i = 0; i < kCk46DsThrownEntries; ++i) Call("ds_priority_add", {source, held, V(i)});
    V copy = Call("ds_priority_create");
    Call("ds_priority_add", {copy, V("mine"), V(5)});
    const int32_t refs = Ck46DsThrownRefs(held);
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    bool thrown = false;
    {
        HugeSizeCap cap(uint64_t(3) << 19);  // 1.5 MiB
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            Call("ds_priority_copy", {copy, source});
        } catch (const ZBTXSException&) {
            thrown = true;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<priority copy thrown %d extra refs %d size %g max %s>>\n", thrown ? 1 : 0, Ck46DsThrownRefs(held) - refs,
           Call("ds_priority_size", {copy}).Num(), Call("ds_priority_find_max", {copy}).Text().c_str());
    fflush(stdout);
}

TEST(Ck46DsThrownRefusal, AllocationsRefusedByAThrownReportLetGoOfWhatTheyHeld)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck46DsThrownChild.*",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk46DsThrownChild + "=1 ");
    const std::string shown = run.output.substr(0, 6000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    for (const char* map : {"fresh", "full"})
        for (const char* name : {"add", "set", "replace"}) {
            const std::string refused = std::string("<<") + map + " " + name +
                                        " thrown 1 added 0 exists 0 extra refs 0 0 index 1>>";
            const std::string again = std::string("<<") + map + " " + name + " again added 1 found the value>>";
            EXPECT_NE(run.output.find(refused), std::string::npos) << refused << "\n" << shown;
            EXPECT_NE(run.output.find(again), std::string::npos) << again << "\n" << shown;
        }
    // The copy is refused whole: the destination keeps its entry.
    EXPECT_NE(run.output.find("<<priority copy thrown 1 extra refs 0 size 1 max mine>>"), std::string::npos) << shown;
}

}  // namespace Ck46DsThrownRefusal
