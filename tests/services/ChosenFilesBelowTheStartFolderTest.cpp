// A file the player picks in a file dialog (or any absolute name while the
// game has the sandbox off) is read or written where it is, also when the
// runner was started from a folder above it (the home folder, where a
// desktop launcher starts it): such a name lay "inside the current folder"
// and was taken into the game's folder or the save area under its whole
// path, so the picked file could not be read and a save went elsewhere.
// Names inside the game's own folder keep their mapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

std::string g_chosenPath;

bool ChosenBackend(const SysDialogRequest&, SysDialogAnswer* answer)
{
    answer->ok = true;
    answer->text = g_chosenPath;
    return true;
}

// T/home is the folder the runner was started from; the game lies below it
// in T/home/games/g, the save area in T/home/.local/share/g.
struct Check28Ext_ChosenFiles : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    fs::path home, game, save;

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("file_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        if (Function_FindBuiltin("get_open_filename") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        home = root / "home";
        game = home / "games/g";
        save = home / ".local/share/g";
        for (const fs::path& d : {game, save, home / "Documents"}) fs::create_directories(d);
        cwd = std::make_unique<svc_test::ChangeDir>(home);
        LoadSave_SetBundleFolder(game.c_str());
        LoadSave_SetSaveFolder(save.c_str());
        LoadSave_SetWorkingDirectory(game.c_str());
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        SysDialog_SetBackend(ChosenBackend);
    }
    void TearDown() override
    {
        File_CloseAll();
        SysDialog_SetBackend(nullptr);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        ServicesTest::TearDown();
    }

    static std::string Text(const V& v)
    {
        const char* t = v.Kind() == VALUE_STRING ? RValue_GetText(&v.v) : nullptr;
        return t ? t : "";
    }
    // The path the dialog built-in hands the game for the player's choice.
    static std::string Choose(const char* builtin, const fs::path& path)
    {
        g_chosenPath = path.string();
        return Text(Call(builtin, {V("Text|*.txt"), V("")}));
    }
};

TEST_F(Check28Ext_ChosenFiles, APickedFileIsReadWhereItIs)
{
    svc_test::WriteAll(home / "Documents/level.txt", "picked level");
    // A file of the same name in the game's folder must not be read instead.
    fs::create_directories(game / "Documents");
    svc_test::WriteAll(game / "Documents/level.txt", "shipped level");
    const std::string chosen = Choose("get_open_filename", home / "Documents/level.txt");
    ASSERT_EQ(chosen, (home / "Documents/level.txt").string());
    EXPECT_TRUE(Call("file_exists", {V(chosen.c_str())}).Num());
    const V file = Call("file_text_open_read", {V(chosen.c_str())});
    ASSERT_GE(file.Num(), 1);
    EXPECT_EQ(Text(Call("file_text_read_string", {file})), "picked level");
    Call("file_text_close", {file});
}

TEST_F(Check28Ext_ChosenFiles, APickedSaveNameIsWrittenWhereItIs)
{
    const std::string chosen = Choose("get_save_filename", home / "Documents/out.txt");
    ASSERT_EQ(chosen, (home / "Documents/out.txt").string());
    ConsoleSwap errors(g_pErrorConsole);
    const V file = Call("file_text_open_write", {V(chosen.c_str())});
    ASSERT_GE(file.Num(), 1);
    Call("file_text_write_string", {file, V("written")});
    Call("file_text_close", {file});
    EXPECT_EQ(svc_test::ReadAll(home / "Documents/out.txt"), "written");
    EXPECT_FALSE(fs::exists(save / "Documents/out.txt"));
    EXPECT_EQ(errors.console.All().find("redirected"), std::string::npos) << errors.console.All();
}

// With the sandbox off an absolute name is the file it names, as a picked one is.
TEST_F(Check28Ext_ChosenFiles, WithTheSandboxOffAnAbsoluteNameIsUsedWhereItIs)
{
    struct SandboxOff {
        SandboxOff() { LoadSave_SetSandboxOff(true); }
        ~SandboxOff() { LoadSave_SetSandboxOff(false); }
    } const off;
    svc_test::WriteAll(home / "Documents/level.txt", "own level");
    fs::create_directories(game / "Documents");
    svc_test::WriteAll(game / "Documents/level.txt", "shipped level");
    const V in = Call("file_text_open_read", {V((home / "Documents/level.txt").c_str())});
    ASSERT_GE(in.Num(), 1);
    EXPECT_EQ(Text(Call("file_text_read_string", {in})), "own level");
    Call("file_text_close", {in});
    const V out = Call("file_text_open_write", {V((home / "Documents/out.txt").c_str())});
    ASSERT_GE(out.Num(), 1);
    Call("file_text_write_string", {out, V("written")});
    Call("file_text_close", {out});
    EXPECT_EQ(svc_test::ReadAll(home / "Documents/out.txt"), "written");
    EXPECT_FALSE(fs::exists(save / "Documents/out.txt"));
    // A file of the game's folder named by another spelling of its path (the
    // folder reached through a link) is still saved into the save area (as a
    // name of the start folder), not into the game's folder.
    fs::create_directory_symlink(game, home / "gamelink");
    const V own = Call("file_text_open_write", {V((home / "gamelink/own.txt").c_str())});
    ASSERT_GE(own.Num(), 1);
    Call("file_text_write_string", {own, V("own")});
    Call("file_text_close", {own});
    EXPECT_FALSE(fs::exists(game / "own.txt"));
    EXPECT_EQ(svc_test::ReadAll(save / "gamelink/own.txt"), "own");
    // A relative name is still the game's.
    EXPECT_EQ(Call("file_exists", {V("Documents/level.txt")}).Num(), 1);
    const V rel = Call("file_text_open_read", {V("Documents/level.txt")});
    EXPECT_EQ(Text(Call("file_text_read_string", {rel})), "shipped level");
    Call("file_text_close", {rel});
}

// What keeps its mapping: names nobody chose, relative names, and a choice
// inside the game's own folder (read there, saved into the save area).
TEST_F(Check28Ext_ChosenFiles, OtherNamesKeepTheirMapping)
{
    svc_test::WriteAll(home / "Documents/other.txt", "not chosen");
    ConsoleSwap errors(g_pErrorConsole);
    EXPECT_FALSE(Call("file_exists", {V((home / "Documents/other.txt").c_str())}).Num());
    EXPECT_DOUBLE_EQ(Call("file_text_open_read", {V((home / "Documents/other.txt").c_str())}).Num(), -1);

    svc_test::WriteAll(home / "Documents/rel.txt", "picked");
    Choose("get_open_filename", home / "Documents/rel.txt");
    EXPECT_FALSE(Call("file_exists", {V("Documents/rel.txt")}).Num()) << "a relative name is the game's";

    const std::string inGame = Choose("get_save_filename", game / "slot.txt");
    const V file = Call("file_text_open_write", {V(inGame.c_str())});
    ASSERT_GE(file.Num(), 1);
    Call("file_text_write_string", {file, V("slot")});
    Call("file_text_close", {file});
    EXPECT_EQ(svc_test::ReadAll(save / "slot.txt"), "slot");
    EXPECT_FALSE(fs::exists(game / "slot.txt"));
    EXPECT_NE(errors.console.All().find("Warning! Save location - redirected to: '" + (save / "slot.txt").string()),
              std::string::npos)
        << errors.console.All();
}

}  // namespace
