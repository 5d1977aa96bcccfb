// external_define finds only the functions the named library defines itself:
// not those of the libraries it depends on (libc's atof or system through any
// game library), and not the data objects it exports, which a call would jump
// into.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

const std::string kOwnSymbolsLibrary = OSTREL_EXT_LIBRARY;

struct OwnSymbolsTest : NativeGameTest {
    // external_define of a function of one string argument returning a number.
    V DefineOne(const char* function)
    {
        return Call("external_define", {V(kOwnSymbolsLibrary.c_str()), V(function), V(0), V(0), V(1), V(1)});
    }
};

TEST_F(OwnSymbolsTest, OnlyTheLibrarysOwnFunctionsAreDefined)
{
    const V add = Call("external_define", {V(kOwnSymbolsLibrary.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
    ASSERT_GE(add.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 3);

    for (const char* name : {"atof", "system", "ext_data_value"}) {
        SCOPED_TRACE(name);
        ConsoleSwap release(g_pReleaseConsole);
        const std::string report = ReportOf([&] { DefineOne(name); });
        EXPECT_EQ(report, "Error defining an external function.");
        EXPECT_NE(release.console.All().find("Could not find function \"" + std::string(name) + "\""),
                  std::string::npos)
            << release.console.All();
    }
}

}  // namespace
