// md5_file and sha1_file over names that are no readable file of the game:
// each gives an empty string at once (a FIFO never holds the call), and a
// file of the save area named by its full path digests as by its bare name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check31DigFiles : ServicesTest {
    svc_test::TempDir save;
    svc_test::TempDir outside;
    void SetUp() override
    {
        ServicesTest::SetUp();
        LoadSave_SetSaveFolder(save.path.c_str());
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(Check31DigFiles, NamesThatAreNoFileOfTheGameGiveAnEmptyDigest)
{
    svc_test::WriteAll(outside / "secret.txt", "abc");
    ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (save / "link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((save / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((save / "folder").c_str(), 0700), 0);
    const std::string outsideFile = outside / "secret.txt";
    // The same file reached from the current folder by climbing to the root.
    std::string climbing;
    for (int i = 0; i < 24; ++i) climbing += "../";
    climbing += outsideFile.substr(1);
    svc_test::CaptureErrors errors;  // the refusals are said on the error console
    for (const std::string& name : {std::string("missing.txt"), std::string(""), std::string("link.txt"),
                                    std::string("pipe"), std::string("folder"), outsideFile, climbing}) {
        EXPECT_EQ(Call("md5_file", {V(name.c_str())}).Text(), "") << name;
        EXPECT_EQ(Call("sha1_file", {V(name.c_str())}).Text(), "") << name;
    }
}

TEST_F(Check31DigFiles, AFileOfTheSaveAreaByItsFullPath)
{
    ASSERT_TRUE(LoadSave_WriteFile("abc.txt", "abc", 3));
    const std::string full = save / "abc.txt";
    for (const std::string& name : {std::string("abc.txt"), full}) {
        EXPECT_EQ(Call("md5_file", {V(name.c_str())}).Text(), "900150983cd24fb0d6963f7d28e17f72") << name;
        EXPECT_EQ(Call("sha1_file", {V(name.c_str())}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d") << name;
    }
}

}  // namespace
