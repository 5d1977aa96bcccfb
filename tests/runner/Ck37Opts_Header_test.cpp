// The header's project name as the save folder's name, seen on the error
// console when a game is loaded: a name that names no folder is said to be
// the reason, not the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"

namespace Ck37Opts {

struct Ck37OptsHeaderSaveFolder : LoaderFixture {};

// Sets an environment variable for the life of the object (null: unset).
struct ScopedEnv {
    const char* name;
    std::optional<std::string> saved;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        if (const char* old = getenv(n)) saved = old;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (saved) setenv(name, saved->c_str(), 1);
        else unsetenv(name);
    }
};

}  // namespace Ck37Opts

using namespace Ck37Opts;

// "." and ".." cannot name a folder of their own inside the data folder, so
// the game gets no save folder; the line says the name is why. A data folder
// that cannot be found is still said to be the reason when the name is fine.
TEST_F(Ck37OptsHeaderSaveFolder, ANameThatNamesNoFolderIsSaidToBeTheReason)
{
    const std::string nameLine = "the game's name names no folder (give -savedir FOLDER)";
    const std::string envLine = "no usable XDG_DATA_HOME or HOME";
    const struct {
        const char* name;
        bool environment;  // false: XDG_DATA_HOME and HOME unset
        const char* line;  // null: neither line
    } cases[] = {
        {"..", true, "No save folder for \"..\": the game's name names no folder"},
        {".", true, "No save folder for \".\": the game's name names no folder"},
        {"a/..", true, nullptr},
        {"Ship", true, nullptr},
        {"Ship", false, "No save folder for \"Ship\": no usable XDG_DATA_HOME or HOME"},
        {"..", false, "No save folder for \"..\": the game's name names no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.environment ? "" : " without a data folder"));
        std::optional<ScopedEnv> xdg, home;
        if (!c.environment) {
            xdg.emplace("XDG_DATA_HOME", nullptr);
            home.emplace("HOME", nullptr);
        }
        UnloadGame();
        errors.Clear();
        PackGame g;
        g.header.projectName = c.name;
        g.header.roomOrder = {0};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        LoadPasses(file);
        const std::string console = errors.Text();
        if (c.line) {
            EXPECT_NE(console.find(c.line), std::string::npos) << console;
        } else {
            EXPECT_EQ(console.find(nameLine), std::string::npos) << console;
            EXPECT_EQ(console.find(envLine), std::string::npos) << console;
        }
        // One reason, never both.
        EXPECT_FALSE(console.find(nameLine) != std::string::npos && console.find(envLine) != std::string::npos)
            << console;
    }
}
