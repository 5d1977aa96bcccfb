// The save folder the runner chooses when it reads a game's header: the
// per-user data folder plus the game's name, or the "-savedir" folder; it is
// made when the game first writes a file, wherever the runner was started.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SmallGames.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "platform/Paths.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

using testval::Num;
using testval::Str;

// The small game has no code: its link has no rows.
void EmptyLink(CompiledCodeLink*) {}

// Sets (or, with null, unsets) an environment variable while it lives.
struct EnvValue {
    std::string name;
    std::optional<std::string> saved;
    EnvValue(const char* n, const std::optional<std::string>& value) : name(n)
    {
        if (const char* old = getenv(n)) saved = old;
        if (value) setenv(n, value->c_str(), 1);
        else unsetenv(n);
    }
    ~EnvValue()
    {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

struct SaveFolderTest : testing::Test {
    std::string root;
    // A name that must not appear above the folders the runner starts in.
    std::string probe = "ostrel_savefolder_probe_" + std::to_string(getpid());
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_savefolder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = std::filesystem::canonical(pattern).string();
        std::filesystem::create_directories(root + "/scratch");
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/game");
        std::vector<uint8_t> bytes = smallgames::SmallGame();
        std::ofstream(root + "/game/data.win", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Run_SetCompiledLinkSource(EmptyLink);
    }
    void TearDown() override
    {
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::remove("/" + probe, ec);
    }
    // buffer_save of an empty buffer under the name; the buffer goes afterwards.
    static void Save(const char* name)
    {
        RValue buffer = CallBuiltin("buffer_create", {Num(8), Num(1), Num(1)});
        RValue none = CallBuiltin("buffer_save", {buffer, Str(name)});
        RValue_Release(&none);
        RValue gone = CallBuiltin("buffer_delete", {buffer});
        RValue_Release(&gone);
    }
};

}  // namespace

TEST_F(SaveFolderTest, GamesSaveIntoTheirOwnFolderMadeOnFirstUse)
{
    const struct {
        const char* what;
        std::optional<std::string> xdgDataHome;
        std::string switches;
        std::string folder;  // the save folder, below the temporary root
    } cases[] = {
        {"XDG_DATA_HOME", "$T/xdg", "", "$T/xdg/StartupTest/"},
        {"HOME", std::nullopt, "", "$T/home/.local/share/StartupTest/"},
        {"-savedir", "$T/xdg", "-savedir \"$T/mine\"", "$T/mine/"},
    };
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("$T")) != std::string::npos;) s.replace(at, 2, root);
        return s;
    };
    for (const auto& c : cases) {
        for (const std::string& cwd : {std::string("/"), root + "/scratch"}) {
            SCOPED_TRACE(std::string(c.what) + " from " + cwd);
            std::error_code ec;
            std::filesystem::remove_all(root + "/xdg", ec);
            std::filesystem::remove_all(root + "/home/.local", ec);
            std::filesystem::remove_all(root + "/mine", ec);
            EnvValue xdg("XDG_DATA_HOME",
                         c.xdgDataHome ? std::optional<std::string>(expand(*c.xdgDataHome)) : std::nullopt);
            EnvValue home("HOME", root + "/home");
            const std::string saved = std::filesystem::current_path().string();
            std::filesystem::current_path(cwd);

            ConsoleCapture consoles;
            const std::string folder = expand(c.folder);
            const bool started = Run_Begin((root + "/game/ostrel").c_str(),
                                           "-game \"" + root + "/game/data.win\" -headless " + expand(c.switches));
            EXPECT_TRUE(started) << consoles.error.Text();
            if (started) {
                EXPECT_EQ(std::string(GetSavePrePend()), folder);
                EXPECT_FALSE(std::filesystem::exists(folder));  // nothing written yet
                Save("slot.dat");
                Save(("../" + probe).c_str());
                Save((root + "/" + probe).c_str());
                Run_End();
            }
            std::filesystem::current_path(saved);
            const std::string errors = consoles.error.Text();
            EXPECT_TRUE(std::filesystem::exists(folder + "slot.dat")) << errors;
            EXPECT_FALSE(std::filesystem::exists(root + "/" + probe));
            EXPECT_FALSE(std::filesystem::exists("/" + probe));
            EXPECT_NE(errors.find("Error! not allowing file operation with filename '" + root + "/" + probe + "'.\n"),
                      std::string::npos)
                << errors;
        }
    }
}
