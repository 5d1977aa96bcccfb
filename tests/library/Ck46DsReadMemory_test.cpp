// A list or queue text whose values the memory can hold once parsed but not a
// second time as the structure's storage: the read is refused whole and the
// structure keeps what it held, never a part of the text nor nothing. The
// allocations are refused under caps of the address space in child copies of
// this program, where the allocator may give null instead of stopping.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"

using namespace ds_test;

namespace Ck46DsReadMemory {

constexpr const char* kCk46DsReadChild = "CK46DSREAD_CHILD";
// Values of the text: 1 MiB of them once read.
constexpr int32_t kCk46DsReadValues = 1 << 16;

// The text of kind 303 (a list) or 203 (a queue of the whole storage) holding
// the number 1 kCk46DsReadValues times.
std::string Ck46DsReadText(bool queue)
{
    const std::string count = "00000100";  // 2^16, little-endian
    std::string text = queue ? "CB000000" + count + "00000000" + count : "2F010000" + count;
    text.reserve(text.size() + size_t{24} * kCk46DsReadValues);
    for (int32_t i = 0; i < kCk46DsReadValues; ++i) text += "00000000000000000000F03F";
    return text;
}

using Ck46DsReadMemoryChild = DsTest;

// The child's side: each kind holding the number 7 reads its text under a cap
// the given number of 256 KiB steps above what the child maps.
TEST_F(Ck46DsReadMemoryChild, ReadsWithoutMemoryForTheStorage)
{
    if (getenv(kCk46DsReadChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const uint64_t headroom = uint64_t(atoi(getenv(kCk46DsReadChild))) << 18;
    for (const bool queue : {false, true}) {
        const char* kind = queue ? "queue" : "list";
        V text(Ck46DsReadText(queue).c_str());
        V ds = Call(queue ? "ds_queue_create" : "ds_list_create");
        Call(queue ? "ds_queue_enqueue" : "ds_list_add", {ds, V(7)});
        g_ErrorSuppress = true;
        bool badAlloc = false;
        {
            HugeSizeCap cap(headroom);
            if (!cap.Active()) printf("<<no cap>>\n");
            try {
                Call(queue ? "ds_queue_read" : "ds_list_read", {ds, text});
            } catch (const std::bad_alloc&) {
                badAlloc = true;
            }
        }
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        const double size = Call(queue ? "ds_queue_size" : "ds_list_size", {ds}).Num();
        const double first =
            (queue ? Call("ds_queue_head", {ds}) : Call("ds_list_find_value", {ds, V(0)})).Num();
        printf("<<%s%s size %g first %g>>\n", kind, badAlloc ? " bad_alloc" : "", size, first);
        fflush(stdout);
    }
}

TEST(Ck46DsReadMemory, AReadWithoutMemoryForTheStorageKeepsTheStructure)
{
    int refused = 0;
    for (int steps = 8; steps <= 24; ++steps) {
        const ChildRun run = RunChildProcess(
            TestSelfPath(), "--gtest_filter=Ck46DsReadMemoryChild.*",
            std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk46DsReadChild + "=" +
                std::to_string(steps) + " ");
        const std::string shown = "steps " + std::to_string(steps) + "\n" + run.output.substr(0, 4000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        for (const std::string kind : {"list", "queue"}) {
            const bool read = run.output.find("<<" + kind + " size 65536 first 1>>") != std::string::npos;
            const bool kept = run.output.find("<<" + kind + " size 1 first 7>>") != std::string::npos ||
                              run.output.find("<<" + kind + " bad_alloc size 1 first 7>>") != std::string::npos;
            EXPECT_TRUE(read || kept) << kind << "\n" << shown;
            if (kept) ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace Ck46DsReadMemory
