// Built-ins and element writes whose memory is refused while error reports
// are suppressed (the report then returns): the built-ins that size a new
// array once give the empty new array and call no callback; the ones that grow
// an array and fill it from the end change nothing; a write through a scope
// that must first copy a shared array stores nothing and leaves the array as
// it was. The allocations are refused under a cap of the address space in a
// child copy of this program, where the allocator may give null instead of
// stopping.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

namespace Ck40Arr {

// Child tests run the array code under the memory cap and print one line per case in double angle
// brackets; parent tests start this same program again with one child test selected and search its
// output for those lines. The environment variable named here links the two: the parent sets it,
// and a child test skips itself when it is absent. Each child test allocates its big arrays first,
// puts the cap around the tested call alone, and restores the global error and ownership state at
// its end. The printed format and the strings the parents search for must change together.
constexpr const char* kRefusedCopiesChild = "CK40ARR_REFUSED_COPIES_CHILD";

using Ck40ArrRefusedCopiesChild = LibraryTest;

// Set back to 0 before each built-in, so the printed count belongs to that call alone.
int RefusedCopiesCalls = 0;

// Answers true for each element, so a filter or copy-while that did reach the callback would go on
// and the count would show it.
void RefusedCopiesKeep(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++RefusedCopiesCalls;
    RValue_SetBool(&r, 1);
}

// The built-ins that size a new array once.
const char* const kRefusedCopiesNames[] = {"array_reverse", "array_shuffle", "array_unique",    "array_intersection",
                                           "array_filter",  "array_map",     "array_copy_while"};

// The child's side: prints what each built-in gave and left.
TEST_F(Ck40ArrRefusedCopiesChild, NewArraysWithoutMemory)
{
    // In an ordinary run of the whole suite the variable is unset, so the cap and the changed
    // globals stay out of the main process.
    if (getenv(kRefusedCopiesChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    constexpr int32_t kLength = int32_t{4} << 20;  // 64 MB of values
    RValue* source = Own();
    RValue_InitArray(source);
    // Sized before any cap exists: 4 << 20 is 4194304 values, at 16 bytes each 64 MB. Only memory
    // asked for later, inside the capped block, can be refused.
    ASSERT_TRUE(Array_Resize(source->pRefArray, kLength));
    for (const std::string name : kRefusedCopiesNames) {
        // Cleared on each pass, so flag 1 in the printed line comes from this built-in and not
        // from the one before.
        g_ErrorFlag = false;
        RefusedCopiesCalls = 0;
        RValue* offset = N(0);
        RValue* count = N(kLength);
        RValue* fn = Fn(RefusedCopiesKeep);
        RValue* result = nullptr;
        {
            // 16 MB is a quarter of what a second array of this length needs. The inner block ends
            // the cap before the result is printed and the next arguments are made.
            HugeSizeCap cap(uint64_t{16} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            // Intersecting the source with itself takes two arrays and no range; the callback
            // group takes the function before offset and count, the rest only offset and count
            // over the full length.
            if (name == "array_intersection") result = &Call(name.c_str(), {source, source});
            else if (name == "array_filter" || name == "array_map" || name == "array_copy_while")
                result = &Call(name.c_str(), {source, fn, offset, count});
            else result = &Call(name.c_str(), {source, offset, count});
        }
        // The kind is tested before the array pointer is read. A result that is no array prints
        // length -1, which keeps it apart from an empty array's 0.
        const bool array = KindOf(result) == VALUE_ARRAY && result->pRefArray != nullptr;
        printf("<<%s kind %u length %d source %d calls %d flag %d>>\n", name.c_str(), KindOf(result),
               array ? result->pRefArray->length : -1, source->pRefArray->length, RefusedCopiesCalls,
               g_ErrorFlag ? 1 : 0);
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

// The child's side for copy-on-write: a second scope writes to a shared
// array of 64 MB through each element path.
TEST_F(Ck40ArrRefusedCopiesChild, SharedArrayWithoutMemoryForACopy)
{
    if (getenv(kRefusedCopiesChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    const bool copyOnWriteWas = g_ArrayCopyOnWrite;
    g_ArrayCopyOnWrite = true;
    ZBObjectBase* first = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    ZBObjectBase* second = ZBObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    constexpr int32_t kLength = int32_t{4} << 20;
    g_CurrentArrayOwner = first;
    RValue* shared = Own();
    RValue_InitArray(shared);
    // The array belongs to the first scope, so a write made while the second is current has to
    // copy it first.
    shared->pRefArray->owner = first;
    ASSERT_TRUE(Array_Resize(shared->pRefArray, kLength));
    // Kept to compare later: a write that did copy would leave the held value pointing at another
    // record.
    RefArray* record = shared->pRefArray;
    RValue* seven = N(7);
    const char* const paths[] = {"store", "slot", "element"};
    for (const char* path : paths) {
        // Set again on each pass, so the array counts as shared whatever the previous path left
        // behind.
        record->refcount = 2;  // held by both scopes
        RValue held;
        RValue_CopyConstruct(&held, shared);
        g_CurrentArrayOwner = second;
        g_ErrorFlag = false;
        bool gave = false;
        {
            HugeSizeCap cap(uint64_t{16} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            // The letters pick the path: "store" has t second, "slot" starts with s but has l
            // second, and "element" falls to the last branch.
            if (path[1] == 't') {
                // This call hands back nothing to test, so gave stays 0 here in any case; the same
                // and first fields carry the check for this path.
                Array_SetValue(&held, seven, nullptr, 0);
            } else if (path[0] == 's') {
                gave = Array_GetElementForWrite(&held, 0) != nullptr;
            } else {
                RValue out;
                RValue_InitUndefined(&out);
                gave = Array_GetElement(&out, &held, nullptr, 0, true, true);
                RValue_Release(&out);
            }
        }
        g_CurrentArrayOwner = first;
        // For a refused copy, same 1 means the held value still points at the shared record, and
        // first 0 means the 7 was not stored.
        printf("<<%s same %d gave %d first %g length %d flag %d>>\n", path, held.pRefArray == record ? 1 : 0,
               gave ? 1 : 0, record->items[0].val, record->length, g_ErrorFlag ? 1 : 0);
        RValue_Release(&held);
    }
    g_CurrentArrayOwner = nullptr;
    g_ArrayCopyOnWrite = copyOnWriteWas;
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

// The child's side for the built-ins that grow an array and fill it from the
// end: each is given more than the memory holds.
TEST_F(Ck40ArrRefusedCopiesChild, GrowthWithoutMemory)
{
    if (getenv(kRefusedCopiesChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    g_ErrorSuppress = true;
    constexpr int32_t kLength = int32_t{4} << 20;
    RValue* source = Own();
    RValue_InitArray(source);
    ASSERT_TRUE(Array_Resize(source->pRefArray, kLength));
    RValue* dest = Nums({1, 2});
    RValue* zero = N(0);
    RValue* count = N(kLength);
    const char* const names[] = {"array_concat", "array_copy", "array_push"};
    for (const std::string name : names) {
        g_ErrorFlag = false;
        RValue* result = nullptr;
        {
            HugeSizeCap cap(uint64_t{16} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            // Joining the source to itself needs 8388608 values, 128 MB. The copy must grow the
            // destination from 2 values to 4194304, and the push needs room for 4194307.
            if (name == "array_concat") result = &Call("array_concat", {source, source});
            else if (name == "array_copy") result = &Call("array_copy", {dest, zero, source, zero, count});
            else result = &Call("array_push", {source, N(1), N(2), N(3)});
        }
        const bool array = KindOf(result) == VALUE_ARRAY && result->pRefArray != nullptr;
        // The destination is printed for all three, though only array_copy is given it; for
        // array_push the source length shows whether anything was appended.
        printf("<<%s result %d dest %s source %d flag %d>>\n", name.c_str(), array ? result->pRefArray->length : -1,
               Show(*dest).c_str(), source->pRefArray->length, g_ErrorFlag ? 1 : 0);
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

TEST(Ck40ArrRefusedCopies, GrowthWithoutMemoryChangesNothing)
{
    // The sanitizer option makes a refused allocation return null instead of ending the child, so
    // the code under test gets to handle it.
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck40ArrRefusedCopiesChild.GrowthWithoutMemory",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kRefusedCopiesChild + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output.substr(0, 4000);
    // Only array_concat still gives an array, an empty one with length 0; the other two give a
    // value that is no array, hence -1.
    for (const char* line : {"<<array_concat result 0 dest [ 1,2 ] source 4194304 flag 1>>",
                             "<<array_copy result -1 dest [ 1,2 ] source 4194304 flag 1>>",
                             "<<array_push result -1 dest [ 1,2 ] source 4194304 flag 1>>"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output.substr(0, 4000);
    // Exit code 0 alone proves little, since a skipped test also ends with 0; the lines searched
    // for above show that the child did its work.
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 4000);
}

TEST(Ck40ArrRefusedCopies, ASharedArrayWithoutMemoryForACopyStaysAsItWas)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck40ArrRefusedCopiesChild.SharedArrayWithoutMemoryForACopy",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kRefusedCopiesChild + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    for (const char* path : {"store", "slot", "element"})
        EXPECT_NE(run.output.find(std::string("<<") + path + " same 1 gave 0 first 0 length 4194304 flag 1>>"),
                  std::string::npos)
            << path << "\n"
            << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(Ck40ArrRefusedCopies, ANewArrayWithoutMemoryStaysEmpty)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck40ArrRefusedCopiesChild.NewArraysWithoutMemory",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kRefusedCopiesChild + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    // Walks the same table as the child, so a name added there is run and checked without a second
    // list. Kind 2 is the array kind.
    for (const char* name : kRefusedCopiesNames)
        EXPECT_NE(run.output.find(std::string("<<") + name + " kind 2 length 0 source 4194304 calls 0 flag 1>>"),
                  std::string::npos)
            << name << "\n"
            << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck40Arr
