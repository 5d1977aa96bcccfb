// A game started by another (game_change) writes into its parent's working
// folder where the names say, through the file and buffer built-ins; names
// outside it, or leaving it by ".." or a link, are still refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "platform/SharedRunnerBlock.h"
#include "services/Function_File.h"

using namespace services_test;

namespace {

// T/game is the current, game's and working folder, T/save the save area,
// T/parent the working folder of the game that started this one (the
// variable set as a launch sets it), T/out lies outside all of them.
struct Check28Parent_Writes : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("file_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        if (Function_FindBuiltin("buffer_save") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        for (const char* d : {"game", "save", "parent", "out"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        StartWithParent((root / "parent/").c_str());
    }
    void TearDown() override
    {
        File_CloseAll();
        cwd.reset();
        unsetenv(PARENT_WORKING_DIR_VARIABLE);
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        ServicesTest::TearDown();
    }
    // The runner's start: the environment it was given, then its working folder.
    void StartWithParent(const char* parent)
    {
        if (parent) setenv(PARENT_WORKING_DIR_VARIABLE, parent, 1);
        else unsetenv(PARENT_WORKING_DIR_VARIABLE);
        LoadSave_SetWorkingDirectory((root / "game/").c_str());
    }
    // Writes text to name through the text-file built-ins; false when refused.
    bool WriteText(const std::string& name, const char* text)
    {
        V f = Call("file_text_open_write", {V(name.c_str())});
        if (f.Num() < 0) return false;
        Call("file_text_write_string", {f, V(text)});
        Call("file_text_close", {f});
        return true;
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(root / relative); }
};

}  // namespace

TEST_F(Check28Parent_Writes, NamesInTheParentsFolderAreWrittenThere)
{
    svc_test::CaptureErrors errors;
    ASSERT_TRUE(WriteText(root / "parent/score.txt", "12"));
    EXPECT_EQ(svc_test::ReadAll(root / "parent/score.txt"), "12");
    // A relative name reaching it from the current folder lands there too.
    ASSERT_TRUE(WriteText("../parent/./rel.txt", "r"));
    EXPECT_EQ(svc_test::ReadAll(root / "parent/rel.txt"), "r");

    V buffer = Call("buffer_create", {V(4), V(0), V(1)});
    ASSERT_GE(buffer.Num(), 0);
    constexpr int kBufferU8 = 1;
    Call("buffer_write", {buffer, V(kBufferU8), V('A')});
    Call("buffer_write", {buffer, V(kBufferU8), V('B')});
    Call("buffer_save", {buffer, V((root / "parent/data.bin").c_str())});
    Call("buffer_delete", {buffer});
    EXPECT_EQ(svc_test::ReadAll(root / "parent/data.bin"), "AB");
    EXPECT_EQ(errors.Text(), "");
    // Nothing went to the save area instead.
    EXPECT_TRUE(std::filesystem::is_empty(root / "save"));

    // Names of the current and working folder still go to the save area.
    ASSERT_TRUE(WriteText("own.txt", "o"));
    EXPECT_TRUE(Exists("save/own.txt"));
    EXPECT_FALSE(Exists("game/own.txt"));

    // Read back as any written file is: the existing-file rule looks where
    // the name is written first.
    V r = Call("file_text_open_read", {V((root / "parent/score.txt").c_str())});
    ASSERT_GT(r.Num(), 0);
    EXPECT_EQ(Call("file_text_read_string", {r}).Text(), "12");
    Call("file_text_close", {r});
}

TEST_F(Check28Parent_Writes, NamesLeavingTheParentsFolderAreRefused)
{
    std::filesystem::create_directory_symlink(root / "out", root / "parent/outlink");
    const struct {
        std::string name;
        std::string line;  // a part of the refusal line
    } cases[] = {
        {root / "out/x.txt", "Error! not allowing file operation with filename '" + (root / "out/x.txt") + "'."},
        {root / "parent/../out/y.txt",
         "Error! not allowing file operation with filename '" + (root / "out/y.txt") + "'."},
        {root / "parent/outlink/z.txt", "with its links followed it leaves the parent game's working folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc_test::CaptureErrors errors;
        EXPECT_FALSE(WriteText(c.name, "no"));
        V buffer = Call("buffer_create", {V(4), V(0), V(1)});
        Call("buffer_save", {buffer, V(c.name.c_str())});
        Call("buffer_delete", {buffer});
        EXPECT_NE(errors.Text().find(c.line), std::string::npos) << errors.Text();
    }
    EXPECT_TRUE(std::filesystem::is_empty(root / "out"));
}

TEST_F(Check28Parent_Writes, WriteListMatchInTheParentsFolderWarns)
{
    const std::string name = root / "parent/picked.txt";
    LoadSave_AddAllowed(&g_LoadSaveWriteAllowList, name.c_str(), false);
    svc_test::CaptureErrors errors;
    ASSERT_TRUE(WriteText(name, "p"));
    EXPECT_EQ(svc_test::ReadAll(name), "p");
    EXPECT_NE(errors.Text().find("Warning! Save location - redirected to  parent app working dir: '" + name + "'\n"),
              std::string::npos)
        << errors.Text();
}

// Without a parent (not started by another game) or with a value that names
// no folder, the folder is refused as any other.
TEST_F(Check28Parent_Writes, NoOrUnusableParentFolderGrantsNothing)
{
    const std::string relative = (root / "parent").substr(1);
    for (const char* parent : {static_cast<const char*>(nullptr), "", relative.c_str(), "/", "/.."}) {
        SCOPED_TRACE(parent ? parent : "(unset)");
        StartWithParent(parent);
        svc_test::CaptureErrors errors;
        EXPECT_FALSE(WriteText(root / "parent/a.txt", "no"));
        EXPECT_FALSE(WriteText(root / "out/a.txt", "no"));
        EXPECT_NE(errors.Text().find("Error! not allowing file operation"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(root / "parent"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "out"));
}
