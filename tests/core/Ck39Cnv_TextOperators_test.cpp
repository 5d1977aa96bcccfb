// Text results of the compiled scripts' += and *= when the memory for them
// cannot be had while error reports are suppressed (the report then returns):
// the left operand stays as it was, and the failure sets the error flag. The
// allocations are refused under a cap of the address space in a child copy of
// this program, where the allocator may give null instead of stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

namespace Ck39CnvTextOperators {

constexpr const char* kChildSwitch = "CK39CNV_TEXT_OPERATORS_CHILD";

struct Ck39CnvTextOperatorsChild : ValueTest {};

// The child's side: prints what each operator left.
TEST_F(Ck39CnvTextOperatorsChild, RefusedTextResults)
{
    if (getenv(kChildSwitch) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;

    // n *= "ab" with n just small enough for a string: about 2 GB asked for.
    {
        RValue count = testval::Num(1073741823.0);
        RValue piece = testval::Str("ab");
        g_ErrorFlag = false;
        {
            HugeSizeCap cap(uint64_t{64} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            RValue_Mul(&count, &piece);
        }
        printf("<<mul kind %u value %.0f flag %d>>\n", KindOf(&count),
               KindOf(&count) == VALUE_NUMBER ? count.val : -1.0, g_ErrorFlag ? 1 : 0);
        RValue_Release(&count);
        RValue_Release(&piece);
    }

    // s += s over a text of 64 MB: 128 MB asked for.
    {
        const size_t n = size_t{64} << 20;
        char* big = static_cast<char*>(MEM_ALLOC(n + 1));
        memset(big, 'x', n);
        big[n] = 0;
        RValue text;
        RValue_InitStringOwned(&text, big);
        RValue same;
        RValue_CopyConstruct(&same, &text);
        g_ErrorFlag = false;
        {
            HugeSizeCap cap(uint64_t{16} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            RValue_Add(&text, &same);
        }
        const char* t = RValue_GetText(&text);
        printf("<<add kind %u length %zu flag %d>>\n", KindOf(&text), t ? strlen(t) : size_t{0},
               g_ErrorFlag ? 1 : 0);
        RValue_Release(&text);
        RValue_Release(&same);
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

TEST(Ck39CnvTextOperators, ATextResultWithoutMemoryLeavesTheLeftOperand)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck39CnvTextOperatorsChild.RefusedTextResults",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kChildSwitch + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<mul kind 0 value 1073741823 flag 1>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<add kind 1 length 67108864 flag 1>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck39CnvTextOperators
