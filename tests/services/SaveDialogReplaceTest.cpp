// The save dialog's name with the filter's extension added names another
// file than the one the dialog asked about overwriting: an existing file of
// that name is asked about before the game gets it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "ServicesTestUtil.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

std::string g_replaceChosen;
bool g_replaceAnswer = false;
std::vector<std::string> g_replaceAsked;

bool ReplaceBackend(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    if (request.kind == SYS_DIALOG_QUESTION) {
        g_replaceAsked.push_back(request.prompt);
        answer->ok = g_replaceAnswer;
        return true;
    }
    answer->ok = true;
    answer->text = g_replaceChosen;
    return true;
}

struct Check24ExtSaveDialog : ServicesTest {
    std::string dir = fs::temp_directory_path().string() + "/check24_save_dialog_" + std::to_string(getpid());

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("get_save_filename") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        fs::create_directories(dir);
        std::ofstream(dir + "/report.txt") << "kept";
        SysDialog_SetBackend(ReplaceBackend);
    }
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        fs::remove_all(dir);
        ServicesTest::TearDown();
    }
};

// "report" typed in a "Text|*.txt" dialog was handed back as report.txt and
// the game wrote over the existing report.txt: the dialog had only asked
// about a file called "report", which did not exist.
TEST_F(Check24ExtSaveDialog, AnExistingFileOfTheExtendedNameIsAskedAbout)
{
    struct Case {
        const char* typed;
        bool replace;
        const char* handed;  // relative to dir, "" for a cancel
        bool asked;
    };
    const Case table[] = {
        {"report", true, "report.txt", true},
        {"report", false, "", true},
        {"fresh", false, "fresh.txt", false},
        {"report.txt", false, "report.txt", false},  // the dialog itself asked about this name
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::string(c.typed) + (c.replace ? " yes" : " no"));
        g_replaceChosen = dir + "/" + c.typed;
        g_replaceAnswer = c.replace;
        g_replaceAsked.clear();
        const std::string expected = *c.handed ? dir + "/" + c.handed : "";
        EXPECT_EQ(Call("get_save_filename_ext", {V("Text|*.txt"), V(""), V(dir.c_str()), V("Save")}).Text(),
                  expected);
        ASSERT_EQ(g_replaceAsked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(g_replaceAsked[0], "report.txt already exists.\nDo you want to replace it?");
        }
    }
    // The open dialog adds nothing and asks nothing.
    g_replaceChosen = dir + "/report";
    g_replaceAsked.clear();
    EXPECT_EQ(Call("get_open_filename", {V("Text|*.txt"), V("")}).Text(), dir + "/report");
    EXPECT_TRUE(g_replaceAsked.empty());
}

}  // namespace
