// Opens for writing through the built-in table whose file cannot be made
// where its name puts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Ck34FilesOpens : SandboxFoldersTest {};

struct Ck34FilesOpenCase {
    const char* builtin;
    int mode;  // -1: a text open
};
const Ck34FilesOpenCase kCk34FilesWritingOpens[] = {
    {"file_text_open_write", -1},
    {"file_text_open_append", -1},
    {"file_bin_open", 1},
    {"file_bin_open", 2},
};

V Ck34FilesOpen(const Ck34FilesOpenCase& c, const char* name)
{
    return c.mode < 0 ? Call(c.builtin, {V(name)}) : Call(c.builtin, {V(name), V(c.mode)});
}

void Ck34FilesClose(const Ck34FilesOpenCase& c, const V& handle)
{
    Call(c.mode < 0 ? "file_text_close" : "file_bin_close", {handle});
}

}  // namespace

// A file of the folder's name in the way ("saves" written by an older
// version of the game): the open fails at once with its line, as for a
// folder named where the file is, instead of handing out a handle whose
// every write is lost at close. The file in the way is kept.
TEST_F(Ck34FilesOpens, AFileInPlaceOfTheFolderFailsTheOpen)
{
    svc_test::WriteAll(root / "save/saves", "older save");
    for (const Ck34FilesOpenCase& c : kCk34FilesWritingOpens) {
        for (const char* name : {"saves/slot1.txt", "saves/deeper/slot1.txt"}) {
            SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.mode) + " " + name);
            svc_test::CaptureErrors errors;
            const V handle = Ck34FilesOpen(c, name);
            EXPECT_EQ(handle.Num(), -1);
            EXPECT_NE(errors.Text().find("slot1.txt"), std::string::npos) << errors.Text();
            if (handle.Num() > 0) Ck34FilesClose(c, handle);
        }
    }
    EXPECT_EQ(svc_test::ReadAll(root / "save/saves"), "older save");

    // A folder that can be made still is, and the file written into it.
    for (const Ck34FilesOpenCase& c : kCk34FilesWritingOpens) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.mode));
        std::filesystem::remove_all(root / "save/new");
        const V handle = Ck34FilesOpen(c, "new/slot1.txt");
        ASSERT_GT(handle.Num(), 0);
        if (c.mode < 0) Call("file_text_write_string", {handle, V("text")});
        else Call("file_bin_write_byte", {handle, V(84)});
        Ck34FilesClose(c, handle);
        EXPECT_EQ(svc_test::ReadAll(root / "save/new/slot1.txt"), c.mode < 0 ? "text" : "T");
    }
}
