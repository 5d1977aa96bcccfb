// A struct member written when the memory for a new page of member records
// is refused while error reports are suppressed (the report then returns):
// the write is lost and the failure sets the error flag, instead of the
// record being written through null; with the memory back the member is
// made. The memory is refused under a cap of the address space in a child
// copy of this program, with the heap used up to it. Sanitizer builds serve
// the records as heap blocks the cap never refuses, so the test runs only in
// other builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "platform/Bucket.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

namespace Ck48LeadsRefusedMember {

constexpr const char* kCk48MemberChild = "CK48LEADS_REFUSED_MEMBER_CHILD";
constexpr size_t kCk48MemberMostBlocks = size_t(1) << 21;

struct Ck48LeadsRefusedMemberChild : ValueTest {};

TEST_F(Ck48LeadsRefusedMemberChild, WriteWithoutRecords)
{
    if (getenv(kCk48MemberChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    printf("<<start>>\n");  // the output's buffer made before the cap
    RValue holder;
    RValue_InitUndefined(&holder);
    ZBObjectBase* s = RValue_SetNewStruct(&holder);
    const int32_t first = Code_Variable_Lookup("ck48_first");
    const int32_t second = Code_Variable_Lookup("ck48_second");
    RValue one = testval::Num(1);
    Variable_SetValue(s, first, NO_ARRAY_INDEX, &one);

    // Every free record taken: the next one needs a new page.
    std::vector<RValue*> records;
    records.reserve(size_t(1) << 20);
    while (ValueSlot_FreeBytes() > 0) records.push_back(ValueSlot_Alloc());
    std::vector<void*> heap;
    heap.reserve(kCk48MemberMostBlocks);

    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    {
        HugeSizeCap cap(uint64_t{8} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        while (heap.size() < kCk48MemberMostBlocks)
            if (void* p = malloc(64)) heap.push_back(p);
            else break;
        RValue two = testval::Num(2);
        Variable_SetValue(s, second, NO_ARRAY_INDEX, &two);
        for (void* p : heap) free(p);
    }
    printf("<<refused flag %d has %d>>\n", g_ErrorFlag ? 1 : 0, s->FindValueById(second) ? 1 : 0);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);

    RValue three = testval::Num(3);
    Variable_SetValue(s, second, NO_ARRAY_INDEX, &three);
    const RValue* got = s->FindValue("ck48_second");
    printf("<<after %.0f first %.0f>>\n", got ? got->val : -1.0, s->FindValue("ck48_first")->val);
    for (RValue* r : records) ValueSlot_Free(r);
    RValue_Release(&holder);
    fflush(stdout);
}

TEST(Ck48LeadsRefusedMember, AMemberWithoutMemoryIsLostAndFlagged)
{
    if (kBucketHeapOnlyDefault) GTEST_SKIP() << "sanitizer builds: the cap never refuses a member record";
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck48LeadsRefusedMemberChild.*",
                                         std::string(kCk48MemberChild) + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<refused flag 1 has 0>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<after 3 first 1>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck48LeadsRefusedMember
