// Built-ins that make or fill a buffer from decoded, inflated or loaded bytes while
// memory runs short: a buffer that could not take the bytes is a failure
// (no new buffer, a load that reports status 0), not an empty buffer given as
// the result. Memory is refused under a cap of the address space in a child
// copy of this program, where the allocator may give null.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AsyncFolders.h"
#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/IBuffer.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck47BufLowMemory {

constexpr const char* kChildVariable = "CK47BUF_LOW_MEMORY_CHILD";
constexpr int32_t kBytes = int32_t{24} << 20;  // what the text decodes to and the file holds

double g_Ck47BufLowMemoryStatus = -1;

void Ck47BufLowMemoryRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_Ck47BufLowMemoryStatus = AsyncMapField(g_AsyncLoadMap, "status");
}

struct Ck47BufLowMemoryChild : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Ck47BufLowMemoryRecord);
    }
    void TearDown() override { EndFolders(); }
};

// The child's side: one line per call, with what it gave and what it left.
TEST_F(Ck47BufLowMemoryChild, BytesNoBufferCanHold)
{
    if (getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    const V text(std::string(static_cast<size_t>(kBytes) / 3 * 4, 'A').c_str());
    {
        std::ofstream f(root / "save/big.bin", std::ios::binary);
        f << std::string(static_cast<size_t>(kBytes), 'z');
    }
    const double grow = Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)}).Num();
    g_ErrorSuppress = true;
    const auto line = [&](const char* name, double r) {
        printf("<<%s: %.0f buffers %d>>\n", name, r, Buffer_CountInUse(nullptr, nullptr));
        g_ErrorFlag = false;
    };
    // No room for the decoded bytes at all.
    {
        HugeSizeCap cap(uint64_t{16} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        line("buffer_base64_decode", Call("buffer_base64_decode", {text}).Num());
    }
    // Room for the file's bytes as read, not for a buffer of them as well.
    {
        HugeSizeCap cap(uint64_t{40} << 20);
        line("buffer_load", Call("buffer_load", {V("big.bin")}).Num());
    }
    {
        HugeSizeCap cap(uint64_t{40} << 20);
        line("buffer_load_async", Call("buffer_load_async", {V(grow), V("big.bin"), V(0), V(-1)}).Num() >= 0);
        Http_ProcessResponses();
    }
    printf("<<status %.0f size %.0f>>\n", g_Ck47BufLowMemoryStatus, Call("buffer_get_size", {V(grow)}).Num());
    // A fast buffer's bytes inflate into one block, then go into a new fast
    // buffer of their own: room for the first, not for both.
    g_ErrorSuppress = false;
    const double fast = Call("buffer_create", {V(kBytes), V(int(buffer_fast)), V(1)}).Num();
    Call("buffer_fill", {V(fast), V(0), V(int(buffer_u8)), V('z'), V(kBytes)});
    const double packed = Call("buffer_compress", {V(fast), V(0), V(-1)}).Num();
    Call("buffer_delete", {V(fast)});
    g_ErrorSuppress = true;
    {
        HugeSizeCap cap(uint64_t{40} << 20);
        line("buffer_decompress", Call("buffer_decompress", {V(packed)}).Num());
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

TEST(Ck47BufLowMemory, ABufferThatCannotTakeTheBytesIsAFailure)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47BufLowMemoryChild.BytesNoBufferCanHold",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kChildVariable + "=1 ");
    const std::string out = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << out;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << out;
    // No buffer is made beside the grow buffer made first (and, last, the compressed one).
    const std::string lines[] = {"<<buffer_base64_decode: -1 buffers 1>>", "<<buffer_load: -1 buffers 1>>",
                                 "<<buffer_load_async: 1 buffers 1>>", "<<status 0 size 0>>",
                                 "<<buffer_decompress: -1 buffers 2>>"};
    for (const std::string& line : lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(run.exitCode, 0) << out;
}

}  // namespace Ck47BufLowMemory
