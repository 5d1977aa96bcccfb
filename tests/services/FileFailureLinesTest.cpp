// File built-ins that fail: the console line names the file that failed, and
// the game code a name's toString runs is run once for the line as well.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct Check26Files_FailureLines : FileFoldersTest {};

int g_check26NameCalls = 0;

void Check26CountedName(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_check26NameCalls;
    RValue_SetString(&result, "taken.txt");
}

// A struct whose toString counts its runs and gives "taken.txt".
V Check26CountedNameStruct()
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddObject("toString", JS_NewBuiltinFunction(Check26CountedName, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// A shipped file that cannot be read (here a FIFO in the game's folder) makes
// an append fail; the line names that file, not the copy in the save area
// that was never attempted, and nothing appears in the save area.
TEST_F(Check26Files_FailureLines, AnAppendWhoseShippedFileCannotBeReadNamesIt)
{
    ASSERT_EQ(mkfifo((root / "game/shipped.txt").c_str(), 0644), 0);
    svc_test::CaptureErrors errors;
    EXPECT_EQ(Call("file_text_open_append", {V("shipped.txt")}).Num(), -1);
    const std::string text = errors.Text();
    EXPECT_NE(text.find("Unable to open source file shipped.txt"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to open destination file"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(root / "save/shipped.txt"));
}

// A rename onto a name already taken fails with its line; the new name's
// toString runs once, and the line shows the name it gave.
TEST_F(Check26Files_FailureLines, AFailedRenameMakesTheNewNameOnce)
{
    svc_test::WriteAll(root / "save/old.txt", "old");
    svc_test::WriteAll(root / "save/taken.txt", "taken");
    g_check26NameCalls = 0;
    svc_test::CaptureErrors errors;
    EXPECT_FALSE(Call("file_rename", {V("old.txt"), Check26CountedNameStruct()}).Num());
    EXPECT_EQ(g_check26NameCalls, 1);
    EXPECT_NE(errors.Text().find("Unable to rename file old.txt to taken.txt"), std::string::npos) << errors.Text();
    EXPECT_EQ(svc_test::ReadAll(root / "save/old.txt"), "old");
    EXPECT_EQ(svc_test::ReadAll(root / "save/taken.txt"), "taken");
}
