// Native library names as games written for another system give them: a name
// with a foreign suffix ("name.dll") is tried again under the shared-object
// forms of its stem, in the game's folder, for external_define and for the
// files of an extension package alike.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../services/ServicesTestUtil.h"
#include "Pack_Extensions.h"
#include "Pack_Strings.h"
#include "data/Wad.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

// Built as "libext_test.so" in a game folder of its own.
const std::string kExtNamesLibrary = OSTREL_EXT_LIBRARY;

struct ExtNamesTest : ServicesTest {
    std::string game = fs::canonical(fs::path(kExtNamesLibrary).parent_path()).string();

    void SetUp() override
    {
        ServicesTest::SetUp();
        Paths_SetGameFile((game + "/game.dat").c_str());
        LoadSave_SetBundleFolder(game.c_str());
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
        DLL_Reset();
        Extension_Reset();
    }
    void TearDown() override
    {
        Extension_Reset();
        DLL_Reset();
        LoadSave_SetBundleFolder(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(ExtNamesTest, AForeignSuffixIsTriedUnderTheSharedObjectFormsInTheGameFolder)
{
    struct Case {
        const char* library;
        bool defines;
    };
    const Case table[] = {
        {"ext_test.dll", true},       // "libext_test.so" beside the game
        {"ext_test.x86.dll", true},   // cut at the first "."
        {"libext_test.so", true},     // the file's own name
        {"ext_test", false},          // no "." : not retried
        {"ext_none.dll", false},      // no form of it is there
        {"sub/ext_test.dll", true},   // beside it in a folder of the bundle
        {"../ext_game/ext_test.dll", false},
    };
    const fs::path sub = fs::path(game) / "sub";
    fs::create_directories(sub);
    fs::copy_file(kExtNamesLibrary, sub / "libext_test.so", fs::copy_options::overwrite_existing);
    fs::permissions(sub / "libext_test.so", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    for (const Case& c : table) {
        DLL_Reset();
        ConsoleSwap release(g_pReleaseConsole);
        V index;
        const std::string report = ReportOf([&] {
            index = Call("external_define", {V(c.library), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
        });
        if (!c.defines) {
            EXPECT_EQ(report, "Error defining an external function.") << c.library;
            EXPECT_NE(release.console.All().find(std::string("dlopen(\"") + c.library), std::string::npos)
                << release.console.All();
            continue;
        }
        ASSERT_EQ(report, "") << c.library << ": " << release.console.All();
        EXPECT_EQ(index.Num(), 0) << c.library;
        EXPECT_EQ(Call("external_call", {index, V(2), V(3)}).Num(), 5) << c.library;
        // The entry keeps the name as it was resolved: freeing by that path
        // closes the library a variant opened.
        const DLL_RFunction* f = DLL_GetFunction(0);
        ASSERT_NE(f, nullptr);
        Call("external_free", {V(f->libraryPath)});
        EXPECT_EQ(Call("external_call", {index, V(2), V(3)}).Num(), 0) << c.library;
    }
    fs::remove_all(sub);
}

TEST_F(ExtNamesTest, APackageFileNamedForAnotherSystemBindsItsFunctions)
{
    PackExtension p{"ext", "Named", "1.0", "", {}, {}};
    PackExtensionFile lib{"ext_test.dll", "", "", 1, {}};
    lib.functions = {{"add", "ext_add", 1, 11, 2, {2, 2}}, {"size", "ext_record_size", 2, 11, 2, {}}};
    p.files.push_back(lib);
    PackForm form;
    Pack_WriteEXTN(form, {p});
    Pack_WriteSTRG(form);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(form.Finish(file, &error)) << error;
    uint32_t length = 0;
    for (uint32_t at = 8; at + 8 <= file.size(); at += 8 + length) {
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, "EXTN", 4) != 0) continue;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        WadChunk chunk{Wad_Tag("EXTN"), at + 8, length, file.data() + at + 8};
        ConsoleSwap release(g_pReleaseConsole);
        Extension_LoadChunk(chunk);
        EXPECT_EQ(release.console.All(), "");
        break;
    }
    V args[2] = {V(4), V(5)};
    RValue raw[2] = {args[0].v, args[1].v};
    V sum;
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, 1, 2, raw, &sum.v));
    EXPECT_EQ(sum.Num(), 9);
    // The library's initialiser got the engine's record too.
    V size;
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, 2, 0, nullptr, &size.v));
    EXPECT_EQ(size.Num(), sizeof(ZBRunnerInterface));
    g_WadFile = {};
}

}  // namespace
