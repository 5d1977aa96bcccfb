// An INI file written back at ini_close: a write that fails part-way (a full
// disk, here a file-size limit) leaves the file that was there as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct SvcCheck15IniWrite : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("ini_open") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
    void TearDown() override
    {
        Call("ini_close");
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
    static std::string SvcCheck15IniText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

TEST_F(SvcCheck15IniWrite, AFailedWriteAtCloseLeavesTheOldFile)
{
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    // An INI of some 8 KiB, which the game's write makes some 24 KiB.
    std::string old = "[scores]\r\n";
    for (int i = 0; i < 400; ++i) old += "k" + std::to_string(i) + "=\"" + std::string(12, 'a') + "\"\r\n";
    std::ofstream(save.path + "/options.ini", std::ios::binary) << old;

    Call("ini_open", {V("options.ini")});
    Call("ini_write_string", {V("scores"), V("long"), V(std::string(16 * 1024, 'b').c_str())});
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = 12 * 1024;
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    Call("ini_close");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(SvcCheck15IniText(save.path + "/options.ini"), old);

    // Without the limit the file is written whole.
    Call("ini_open", {V("options.ini")});
    Call("ini_write_string", {V("scores"), V("long"), V("b")});
    Call("ini_close");
    const std::string now = SvcCheck15IniText(save.path + "/options.ini");
    EXPECT_NE(now.find("long=\"b\""), std::string::npos);
    EXPECT_NE(now.find("k399="), std::string::npos);
}
