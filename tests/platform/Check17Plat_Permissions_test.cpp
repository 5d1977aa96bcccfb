// A file the save area writes back whole (beside the old one, then moved
// over it) keeps the permission bits of the file it replaces: an INI file
// written back at ini_close, through the built-in table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SaveAreaIniTest.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check17PlatPermissions : SaveAreaIniTest {};

}  // namespace

TEST_F(Check17PlatPermissions, AnIniWrittenBackKeepsItsFilesPermissions)
{
    const std::string path = root / "save/settings.ini";
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
        std::ofstream(path, std::ios::binary) << "[a]\r\nk=\"1\"\r\n";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        Call("ini_open", {V("settings.ini")});
        Call("ini_write_string", {V("a"), V("j"), V("2")});
        Call("ini_close");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mode;
        Call("ini_open", {V("settings.ini")});
        EXPECT_EQ(Call("ini_read_string", {V("a"), V("j"), V("")}).Text(), "2");
        EXPECT_EQ(Call("ini_read_string", {V("a"), V("k"), V("")}).Text(), "1");
        Call("ini_close");
    }
}
