// The order in which a game's extension packages are started and ended: the
// interface initialiser once for each native file of a bound package when
// the packages are read, then every file's start function and later every
// file's end function, packages in their order and files in theirs (a
// function found in another file of the package, the built-in package's
// unbound one passed over), the end pass stopping at a function nobody
// defines. The library is compiled by the test with the C++ compiler on PATH.
#include <gtest/gtest.h>

#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "Pack_Extensions.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Packages.h"

using namespace services_test;

namespace {

const char* const kCk34LifecycleNames[] = {"a1_start", "a1_end", "a2_start", "a2_end", "b1_end", "z1_start", "z1_end"};

// Each function prints its name; the initialiser prints "initialiser".
std::string Ck34LifecycleSource()
{
    std::string s = "#include <cstdio>\nextern \"C\" {\n";
    for (const char* name : kCk34LifecycleNames)
        s += std::string("__attribute__((visibility(\"default\"))) double ck34_") + name + "()\n{\nputs(\"" + name +
             "\");\nfflush(stdout);\nreturn 0;\n}\n";
    s += "__attribute__((visibility(\"default\"))) void ZBExtensionInitialise(const void*, unsigned long)\n{\n"
         "puts(\"initialiser\");\nfflush(stdout);\n}\n}\n";
    return s;
}

struct Ck34ExtLifecycle : NativeLibraryGameTest {
    std::string Build() { return BuildLibrary("ck34_lifecycle", Ck34LifecycleSource()); }
};

PackExtensionFunction Ck34LifecycleFn(const char* name, uint32_t id)
{
    return {name, std::string("ck34_") + name, id, 11, 2, {}};
}

TEST_F(Ck34ExtLifecycle, PackagesStartAndEndInTheirOrder)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    PackExtension a{"ext", "First", "1", "", {}, {}};
    a.files.push_back({library,
                       "a1_start",
                       "a1_end",
                       1,
                       {Ck34LifecycleFn("a1_start", 1), Ck34LifecycleFn("a1_end", 2), Ck34LifecycleFn("a2_start", 3)}});
    // Its start function lives in the first file; a script file has no initialiser.
    a.files.push_back({library, "a2_start", "a2_end", 1, {Ck34LifecycleFn("a2_end", 4)}});
    a.files.push_back({"helpers.zazs", "", "", 2, {}});
    PackExtension builtin{"ZabroWorks", "Builtin", "1", "", {}, {}};
    builtin.files.push_back(
        {library, "z1_start", "z1_end", 1, {Ck34LifecycleFn("z1_start", 7), Ck34LifecycleFn("z1_end", 8)}});
    PackExtension b{"ext", "Second", "1", "", {}, {}};
    b.files.push_back({library, "", "b1_end", 1, {Ck34LifecycleFn("b1_end", 5)}});

    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadPackages({a, builtin, b}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initialiser\ninitialiser\ninitialiser\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a1_start\na2_start\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Extension_CallFinalFunctions());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a1_end\na2_end\nb1_end\n");

    // An end function nobody defines stops the pass there: later files do not end.
    a.files[1].finalFunction = "nowhere";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadPackages({a, builtin, b}));
    EXPECT_TRUE(Extension_Initialize());
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReportOf([] { Extension_CallFinalFunctions(); }), "Could not locate finalization function nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a1_end\n");
}

}  // namespace
