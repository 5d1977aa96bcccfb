// A game whose folder is the test library's: that folder is the bundle, a
// save folder of the test's own lies beside it, and native definitions and
// extension packages start empty and are dropped afterwards. Also what the
// tests that bind packages share: packing packages into a game file and
// reading its "EXTN" chunk, and compiling a small library of their own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Packs the packages into file (which the game file then points into) and
// hands its "EXTN" chunk to the reader; damage, when given, may change the
// file first, the chunk's body starting at body.
inline bool NativeGame_LoadPackages(std::vector<uint8_t>& file, const std::vector<PackExtension>& packages,
                                    const std::function<void(std::vector<uint8_t>&, uint32_t body)>& damage = {})
{
    PackForm form;
    Pack_WriteEXTN(form, packages);
    Pack_WriteSTRG(form);
    std::string error;
    EXPECT_TRUE(form.Finish(file, &error)) << error;
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, "EXTN", 4) == 0) {
            if (damage) damage(file, at + 8);
            g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
            WadChunk chunk{Wad_Tag("EXTN"), at + 8, length, file.data() + at + 8};
            return Extension_LoadChunk(chunk);
        }
        at += 8 + length;
    }
    ADD_FAILURE() << "no EXTN chunk";
    return false;
}

struct NativeGameTest : services_test::ServicesTest {
    std::string game = std::filesystem::canonical(std::filesystem::path(OSTREL_EXT_LIBRARY).parent_path()).string();
    std::string tag = std::to_string(getpid());
    std::string save = game + "/native_save_" + tag;

    void SetUp() override
    {
        ServicesTest::SetUp();
        std::filesystem::create_directories(save);
        Paths_SetGameFile((game + "/game.dat").c_str());
        Paths_SetSaveFolderOverride(save.c_str());
        LoadSave_SetBundleFolder(game.c_str());
        LoadSave_SetSaveFolder(save.c_str());
        DLL_Reset();
        Extension_Reset();
    }
    void TearDown() override
    {
        Extension_Reset();
        DLL_Reset();
        std::filesystem::remove_all(save);
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Paths_SetSaveFolderOverride(nullptr);
        ServicesTest::TearDown();
    }
};

// A game of the above whose test compiles its own library, with the C++
// compiler on PATH, into a folder of the test's own inside the game's folder;
// the initialisers get the runner interface record.
struct NativeLibraryGameTest : NativeGameTest {
    std::string work = game + "/native_build_" + tag;
    std::vector<uint8_t> file;  // the game file the packages were read from

    void SetUp() override
    {
        NativeGameTest::SetUp();
        std::filesystem::create_directories(work);
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
    }
    void TearDown() override
    {
        NativeGameTest::TearDown();
        std::filesystem::remove_all(work);
    }

    // The library <name>.so built from the source (with the extra compiler
    // options); "" when no compiler is on PATH.
    std::string BuildLibrary(const std::string& name, const std::string& source, const std::string& options = "")
    {
        if (std::system("command -v c++ >/dev/null 2>&1") != 0) return "";
        const std::string src = work + "/" + name + ".cpp", out = work + "/" + name + ".so";
        std::ofstream(src) << source;
        const std::string command =
            "c++ -shared -fPIC -O0 " + (options.empty() ? "" : options + " ") + "-o '" + out + "' '" + src + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        chmod(out.c_str(), 0755);
        return out;
    }

    bool LoadPackages(const std::vector<PackExtension>& packages) { return NativeGame_LoadPackages(file, packages); }

    // One package of one native file, the library, with these functions.
    bool LoadLibraryPackage(const char* package, const std::string& library,
                            std::vector<PackExtensionFunction> functions)
    {
        PackExtension p{"ext", package, "1", "", {}, {}};
        p.files.push_back({library, "", "", 1, std::move(functions)});
        return LoadPackages({p});
    }
};
