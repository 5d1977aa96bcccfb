// Where native libraries may load from once an extension or a file dialog
// has widened the file sandbox: a grant to read a folder that holds the game
// (the home or download folder a game was unpacked in) puts no file into the
// game's folder, so the game's own libraries still load; a library in a
// folder opened for reading inside the game's folder, or in one the game may
// write, still does not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "NativeGameTest.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

const std::string kPlacesLibrary = OSTREL_EXT_LIBRARY;

struct Check28Ext_LoadPlaces : NativeGameTest {
    std::string mods = game + "/check28_mods_" + tag;

    void SetUp() override
    {
        NativeGameTest::SetUp();
        fs::create_directories(mods);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
    }
    void TearDown() override
    {
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        NativeGameTest::TearDown();
        fs::remove_all(mods);
    }

    static double Define(const std::string& library)
    {
        return Call("external_define", {V(library.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)}).Num();
    }
};

TEST_F(Check28Ext_LoadPlaces, AReadGrantAroundTheGameKeepsItsLibraries)
{
    // A copy in the folder opened for reading inside the game's folder.
    const std::string modLibrary = mods + "/libext_mod.so";
    fs::copy_file(kPlacesLibrary, modLibrary, fs::copy_options::overwrite_existing);
    chmod(modLibrary.c_str(), 0755);
    const std::string above = fs::path(game).parent_path().string();

    struct Case {
        const char* what;
        LoadSaveAllowList* list;
        std::string entry;
        bool prefix;
        std::string library;
        bool loads;
    };
    const Case table[] = {
        {"read grant of the folder above the game", &g_LoadSaveReadAllowList, above, true, kPlacesLibrary, true},
        {"read grant of the game's own folder", &g_LoadSaveReadAllowList, game, true, kPlacesLibrary, true},
        {"read grant of the root", &g_LoadSaveReadAllowList, "/", true, kPlacesLibrary, true},
        {"whole-name read grant of the folder above", &g_LoadSaveReadAllowList, above, false, kPlacesLibrary, true},
        {"read grant of a folder inside the game", &g_LoadSaveReadAllowList, mods, true, modLibrary, false},
        {"write grant of the folder above the game", &g_LoadSaveWriteAllowList, above, true, kPlacesLibrary, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        DLL_Reset();
        LoadSave_AddAllowed(c.list, c.entry.c_str(), c.prefix);
        g_ErrorSuppress = true;
        ConsoleSwap release(g_pReleaseConsole);
        const double index = Define(c.library);
        g_ErrorSuppress = false;
        if (c.loads) {
            ASSERT_GE(index, 0) << release.console.All();
            EXPECT_DOUBLE_EQ(Call("external_call", {V(index), V(2), V(3)}).Num(), 5);
        } else {
            EXPECT_DOUBLE_EQ(index, -1);
            EXPECT_NE(release.console.All().find("in a folder native code is not loaded from"), std::string::npos)
                << release.console.All();
        }
    }
}

}  // namespace
