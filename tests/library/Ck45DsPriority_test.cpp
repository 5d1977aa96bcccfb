// A priority queue whose storage cannot grow: an add the memory refuses is
// reported and lost, and the adds after it are stored again. The value array
// and the priority array grow one after the other; the refusal is made to
// fall on the second under a cap of the address space in a child copy of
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

using namespace ds_test;

namespace Ck45DsPriority {

constexpr const char* kGrowChild = "CK45DS_PRIORITY_GROW_CHILD";
// Entries that fill the storage exactly (a multiple of the growth of 16): one
// array of them is 1 MiB of values.
constexpr int32_t kFullEntries = 1 << 16;

std::string Ck45DsPrioritySelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// As start-up sets it: an allocation failure is a script error report.
void Ck45DsPriorityMemoryReport(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_Report("%s", text);
}

using Ck45DsPriorityGrowChild = DsTest;

// The child's side: a full queue takes one add under a cap that holds one more
// array of its size but not two, then two adds with the memory back.
TEST_F(Ck45DsPriorityGrowChild, SecondArrayRefused)
{
    if (getenv(kGrowChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    V pq = Call("ds_priority_create");
    for (int32_t i = 0; i < kFullEntries; ++i) Call("ds_priority_add", {pq, V(i), V(i)});
    MemoryManager::SetFatalCallback(Ck45DsPriorityMemoryReport);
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
    printf("<<flag %d size %d max %s min %s>>\n", flagged ? 1 : 0, static_cast<int>(Call("ds_priority_size", {pq}).Num()),
           Call("ds_priority_find_max", {pq}).Text().c_str(), Call("ds_priority_find_min", {pq}).Text().c_str());
    // Every entry is still there, each with its own priority.
    int32_t wrong = 0;
    for (int32_t i = 0; i < kFullEntries; i += 997)
        if (Call("ds_priority_find_priority", {pq, V(i)}).Num() != i) ++wrong;
    printf("<<wrong %d>>\n", static_cast<int>(wrong));
    fflush(stdout);
}

TEST(Ck45DsPriorityGrow, AddsAfterARefusedGrowthAreStored)
{
    const ChildRun run =
        RunChildProcess(Ck45DsPrioritySelfPath(), "--gtest_filter=Ck45DsPriorityGrowChild.*",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kGrowChild + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<flag 1 size " + std::to_string(kFullEntries + 2) + " max top min bottom>>"),
              std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("<<wrong 0>>"), std::string::npos) << shown;
}

}  // namespace Ck45DsPriority
