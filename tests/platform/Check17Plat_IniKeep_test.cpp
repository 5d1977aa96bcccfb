// An INI file of the save area that is there but cannot be read opens empty,
// and ini_close then leaves the file as it was instead of putting the few
// keys written since in place of everything it holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SaveAreaIniTest.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check17PlatIniKeep : SaveAreaIniTest {};

}  // namespace

TEST_F(Check17PlatIniKeep, AnUnreadableIniIsNotWrittenOver)
{
    // Too large for the whole-file reader (sparse: nothing reaches the disk).
    const std::string path = root / "save/huge.ini";
    constexpr off_t kSize = off_t{1} << 31;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "[a]\r\n", 5, 0), 5);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    close(fd);

    svc_test::CaptureErrors errors;
    Call("ini_open", {V("huge.ini")});
    EXPECT_FALSE(Call("ini_section_exists", {V("a")}).Num());
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    // The INI itself works in memory and closing still gives its text.
    EXPECT_EQ(Call("ini_close").Text(), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kSize));
    EXPECT_NE(errors.Text().find("'huge.ini' could not be read when it was opened"), std::string::npos)
        << errors.Text();

    // A file that is missing, or that reads, is written as before.
    std::filesystem::remove(path);
    Call("ini_open", {V("huge.ini")});
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    Call("ini_close");
    EXPECT_EQ(svc_test::ReadAll(path), "[s]\r\nk=\"v\"\r\n");
    Call("ini_open", {V("huge.ini")});
    Call("ini_write_string", {V("s"), V("j"), V("w")});
    Call("ini_close");
    EXPECT_EQ(svc_test::ReadAll(path), "[s]\r\nk=\"v\"\r\nj=\"w\"\r\n");
}
