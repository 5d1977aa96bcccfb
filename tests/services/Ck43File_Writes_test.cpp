// Opens for writing of files that could never be written back: a name
// longer than the file system takes, or a file outside both areas that the
// player chose to read, is refused when it is opened, not taken with every
// byte written to it and then lost at close; and an open whose mode is past
// the integer range does not empty the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck43File {

struct Ck43FileWrites : SandboxFoldersTest {};

std::string Ck43FileContent(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens the name for writing the way a built-in does; the handle or -1.
double Ck43FileOpenForWriting(const std::string& how, const std::string& name)
{
    if (how == "bin 1") return Call("file_bin_open", {V(name.c_str()), V(1)}).Num();
    if (how == "bin 2") return Call("file_bin_open", {V(name.c_str()), V(2)}).Num();
    if (how == "append") return Call("file_text_open_append", {V(name.c_str())}).Num();
    return Call("file_text_open_write", {V(name.c_str())}).Num();
}

void Ck43FileWriteAndClose(const std::string& how, double handle)
{
    if (how.rfind("bin", 0) == 0) {
        Call("file_bin_write_byte", {V(handle), V('x')});
        Call("file_bin_close", {V(handle)});
    } else {
        Call("file_text_write_string", {V(handle), V("x")});
        Call("file_text_close", {V(handle)});
    }
}

TEST_F(Ck43FileWrites, ANameTooLongForTheFileSystemIsRefusedAtOpening)
{
    const std::string tooLong = std::string(300, 'n') + ".txt";
    const std::string longest = std::string(251, 'm') + ".txt";  // 255 bytes: still a name
    for (const std::string how : {"write", "append", "bin 1", "bin 2"}) {
        SCOPED_TRACE(how);
        svc_test::CaptureErrors errors;
        EXPECT_EQ(Ck43FileOpenForWriting(how, tooLong), -1);
        EXPECT_NE(errors.Text().find("open"), std::string::npos) << errors.Text();

        const double handle = Ck43FileOpenForWriting(how, longest);
        ASSERT_GE(handle, 1);
        Ck43FileWriteAndClose(how, handle);
        EXPECT_EQ(Ck43FileContent(std::filesystem::path(root / "save") / longest).substr(0, 1), "x");
        std::filesystem::remove(std::filesystem::path(root / "save") / longest);
    }
    // The other open built-ins were given the same slot back each time.
    EXPECT_EQ(Call("file_text_open_write", {V("after.txt")}).Num(), 1);
}

TEST_F(Ck43FileWrites, AFileChosenForReadingIsNotOpenedForWriting)
{
    const std::string picked = root / "out/pick.sav";
    std::ofstream(picked, std::ios::binary) << "hello";
    LoadSave_AddAllowed(&g_LoadSaveReadAllowList, picked.c_str(), false);
    for (const int mode : {1, 2, 5}) {
        SCOPED_TRACE(mode);
        svc_test::CaptureErrors errors;
        EXPECT_EQ(Call("file_bin_open", {V(picked.c_str()), V(mode)}).Num(), -1);
        EXPECT_NE(errors.Text().find("Error opening binary file " + picked), std::string::npos) << errors.Text();
    }
    EXPECT_EQ(Ck43FileContent(picked), "hello");
    EXPECT_FALSE(std::filesystem::exists(root / "save/pick.sav"));

    // Read, it opens as before; chosen for saving too, it opens for writing.
    svc_test::CaptureErrors errors;
    const double reading = Call("file_bin_open", {V(picked.c_str()), V(0)}).Num();
    ASSERT_GE(reading, 1);
    EXPECT_EQ(Call("file_bin_read_byte", {V(reading)}).Num(), 'h');
    // Nor does emptying it make it a file to write: it stays open for reading.
    Call("file_bin_rewrite", {V(reading)});
    EXPECT_NE(errors.Text().find("Error rewriting binary file " + picked), std::string::npos) << errors.Text();
    Call("file_bin_write_byte", {V(reading), V('x')});
    EXPECT_EQ(Call("file_bin_read_byte", {V(reading)}).Num(), 'e');
    Call("file_bin_close", {V(reading)});
    EXPECT_EQ(Ck43FileContent(picked), "hello");
    LoadSave_AddAllowed(&g_LoadSaveWriteAllowList, picked.c_str(), false);
    const double writing = Call("file_bin_open", {V(picked.c_str()), V(2)}).Num();
    ASSERT_GE(writing, 1);
    Call("file_bin_write_byte", {V(writing), V('j')});
    Call("file_bin_close", {V(writing)});
    EXPECT_EQ(Ck43FileContent(picked), "jello");
}

// A mode past the 32-bit range is another mode, not the one its low word
// names: 2^32 + 1 opened as mode 1 would empty the file at close.
TEST_F(Ck43FileWrites, AModePastTheIntegerRangeKeepsTheFile)
{
    std::ofstream(root / "save/keep.bin", std::ios::binary) << "kept";
    for (const double mode : {4294967297.0, 4294967296.0 + 2, -4294967295.0, 1e300}) {
        SCOPED_TRACE(mode);
        svc_test::CaptureErrors errors;
        const double handle = Call("file_bin_open", {V("keep.bin"), V(mode)}).Num();
        ASSERT_GE(handle, 1);
        Call("file_bin_close", {V(handle)});
        EXPECT_EQ(Ck43FileContent(root / "save/keep.bin"), "kept");
    }
}

}  // namespace Ck43File
