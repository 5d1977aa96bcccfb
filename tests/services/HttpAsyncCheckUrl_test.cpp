// url_open of a file in the save area: the address the browser launcher is
// given names that file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "sys/os/OsServices.h"

using namespace services_test;

namespace {

struct UrlOpenFileTest : ServicesTest {
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// The address is "file:/" and the file's full path from its root, which a
// file-address reader turns back into that path; with "file://" and the path
// the first folder would be read as a host name and the file not found.
TEST_F(UrlOpenFileTest, ASaveAreaFileOpensByAnAddressThatNamesIt)
{
    PipeLauncher launcher;
    ASSERT_GE(launcher.reader, 0);
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    ASSERT_TRUE(LoadSave_WriteFile("help/page.html", "x", 1));
    EXPECT_EQ(Call("url_open", {V("help/page.html")}).Num(), 0);
    const std::string address = launcher.Next();
    EXPECT_EQ(address, "file:" + save.path + "/help/page.html");
    EXPECT_EQ(address.rfind("file://", 0), std::string::npos) << address;
}

}  // namespace
