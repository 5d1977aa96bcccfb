// url_open of a save-area file whose name holds bytes an address reads as
// something else: the address the launcher gets still names that file.
#include <gtest/gtest.h>

#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct SvcCheck15UrlOpen : ServicesTest {
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// The path a file address names: "file:" dropped, "%XX" decoded, a fragment
// ("#") or query ("?") cut off as an address reader cuts them.
std::string SvcCheck15PathOf(const std::string& address)
{
    std::string path;
    std::string rest = address.substr(address.rfind("file:", 0) == 0 ? 5 : 0);
    rest = rest.substr(0, rest.find_first_of("#?"));
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

}  // namespace

TEST_F(SvcCheck15UrlOpen, AFileWhoseNameHoldsAddressCharactersIsTheOneOpened)
{
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    for (const char* name : {"notes#2.html", "what?.html", "100%41.html", "a b.html", "back\\slash.html",
                             "caf\xC3\xA9.html"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(LoadSave_WriteFile(name, "x", 1));
        PipeLauncher launcher;
        ASSERT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V(name)}).Num(), 0);
        const std::string address = launcher.Next();
        EXPECT_EQ(address.rfind("file:/", 0), 0u) << address;
        EXPECT_EQ(address.find(' '), std::string::npos) << address;
        EXPECT_EQ(SvcCheck15PathOf(address), save.path + "/" + name) << address;
    }
    // Names of plain characters are written as they are.
    ASSERT_TRUE(LoadSave_WriteFile("plain-page_1.html", "x", 1));
    PipeLauncher launcher;
    ASSERT_GE(launcher.reader, 0);
    EXPECT_EQ(Call("url_open", {V("plain-page_1.html")}).Num(), 0);
    EXPECT_EQ(launcher.Next(), "file:" + save.path + "/plain-page_1.html");
}
