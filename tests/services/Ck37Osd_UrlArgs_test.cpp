// url_open hands the address to the browser launcher as one argument, byte
// for byte: quotes, spaces, "$(...)", backquotes and ";" in a web address are
// never read by a shell, and an address the system cannot pass on is a
// failure (1), not a launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"

namespace Ck37Osd {

using namespace services_test;

struct Ck37OsdUrlArgs : ServicesTest {};

TEST_F(Ck37OsdUrlArgs, ShellCharactersReachTheLauncherUnread)
{
    svc_test::TempDir marks;
    const std::string mark = marks / "ran";
    const std::string addresses[] = {
        "https://example.org/a b?q='x'&r=\"y\"",    "https://example.org/$(touch " + mark + ")",
        "https://example.org/`touch " + mark + "`", "http://example.org/;touch " + mark + ";#x|y>z<w",
        "mailto:a@example.org?subject=$HOME%20*",   "https://example.org/\ttab",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        PipeLauncher launcher;
        ASSERT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V(address.c_str())}).Num(), 0);
        EXPECT_EQ(launcher.Next(), address);
    }
    EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST_F(Ck37OsdUrlArgs, AnAddressTooLongToPassIsAFailure)
{
    PipeLauncher launcher;
    const std::string address = "https://example.org/" + std::string(200000, 'a');
    ConsoleSwap errors(g_pErrorConsole);
    EXPECT_EQ(Call("url_open", {V(address.c_str())}).Num(), 1);
    EXPECT_NE(errors.console.All().find("OpenURL: ShellExecute failed."), std::string::npos);
}

}  // namespace Ck37Osd
