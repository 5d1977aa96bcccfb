// An extension package's library that game code frees with external_free and
// then defines a function of again: the library is loaded anew, without what
// it kept, and its initialiser gets the runner interface record again, so
// its functions that use the record work as before the free. The library is
// compiled by the test with the C++ compiler on PATH.
#include <gtest/gtest.h>

#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;

namespace {

// ck34_record_size gives the size the initialiser was handed, read through
// the record's time entry so that a library without a record fails there.
const char* const kCk34FreedSource = R"(
#include <cstdint>
#include <cstring>
static void* s_record[99];
static uint64_t s_size = 0;
static int s_calls = 0;
extern "C" {
__attribute__((visibility("default"))) void ZBExtensionInitialise(void* const* record, uint64_t size)
{
    memcpy(s_record, record, sizeof s_record);
    s_size = size;
    ++s_calls;
}
__attribute__((visibility("default"))) double ck34_record_size()
{
    const int64_t now = reinterpret_cast<int64_t (*)()>(s_record[39])();
    return now > 0 ? static_cast<double>(s_size) : -1.0;
}
__attribute__((visibility("default"))) double ck34_initialised() { return s_calls; }
}
)";

struct Ck34ExtFreedPackageLibrary : NativeLibraryGameTest {
    std::string Build() { return BuildLibrary("ck34_freed", kCk34FreedSource); }
    bool Load(const std::string& library)
    {
        return LoadLibraryPackage(
            "Ck34Freed", library,
            {{"record_size", "ck34_record_size", 1, 11, 2, {}}, {"initialised", "ck34_initialised", 2, 11, 2, {}}});
    }
};

// The library loaded again had no record: its first use of it called a null
// entry and the game crashed.
TEST_F(Ck34ExtFreedPackageLibrary, AFunctionDefinedAgainFindsItsLibraryWithTheRecord)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    ASSERT_TRUE(Load(library));
    V before;
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction("record_size"), 0, nullptr, &before.v));
    EXPECT_DOUBLE_EQ(before.Num(), sizeof(ZBRunnerInterface));
    const std::string path = DLL_GetFunction(0)->libraryPath;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Call("external_free", {V(path.c_str())});
        V freed;
        ASSERT_TRUE(
            Extension_CallFunction(nullptr, nullptr, Extension_FindFunction("record_size"), 0, nullptr, &freed.v));
        EXPECT_DOUBLE_EQ(freed.Num(), 0) << "the package's function stays freed";

        const V size = Call("external_define", {V(library.c_str()), V("ck34_record_size"), V(0), V(0), V(0)});
        ASSERT_GE(size.Num(), 0);
        EXPECT_DOUBLE_EQ(Call("external_call", {size}).Num(), sizeof(ZBRunnerInterface));
        // Loaded anew: its own count starts again, at the one call it got.
        const V calls = Call("external_define", {V(library.c_str()), V("ck34_initialised"), V(0), V(0), V(0)});
        EXPECT_DOUBLE_EQ(Call("external_call", {calls}).Num(), 1);
        // The package's two functions and the initialiser, each defined once.
        EXPECT_EQ(DLL_Count(), 3);
    }

    // The packages bound again over the freed library (a game started again
    // in the process): the binding loads it and hands it the record, once.
    Call("external_free", {V(path.c_str())});
    ASSERT_TRUE(Load(library));
    V calls;
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction("initialised"), 0, nullptr, &calls.v));
    EXPECT_DOUBLE_EQ(calls.Num(), 1);
}

}  // namespace
