// A pool whose table of structures is full and cannot grow (the memory
// refuses the larger table, and the refusal returns null as it does off the
// main thread): the create built-in gives a handle that names nothing, every
// structure made before stays where it was, and a create once the memory is
// back takes the next index. The allocation is refused under a cap of the
// address space in a child copy of this program, where the allocator may give
// null instead of stopping.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "library/DsQueue.h"

using namespace ds_test;

namespace Ck46DsPoolTable {

constexpr const char* kCk46DsPoolChild = "CK46DSPOOL_CHILD";
// Stacks that fill a table of 1 MiB of pointers exactly (it grows by 16).
constexpr int32_t kCk46DsPoolFull = 1 << 17;

using Ck46DsPoolTableChild = DsTest;

TEST_F(Ck46DsPoolTableChild, CreateWithoutRoomForTheTable)
{
    if (getenv(kCk46DsPoolChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    for (int32_t i = 0; i < kCk46DsPoolFull; ++i) {
        V s = Call("ds_stack_create");
        if (i == 0 || i == kCk46DsPoolFull - 1) Call("ds_stack_push", {s, V(i + 1)});
    }
    printf("<<used %d capacity %d>>\n", g_DsStackPool.used, g_DsStackPool.capacity);
    fflush(stdout);
    g_ErrorSuppress = true;
    V refused;
    {
        HugeSizeCap cap(uint64_t(3) << 18);  // 768 KiB
        if (!cap.Active()) printf("<<no cap>>\n");
        refused = Call("ds_stack_create");
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    const V first = V::Ref(REFTYPE_DS_STACK, 0), last = V::Ref(REFTYPE_DS_STACK, kCk46DsPoolFull - 1);
    printf("<<refused %d exists %d first %g last %g>>\n", refused.Index(),
           Call("ds_exists", {refused, V(DS_TYPE_STACK)}).Num() != 0 ? 1 : 0, Call("ds_stack_top", {first}).Num(),
           Call("ds_stack_top", {last}).Num());
    V again = Call("ds_stack_create");
    printf("<<again %d>>\n", again.Index());
    fflush(stdout);
}

TEST(Ck46DsPoolTable, ACreateWithoutRoomForTheTableKeepsEveryStructure)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck46DsPoolTableChild.*",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk46DsPoolChild + "=1 ");
    const std::string shown = run.output.substr(0, 6000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<used 131072 capacity 131072>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<refused -1 exists 0 first 1 last 131072>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<again 131072>>"), std::string::npos) << shown;
}

}  // namespace Ck46DsPoolTable
