// A save-area file that is there but may not be read (write-only to the
// player) is no missing file: an INI or a read/write file opened over it must
// not write back only what was added, and file_exists must see it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check18FileUnreadable : FileFoldersTest {};

}  // namespace

TEST_F(Check18FileUnreadable, WriteOnlyFileIsKept)
{
    svc_test::WriteAll(root / "save/conf.ini", "[old]\r\nkey=\"kept\"\r\n");
    svc_test::WriteAll(root / "save/data.bin", "HEAD");
    chmod((root / "save/conf.ini").c_str(), 0200);
    chmod((root / "save/data.bin").c_str(), 0200);
    const int failed = FileFolders_RunAsPlayer(root.path, [] {
        int bad = 0;
        if (Call("file_exists", {V("conf.ini")}).Num() == 0) bad |= 1;
        Call("ini_open", {V("conf.ini")});
        Call("ini_write_string", {V("new"), V("k"), V("v")});
        Call("ini_close", {});
        const V b = Call("file_bin_open", {V("data.bin"), V(2)});
        if (b.Num() > 0) {
            Call("file_bin_write_byte", {b, V('X')});
            Call("file_bin_close", {b});
        }
        const V a = Call("file_text_open_append", {V("data.bin")});
        if (a.Num() > 0) {
            Call("file_text_write_string", {a, V("tail")});
            Call("file_text_close", {a});
        }
        return bad;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(svc_test::ReadAll(root / "save/conf.ini"), "[old]\r\nkey=\"kept\"\r\n");
    EXPECT_EQ(svc_test::ReadAll(root / "save/data.bin"), "HEAD");
}
