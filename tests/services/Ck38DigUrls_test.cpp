// url_open of web addresses typed with backslashes after the scheme's colon:
// the launcher is handed them with slashes, as every other web address, and
// the schemes refused with slashes are refused with backslashes too.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"

namespace Ck38Dig {

using namespace services_test;

struct Ck38DigUrls : ServicesTest {};

TEST_F(Ck38DigUrls, BackslashedWebAddressesOpenWithSlashes)
{
    const struct {
        const char* typed;
        const char* opened;
    } cases[] = {
        {"http:\\\\example.org\\a\\b.html", "http://example.org/a/b.html"},
        {"HTTPS:\\\\example.org/page", "HTTPS://example.org/page"},
        {"https:/\\example.org", "https://example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PipeLauncher launcher;
        ASSERT_GE(launcher.reader, 0);
        double result = -1;
        EXPECT_EQ(ReportedScriptError([&] { result = Call("url_open", {V(c.typed)}).Num(); }), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(launcher.Next(), c.opened);
    }
    for (const char* refused : {"file:\\\\\\etc\\passwd", "javascript:\\\\alert(1)", "ftp:\\\\example.org"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(ReportedScriptError([&] { Call("url_open", {V(refused)}); }),
                  "Requested URI protocol is not supported.");
    }
}

}  // namespace Ck38Dig
