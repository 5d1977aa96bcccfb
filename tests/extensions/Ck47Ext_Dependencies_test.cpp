// A native library that needs another library shipped beside it (found
// through its run path's "$ORIGIN", as such libraries are linked) loads
// with it, in the library's own folder or a folder below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"

namespace Ck47Ext {

using namespace services_test;

const char* const kCk47DependencySource = R"(
extern "C" __attribute__((visibility("default"))) double ck47_dep_value() { return 7; }
)";

const char* const kCk47NeedingSource = R"(
extern "C" double ck47_dep_value();
extern "C" __attribute__((visibility("default"))) double ck47_needing_value() { return ck47_dep_value() * 2; }
)";

struct Ck47ExtDependencies : NativeLibraryGameTest {};

TEST_F(Ck47ExtDependencies, ALibraryLoadsWithTheLibraryItNeedsFromItsFolder)
{
    struct Case {
        const char* what;
        const char* folder;   // of the needed library, below the needing one's
        const char* runPath;  // the needing library's
    } const cases[] = {
        {"beside it", "", "$ORIGIN"},
        {"in a folder below it", "/deps", "$ORIGIN/deps"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        const std::string depName = "libck47dep" + tag;
        const std::string dep = BuildLibrary(depName, kCk47DependencySource, "-Wl,-soname," + depName + ".so");
        if (dep.empty()) GTEST_SKIP() << "no C++ compiler";
        const std::string needing =
            BuildLibrary("ck47needing" + tag, kCk47NeedingSource,
                         "-Wl,--no-as-needed -L'" + work + "' -l" + depName.substr(3) + " -Wl,-rpath,'" + c.runPath + "'");
        if (*c.folder) {
            std::filesystem::create_directories(work + c.folder);
            std::filesystem::rename(dep, work + c.folder + "/" + depName + ".so");
        }
        g_ErrorSuppress = true;
        const V f = Call("external_define", {V(needing.c_str()), V("ck47_needing_value"), V(0), V(0), V(0)});
        g_ErrorSuppress = false;
        ASSERT_GE(f.Num(), 0);
        EXPECT_DOUBLE_EQ(Call("external_call", {f}).Num(), 14);
        // Freed, the library goes with what it needed, and loads again.
        Call("external_free", {V(DLL_GetFunction(static_cast<int32_t>(f.Num()))->libraryPath)});
        EXPECT_DOUBLE_EQ(Call("external_call", {f}).Num(), 0);
        const V again = Call("external_define", {V(needing.c_str()), V("ck47_needing_value"), V(0), V(0), V(0)});
        EXPECT_DOUBLE_EQ(Call("external_call", {again}).Num(), 14);
    }
}

}  // namespace Ck47Ext
