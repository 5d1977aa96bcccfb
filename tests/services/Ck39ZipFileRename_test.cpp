// file_rename to the name the file already has: the file has that name, so
// the rename succeeds and the file is kept as it is; a name another file
// holds still fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck39ZipFileRename {

struct Ck39ZipFileRename : SandboxFoldersTest {};

TEST_F(Ck39ZipFileRename, ARenameToItsOwnNameSucceedsAndKeepsTheFile)
{
    svc_test::WriteAll(root / "save/slot.sav", "slot");
    svc_test::WriteAll(root / "save/saves/deep.sav", "deep");
    const struct {
        std::string from, to;
    } cases[] = {
        {"slot.sav", "slot.sav"},
        {"slot.sav", "./slot.sav"},
        {"saves/deep.sav", "saves/../saves/deep.sav"},
        {"saves/deep.sav", root / "save/saves/deep.sav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        svc_test::CaptureErrors errors;
        const V renamed = Call("file_rename", {V(c.from.c_str()), V(c.to.c_str())});
        EXPECT_EQ(renamed.Kind(), VALUE_BOOL);
        EXPECT_TRUE(renamed.Num());
        EXPECT_EQ(errors.Text(), "");
    }
    EXPECT_EQ(svc_test::ReadAll(root / "save/slot.sav"), "slot");
    EXPECT_EQ(svc_test::ReadAll(root / "save/saves/deep.sav"), "deep");

    // Another file's name is still refused, both files kept.
    svc_test::WriteAll(root / "save/saves/slot.sav", "other");
    EXPECT_FALSE(Call("file_rename", {V("slot.sav"), V("saves/slot.sav")}).Num());
    EXPECT_EQ(svc_test::ReadAll(root / "save/slot.sav"), "slot");
    EXPECT_EQ(svc_test::ReadAll(root / "save/saves/slot.sav"), "other");
}

}  // namespace Ck39ZipFileRename
