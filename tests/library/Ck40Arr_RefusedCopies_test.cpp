// The built-ins that make a new array from a range size it once before they
// fill it; when the memory for it cannot be had while error reports are
// suppressed (the report then returns), the result is the empty new array,
// the argument stays as it was and no callback is called. The allocation is refused under a cap of the address space in a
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
#include "platform/MemoryManager.h"

namespace Ck40Arr {

constexpr const char* kRefusedCopiesChild = "CK40ARR_REFUSED_COPIES_CHILD";

std::string RefusedCopiesSelfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// As start-up sets it: an allocation failure is a script error report.
void RefusedCopiesReport(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_Report("%s", text);
}

using Ck40ArrRefusedCopiesChild = LibraryTest;

int RefusedCopiesCalls = 0;

void RefusedCopiesKeep(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++RefusedCopiesCalls;
    RValue_SetBool(&r, 1);
}

// The built-ins checked, each with the arguments after the array.
const char* const kRefusedCopiesNames[] = {"array_reverse", "array_shuffle", "array_unique",    "array_intersection",
                                           "array_filter",  "array_map",     "array_copy_while"};

// The child's side: prints what each built-in gave and left.
TEST_F(Ck40ArrRefusedCopiesChild, NewArraysWithoutMemory)
{
    if (getenv(kRefusedCopiesChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(RefusedCopiesReport);
    g_ErrorSuppress = true;
    constexpr int32_t kLength = int32_t{4} << 20;  // 64 MB of values
    RValue* source = Own();
    RValue_InitArray(source);
    ASSERT_TRUE(Array_Resize(source->pRefArray, kLength));
    for (const std::string name : kRefusedCopiesNames) {
        g_ErrorFlag = false;
        RefusedCopiesCalls = 0;
        RValue* offset = N(0);
        RValue* count = N(kLength);
        RValue* fn = Fn(RefusedCopiesKeep);
        RValue* result = nullptr;
        {
            HugeSizeCap cap(uint64_t{16} << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            if (name == "array_intersection") result = &Call(name.c_str(), {source, source});
            else if (name == "array_filter" || name == "array_map" || name == "array_copy_while")
                result = &Call(name.c_str(), {source, fn, offset, count});
            else result = &Call(name.c_str(), {source, offset, count});
        }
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

TEST(Ck40ArrRefusedCopies, ANewArrayWithoutMemoryStaysEmpty)
{
    const ChildRun run =
        RunChildProcess(RefusedCopiesSelfPath(), "--gtest_filter=Ck40ArrRefusedCopiesChild.NewArraysWithoutMemory",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kRefusedCopiesChild + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    for (const char* name : kRefusedCopiesNames)
        EXPECT_NE(run.output.find(std::string("<<") + name + " kind 2 length 0 source 4194304 calls 0 flag 1>>"),
                  std::string::npos)
            << name << "\n"
            << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck40Arr
