// A structure made while the memory refuses what it needs next, the refusal
// reported as a script error that a try block catches: the new structure is
// let go on that way out, never left owned by nothing. Once for each create
// built-in and for the map maker of native extensions, each when its kind's
// pool is full and its larger handle table is refused. Each case runs in a
// child copy of this program under a cap of the address space, where the
// allocator may give null instead of stopping; the leak check at the child's
// exit sees what was lost.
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

namespace Ck46MapReadCreateRefusal {

constexpr const char* kCk46MapReadCreateChild = "CK46MAPREAD_CREATE_CHILD";
// Structures that fill a pool's handle table to 512 KiB: its next growth asks
// the memory for a block larger than the cap leaves.
constexpr int32_t kCk46MapReadCreateFill = 1 << 16;

struct Ck46MapReadCreateCase {
    const char* name;
    std::function<void()> make;
};

const Ck46MapReadCreateCase kCk46MapReadCreateCases[] = {
    {"ds_map_create", [] { Call("ds_map_create"); }},
    {"ds_map_create buckets", [] { Call("ds_map_create", {V(8)}); }},
    {"ds_list_create", [] { Call("ds_list_create"); }},
    {"ds_stack_create", [] { Call("ds_stack_create"); }},
    {"ds_queue_create", [] { Call("ds_queue_create"); }},
    {"ds_priority_create", [] { Call("ds_priority_create"); }},
    {"ds_grid_create",
     [] {
         Call("ds_grid_create", {V(1), V(1)});
     }},
    {"DsMap_CreateWithPairs", [] { DsMap_CreateWithPairs(1, "id", 1.0, static_cast<const char*>(nullptr)); }},
};

using Ck46MapReadCreateRefusalChild = DsTest;

// The child's side: the case its variable names.
TEST_F(Ck46MapReadCreateRefusalChild, MadeWhileTheMemoryRefuses)
{
    if (getenv(kCk46MapReadCreateChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const Ck46MapReadCreateCase& c = kCk46MapReadCreateCases[atoi(getenv(kCk46MapReadCreateChild))];
    // The pool grows by 16 handles at a time: once it holds a multiple of 16
    // structures, the next needs a larger table.
    for (int32_t i = 0; i < kCk46MapReadCreateFill; ++i) c.make();
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    bool thrown = false;
    {
        HugeSizeCap cap(uint64_t(1) << 18);
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            c.make();
        } catch (const ZBTXSException&) {
            thrown = true;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<%s thrown %d>>\n", c.name, thrown ? 1 : 0);
    fflush(stdout);
}

TEST(Ck46MapReadCreateRefusal, AStructureMadeWhileTheReportThrowsIsLetGo)
{
    for (size_t i = 0; i < std::size(kCk46MapReadCreateCases); ++i) {
        const Ck46MapReadCreateCase& c = kCk46MapReadCreateCases[i];
        const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck46MapReadCreateRefusalChild.*",
                                             std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") +
                                                 kCk46MapReadCreateChild + "=" + std::to_string(i) + " ");
        const std::string shown = std::string(c.name) + "\n" + run.output.substr(0, 6000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        EXPECT_NE(run.output.find(std::string("<<") + c.name + " thrown 1>>"), std::string::npos) << shown;
    }
}

}  // namespace Ck46MapReadCreateRefusal
