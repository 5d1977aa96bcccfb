// A native extension library whose initialiser is declared as the C++
// function the runner interface describes (no extern "C"): the binding finds
// it under its C++ name, calls it once with the record and its size, and a
// library exporting both that and the C name is still initialised once.
// The libraries are compiled by the test with the C++ compiler on PATH.
#include <gtest/gtest.h>

#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;

namespace {

// The initialiser as a C++ function; `both` adds the C one as well. Each call
// adds one to a counter and keeps the size it was handed.
std::string Check30ExtSource(bool both)
{
    std::string s = R"(
#include <cstdint>
struct ZBRunnerInterface;
static unsigned long s_size = 0;
static int s_calls = 0;
__attribute__((visibility("default"))) void ZBExtensionInitialise(const ZBRunnerInterface*, unsigned long size)
{
    s_size = size;
    ++s_calls;
}
extern "C" __attribute__((visibility("default"))) double a30_record_size() { return static_cast<double>(s_size); }
extern "C" __attribute__((visibility("default"))) double a30_init_calls() { return s_calls; }
)";
    if (both)
        s += R"(extern "C" __attribute__((visibility("default"))) bool ZBExtensionInitialise(const void*, uint64_t size)
{
    s_size = size;
    ++s_calls;
    return true;
}
)";
    return s;
}

struct Check30ExtInitialiser : NativeLibraryGameTest {
    bool Load(const std::string& library)
    {
        return LoadLibraryPackage(
            "Check30Init", library,
            {{"record_size", "a30_record_size", 1, 11, 2, {}}, {"init_calls", "a30_init_calls", 2, 11, 2, {}}});
    }

    static double CallNumber(const char* name)
    {
        V result;
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction(name), 0, nullptr, &result.v));
        return result.Num();
    }
};

TEST_F(Check30ExtInitialiser, AnInitialiserDeclaredInCxxGetsTheRecordOnce)
{
    struct Case {
        const char* what;
        bool both;
    };
    for (const Case& c : {Case{"C++ name only", false}, Case{"C++ and C names", true}}) {
        SCOPED_TRACE(c.what);
        const std::string library = BuildLibrary(c.both ? "a30_both" : "a30_cxx", Check30ExtSource(c.both));
        if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
        ConsoleSwap release(g_pReleaseConsole);
        ASSERT_TRUE(Load(library));
        EXPECT_DOUBLE_EQ(CallNumber("record_size"), sizeof(ZBRunnerInterface));
        EXPECT_DOUBLE_EQ(CallNumber("init_calls"), 1);
        // A name the library does not export is no console line.
        EXPECT_EQ(release.console.All(), "");
    }
}

}  // namespace
