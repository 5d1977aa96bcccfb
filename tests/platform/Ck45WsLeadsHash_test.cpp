// A chained table whose bucket table cannot be made at its first insertion
// refuses the insertion instead of writing through a null table, and makes
// the table at a later one. The allocation is refused under a cap of the
// address space in a child copy of this program, where the allocator may give
// null instead of stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/Hash.h"
#include "platform/MemoryManager.h"

namespace Ck45WsLeadsHash {

constexpr const char* kCk45HashChild = "CK45WSLEADS_HASH_CHILD";
// 16 MiB of buckets: far more than the cap leaves.
constexpr int32_t kCk45HashBuckets = 1 << 20;

int g_ck45HashReports = 0;

// A report that does not throw, as while errors are suppressed.
void Ck45HashCountReport(const char*, ...) { ++g_ck45HashReports; }

// The child's side: a caller-owned node and a table-owned one (each table
// links only one kind) offered while the bucket tables cannot be had, then
// both again with the memory back.
TEST(Ck45WsLeadsHashChild, FirstInsertionWithoutRoomForTheBuckets)
{
    if (getenv(kCk45HashChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    CHash<int> linking(kCk45HashBuckets);
    CHash<int> inserting(kCk45HashBuckets);
    int values[2] = {10, 20};
    CHash<int>::Node own{};
    MemoryManager::SetFatalCallback(Ck45HashCountReport);
    bool linked = true, inserted = true;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        linked = linking.Link(&own, 5, &values[0]);
        inserted = inserting.Insert(6, &values[1]) != nullptr;
    }
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<refused link %d insert %d reports %d count %d %d table %d %d found %d %d>>\n", linked ? 1 : 0,
           inserted ? 1 : 0, g_ck45HashReports, linking.Count(), inserting.Count(), linking.Table() ? 1 : 0,
           inserting.Table() ? 1 : 0, linking.Find(5) ? 1 : 0, inserting.Find(6) ? 1 : 0);
    linked = linking.Link(&own, 5, &values[0]);
    inserted = inserting.Insert(6, &values[1]) != nullptr;
    printf("<<again link %d insert %d count %d %d found %d %d>>\n", linked ? 1 : 0, inserted ? 1 : 0, linking.Count(),
           inserting.Count(), linking.Find(5) ? *linking.Find(5) : -1, inserting.Find(6) ? *inserting.Find(6) : -1);
    linking.Unlink(&own);
    fflush(stdout);
}

TEST(Ck45WsLeadsHash, AnInsertionWithoutRoomForTheBucketTableIsRefused)
{
    const ChildRun run = RunChildProcess(TestSelfPath(),
                                         "--gtest_filter=Ck45WsLeadsHashChild.FirstInsertionWithoutRoomForTheBuckets",
                                         std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk45HashChild + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<refused link 0 insert 0 reports 2 count 0 0 table 0 0 found 0 0>>"), std::string::npos)
        << shown;
    EXPECT_NE(run.output.find("<<again link 1 insert 1 count 1 1 found 10 20>>"), std::string::npos) << shown;
}

}  // namespace Ck45WsLeadsHash
