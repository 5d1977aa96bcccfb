// A list, queue, stack or priority-queue text whose values the memory can hold once parsed but not a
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

// One kind: its built-ins and the head of its text (the version and the
// counts of 2^16 values, little-endian); the text then holds the number 1
// that many times (twice for the priorities and the values of a priority
// queue).
struct Ck46DsReadKind {
    const char* name;
    const char* create;
    const char* read;
    const char* size;
    const char* first;  // the value a game takes first
    const char* head;
    int32_t runs;
};
const Ck46DsReadKind kCk46DsReadKinds[] = {
    {"list", "ds_list_create", "ds_list_read", "ds_list_size", "ds_list_find_value", "2F010000" "00000100", 1},
    {"queue", "ds_queue_create", "ds_queue_read", "ds_queue_size", "ds_queue_head",
     "CB000000" "00000100" "00000000" "00000100", 1},
    {"stack", "ds_stack_create", "ds_stack_read", "ds_stack_size", "ds_stack_top", "67000000" "00000100", 1},
    {"priority", "ds_priority_create", "ds_priority_read", "ds_priority_size", "ds_priority_find_max",
     "F7010000" "00000100", 2},
};

std::string Ck46DsReadText(const Ck46DsReadKind& k)
{
    std::string text = k.head;
    const int32_t values = k.runs * kCk46DsReadValues;
    text.reserve(text.size() + size_t{24} * static_cast<size_t>(values));
    for (int32_t i = 0; i < values; ++i) text += "00000000000000000000F03F";
    return text;
}

using Ck46DsReadMemoryChild = DsTest;

// The child's side: each kind holding the number 7 reads its text under a cap
// the given number of 256 KiB steps above what the child maps.
TEST_F(Ck46DsReadMemoryChild, ReadsWithoutMemoryForTheStorage)
{
    if (getenv(kCk46DsReadChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const uint64_t headroom = uint64_t(atoi(getenv(kCk46DsReadChild))) << 18;
    for (const Ck46DsReadKind& k : kCk46DsReadKinds) {
        V text(Ck46DsReadText(k).c_str());
        V ds = Call(k.create);
        const std::string kind = k.name;
        if (kind == "list") Call("ds_list_add", {ds, V(7)});
        else if (kind == "queue") Call("ds_queue_enqueue", {ds, V(7)});
        else if (kind == "stack") Call("ds_stack_push", {ds, V(7)});
        else Call("ds_priority_add", {ds, V(7), V(7)});
        g_ErrorSuppress = true;
        bool badAlloc = false;
        {
            HugeSizeCap cap(headroom);
            if (!cap.Active()) printf("<<no cap>>\n");
            try {
                Call(k.read, {ds, text});
            } catch (const std::bad_alloc&) {
                badAlloc = true;
            }
        }
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        const double size = Call(k.size, {ds}).Num();
        const double first = (kind == "list" ? Call(k.first, {ds, V(0)}) : Call(k.first, {ds})).Num();
        printf("<<%s%s size %g first %g>>\n", k.name, badAlloc ? " bad_alloc" : "", size, first);
        fflush(stdout);
    }
}

TEST(Ck46DsReadMemory, AReadWithoutMemoryForTheStorageKeepsTheStructure)
{
    int refused = 0;
    for (int steps = 8; steps <= 32; ++steps) {
        const ChildRun run = RunChildProcess(
            TestSelfPath(), "--gtest_filter=Ck46DsReadMemoryChild.*",
            std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk46DsReadChild + "=" +
                std::to_string(steps) + " ");
        const std::string shown = "steps " + std::to_string(steps) + "\n" + run.output.substr(0, 4000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
        for (const Ck46DsReadKind& k : kCk46DsReadKinds) {
            const std::string kind = k.name;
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
