// Handles and indices past the int range given to the file built-ins name
// no open file and no argument: 2^32 + 1 is not 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "services/Function_File.h"

using namespace services_test;

namespace Ck39ZipFileHandles {

// Checks that the file built-ins and parameter_string judge a number by its whole value, not by
// its low 32 bits. The first test opens a binary file and two text files, calls the listed
// built-ins with handles that would shrink to an open one, and expects the error for an unopened
// file. It then uses the real handles to show that the files were left alone. The second test puts
// its own argument list behind g_pFileProgramArguments and asks for indices of the same kind.
struct Ck39ZipFileHandles : SandboxFoldersTest {};

// Cut to 32 bits, each of these is 1: they are 2^32 + 1, -2^32 + 1 and 2^33 + 1.
const double kPastTheRange[] = {4294967297.0, -4294967295.0, 8589934593.0};

TEST_F(Ck39ZipFileHandles, AHandlePastTheIntRangeIsNoOpenFile)
{
    svc_test::WriteAll(root / "save/data.bin", "abc");
    svc_test::WriteAll(root / "save/notes.txt", "line\r\n");
    const V binary = Call("file_bin_open", {V("data.bin"), V(2)});
    const V text = Call("file_text_open_read", {V("notes.txt")});
    const V written = Call("file_text_open_write", {V("out.txt")});
    // Binary and text files are numbered apart, so both kinds have a file at 1. If nothing were
    // open there, a handle cut down to 1 would give the expected errors too, and the loop would
    // prove nothing.
    ASSERT_EQ(binary.Num(), 1);
    ASSERT_EQ(text.Num(), 1);
    ASSERT_EQ(written.Num(), 2);

    const struct {
        const char* builtin;
        bool withValue;
        const char* error;
    } cases[] = {
        {"file_bin_position", false, "File is not opened."},
        {"file_bin_size", false, "File is not opened."},
        {"file_bin_seek", true, "File is not opened."},
        {"file_bin_read_byte", false, "File is not opened."},
        {"file_bin_write_byte", true, "File is not opened."},
        {"file_bin_rewrite", false, "Trying to rewrite unopened file."},
        {"file_bin_close", false, "Trying to close unopened file."},
        {"file_text_readln", false, "File is not opened for reading."},
        {"file_text_read_string", false, "File is not opened for reading."},
        {"file_text_read_real", false, "File is not opened for reading."},
        {"file_text_eof", false, "File is not opened for reading."},
        {"file_text_eoln", false, "File is not opened for reading."},
        {"file_text_write_string", true, "File not opened for writing."},
        {"file_text_write_real", true, "File not opened for writing."},
        {"file_text_writeln", false, "File not opened for writing."},
        {"file_text_close", false, "Trying to close text file that has not been opened."},
    };
    for (const double handle : kPastTheRange) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(handle));
            std::vector<V> args{V(handle)};
            if (c.withValue) args.push_back(V(65));
            EXPECT_EQ(ReportOf([&] { Call(c.builtin, args); }), c.error);
        }
        // The int64 a script's arithmetic may hand over is the same number.
        EXPECT_EQ(ReportOf([&] { Call("file_bin_close", {V::Int64(static_cast<int64_t>(handle))}); }),
                  "Trying to close unopened file.");
    }

    // The files open at 1 and 2 are as they were: nothing read, written,
    // moved or closed through the other numbers.
    EXPECT_EQ(Call("file_bin_position", {binary}).Num(), 0);
    // This comes after the position check because reading a byte moves the position.
    EXPECT_EQ(Call("file_bin_read_byte", {binary}).Num(), 'a');
    EXPECT_EQ(Call("file_text_read_string", {text}).Text(), "line");
    Call("file_bin_close", {binary});
    Call("file_text_close", {text});
    Call("file_text_close", {written});
    EXPECT_EQ(svc_test::ReadAll(root / "save/data.bin"), "abc");
    EXPECT_EQ(svc_test::ReadAll(root / "save/out.txt"), "");
}

TEST_F(Ck39ZipFileHandles, AnArgumentIndexPastTheIntRangeIsNoArgument)
{
    const std::vector<std::string> arguments{"game", "-first", "-second"};
    const std::vector<std::string>* saved = g_pFileProgramArguments;
    // The global now points at a local vector, so it must be put back before the test returns. The
    // checks in between are EXPECTs, which carry on after a failure and still reach that line.
    g_pFileProgramArguments = &arguments;
    EXPECT_EQ(Call("parameter_string", {V(1)}).Text(), "-first");
    for (const double n : kPastTheRange) {
        SCOPED_TRACE(n);
        // An index cut down to 1 would give "-first" here.
        EXPECT_EQ(Call("parameter_string", {V(n)}).Text(), "");
    }
    g_pFileProgramArguments = saved;
}

}  // namespace Ck39ZipFileHandles
