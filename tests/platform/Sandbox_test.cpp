#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

using namespace svc_test;

namespace {

// Layout: T/g is the current folder, T/bundle the game's bundle, T/save the
// save area, T/wd the working directory, T/gx a sibling sharing "g" as prefix.
struct Sandbox : testing::Test {
    TempDir root;
    std::unique_ptr<ChangeDir> cwd;

    void SetUp() override
    {
        for (const char* d : {"g", "bundle", "save", "wd", "gx", "out"})
            std::filesystem::create_directories(root / d);
        cwd = std::make_unique<ChangeDir>(root / "g");
        LoadSave_SetBundleFolder((root / "bundle").c_str());
        LoadSave_SetSaveFolder((root / "save/").c_str());
        LoadSave_SetWorkingDirectory((root / "wd/").c_str());
        LoadSave_SetSandboxOff(false);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_SetSandboxOff(false);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
    }

    // "$T" in a case's texts stands for the temporary root.
    std::string Expand(const char* text) const
    {
        std::string s = text;
        for (size_t at; (at = s.find("$T")) != std::string::npos;) s.replace(at, 2, root.path);
        return s;
    }
};

struct MapCase {
    const char* name;       // null: a null name
    bool sandboxOff;
    const char* allowed;    // entry of the allow list, or null
    int rc;
    const char* mapped;
    const char* console;    // expected error-console text
};

}  // namespace

TEST_F(Sandbox, SavePathTable)
{
    const MapCase cases[] = {
        {"data.txt", false, nullptr, 0, "$T/save/data.txt", ""},
        {"sub/./a/../data.txt", false, nullptr, 0, "$T/save/sub/data.txt", ""},
        {"../g/back.txt", false, nullptr, 0, "$T/save/back.txt", ""},
        {"", false, nullptr, -1, "", ""},
        {nullptr, false, nullptr, -1, "", ""},
        {"$T/save/already.txt", false, nullptr, 0, "$T/save/already.txt", ""},
        {"$T/wd/w.txt", false, nullptr, 0, "$T/save/w.txt", ""},
        // "/g" must not count as the prefix of "/gx/...".
        {"$T/gx/evil.txt", false, nullptr, 0, "",
         "Error! not allowing file operation with filename '$T/gx/evil.txt'.\n"},
        {"../gx/evil.txt", false, nullptr, 0, "",
         "Error! not allowing file operation with filename '$T/gx/evil.txt'.\n"},
        {"../../../../../../../../etc/passwd", false, nullptr, 0, "",
         "Error! not allowing file operation with filename '/etc/passwd'.\n"},
        {"$T/gx/evil.txt", true, nullptr, 0, "$T/gx/evil.txt", ""},
        {"$T/out/pick.sav", false, "$T/out/*.sav", 0, "$T/out/pick.sav", ""},
        {"$T/out/pick.txt", false, "$T/out/*.sav", 0, "",
         "Error! not allowing file operation with filename '$T/out/pick.txt'.\n"},
        {"picked.txt", false, "$T/g/picked.txt", 0, "$T/save/picked.txt",
         "Warning! Save location - redirected to: '$T/save/picked.txt'\n"},
    };
    for (const MapCase& c : cases) {
        std::string name = c.name ? Expand(c.name) : "";
        SCOPED_TRACE(c.name ? name : "(null)");
        LoadSave_SetSandboxOff(c.sandboxOff);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        if (c.allowed) LoadSave_AddAllowed(&g_LoadSaveWriteAllowList, Expand(c.allowed).c_str());

        CaptureErrors errors;
        char out[LOADSAVE_PATH_MAX] = "junk";
        EXPECT_EQ(LoadSave_SavePath(out, sizeof out, c.name ? name.c_str() : nullptr), c.rc);
        EXPECT_EQ(std::string(out), Expand(c.mapped));
        EXPECT_EQ(errors.Text(), Expand(c.console));
    }
}

TEST_F(Sandbox, BundlePathTable)
{
    const MapCase cases[] = {
        {"data.txt", false, nullptr, 0, "$T/bundle/data.txt", ""},
        {"sprites/./a/../x.png", false, nullptr, 0, "$T/bundle/sprites/x.png", ""},
        {"", false, nullptr, 0, "$T/bundle/", ""},
        {nullptr, false, nullptr, -1, "", ""},
        {"$T/g/abs.txt", false, nullptr, 0, "$T/bundle/abs.txt", ""},
        {"$T/wd/w.txt", false, nullptr, 0, "$T/bundle/w.txt", ""},
        {"$T/gx/evil.txt", false, nullptr, 0, "", ""},
        {"../gx/evil.txt", false, nullptr, 0, "", ""},
        {"$T/gx/evil.txt", true, nullptr, 0, "$T/gx/evil.txt", ""},
        {"$T/out/r.txt", false, "$T/out/?.txt", 0, "$T/out/r.txt", ""},
        {"$T/out/rr.txt", false, "$T/out/?.txt", 0, "", ""},
    };
    for (const MapCase& c : cases) {
        std::string name = c.name ? Expand(c.name) : "";
        SCOPED_TRACE(c.name ? name : "(null)");
        LoadSave_SetSandboxOff(c.sandboxOff);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        if (c.allowed) LoadSave_AddAllowed(&g_LoadSaveReadAllowList, Expand(c.allowed).c_str());

        CaptureErrors errors;
        char out[LOADSAVE_PATH_MAX] = "junk";
        EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, c.name ? name.c_str() : nullptr), c.rc);
        EXPECT_EQ(std::string(out), Expand(c.mapped));
        EXPECT_EQ(errors.Text(), Expand(c.console));
    }
}

TEST_F(Sandbox, BundleInsideCurrentFolderStaysAsItIs)
{
    LoadSave_SetBundleFolder((root / "g/assets").c_str());
    char out[LOADSAVE_PATH_MAX];
    EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, "assets/a.png"), 0);
    EXPECT_EQ(std::string(out), root / "g/assets/a.png");
}

TEST_F(Sandbox, SaveAreaBelowCurrentFolderIsNotNestedAgain)
{
    // Run from a folder that contains the save area (as when started from ~).
    LoadSave_SetSaveFolder((root / "g/.local/share/game").c_str());
    char out[LOADSAVE_PATH_MAX];
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, (root / "g/.local/share/game/f.txt").c_str()), 0);
    EXPECT_EQ(std::string(out), root / "g/.local/share/game/f.txt");
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, "f.txt"), 0);
    EXPECT_EQ(std::string(out), root / "g/.local/share/game/f.txt");
}

TEST_F(Sandbox, OverlongPathIsRefused)
{
    std::string name(LOADSAVE_PATH_MAX, 'a');
    CaptureErrors errors;
    char out[LOADSAVE_PATH_MAX];
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, name.c_str()), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, name.c_str()), -1);
    EXPECT_NE(errors.Text().find("path too long"), std::string::npos);
}

TEST_F(Sandbox, WriteReadAndDeleteThroughTheSaveArea)
{
    const char bytes[] = "hello\0world";
    EXPECT_TRUE(LoadSave_WriteFile("deep/er/f.bin", bytes, sizeof bytes - 1));
    EXPECT_EQ(ReadAll(root / "save/deep/er/f.bin"), std::string(bytes, sizeof bytes - 1));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/f.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/f.bin"));

    int32_t size = -1;
    uint8_t* block = LoadSave_ReadSaveFile("deep/er/f.bin", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(memcmp(block, bytes, 11), 0);
    EXPECT_EQ(block[11], 0);
    MEM_FREE(block);

    EXPECT_TRUE(Support_DeleteSaveFile("deep/er/f.bin"));
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er/f.bin"));
    EXPECT_FALSE(Support_DeleteSaveFile("deep/er/f.bin"));
}

TEST_F(Sandbox, RefusedWriteLeavesNoFile)
{
    CaptureErrors errors;
    EXPECT_FALSE(LoadSave_WriteFile((root / "gx/evil.txt").c_str(), "x", 1));
    EXPECT_FALSE(std::filesystem::exists(root / "gx/evil.txt"));
    EXPECT_FALSE(LoadSave_WriteFile("", "x", 1));
}

TEST_F(Sandbox, ReadFileCases)
{
    WriteAll(root / "bundle/empty.txt", "");
    int32_t size = -1;
    uint8_t* block = LoadSave_ReadBundleFile("empty.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block[0], 0);
    MEM_FREE(block);

    EXPECT_EQ(LoadSave_ReadBundleFile("missing.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    // A folder is not a file.
    EXPECT_EQ(LoadSave_ReadFile((root / "bundle").c_str(), &size), nullptr);
    EXPECT_FALSE(LoadSave_FileExists((root / "bundle").c_str()));
    EXPECT_EQ(LoadSave_ReadFile(nullptr, &size), nullptr);
}

TEST_F(Sandbox, CreateDirectoryForFileCutsAtTheLastSlash)
{
    LoadSave_CreateDirectoryForFile((root / "save/a/b/c.txt").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/a/b"));
    EXPECT_FALSE(std::filesystem::exists(root / "save/a/b/c.txt"));
    LoadSave_CreateDirectoryForFile("nofolder.txt");  // nothing to do
}

TEST(SandboxAllowList, WildcardMatching)
{
    struct {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"/a/*.txt", "/a/b.txt", true},
        {"/a/*.txt", "/a/b.txt.bak", false},
        {"/a/*", "/a/b/c", true},
        {"/a/?.txt", "/a/\xC3\xA9.txt", true},  // one UTF-8 character
        {"/a/?.txt", "/a/ab.txt", false},
        {"*b*c", "abxbc", true},
        {"*", "", true},
        {"", "", true},
        {"abc", "abd", false},
    };
    for (auto& c : cases) EXPECT_EQ(LoadSave_WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;

    LoadSaveAllowList list;
    LoadSave_AddAllowed(&list, "/x/exact[1].txt");
    LoadSave_AddAllowed(&list, "/y/*.sav");
    EXPECT_TRUE(LoadSave_MatchAllowedList(&list, "/x/exact[1].txt"));
    EXPECT_TRUE(LoadSave_MatchAllowedList(&list, "/y/one.sav"));
    EXPECT_FALSE(LoadSave_MatchAllowedList(&list, "/x/exact1.txt"));
    EXPECT_FALSE(LoadSave_MatchAllowedList(nullptr, "/y/one.sav"));
}

namespace {

// Names that would leave the save area: "$T" stands for the temporary root,
// "$P" for a name unique to this process (probes that reach "/" must not
// meet another run's files).
const char* const kLeavingNames[] = {
    "../$P",                          // from "/" the ".." has nothing to take back
    "../../../../../../../../../$P",  // above the root from any folder
    "/$P",                            // absolute, at the root
    "$T/out/abs.txt",                 // absolute, elsewhere
    "outdir/through-link.txt",        // a folder link in the save area that leads out
    "dangling",                       // a link to a file that does not exist yet
    "outexisting",                    // a link to an existing file outside
};

struct LeavingSandbox : Sandbox {
    std::string probe = "ostrel_sandbox_probe_" + std::to_string(getpid());

    void SetUp() override
    {
        Sandbox::SetUp();
        std::filesystem::create_directories(root / "save/sub");
        WriteAll(root / "out/existing.txt", "keep");
        std::filesystem::create_directory_symlink(root / "out", root / "save/outdir");
        std::filesystem::create_symlink(root / "out/created.txt", root / "save/dangling");
        std::filesystem::create_symlink(root / "out/existing.txt", root / "save/outexisting");
        std::filesystem::create_directory_symlink(root / "save/sub", root / "save/inlink");
        std::filesystem::create_directory_symlink(root / "out", root / "bundle/outdir");
    }
    void TearDown() override
    {
        std::error_code ec;
        for (const std::string& at : {"/" + probe, root.path + "/" + probe}) std::filesystem::remove(at, ec);
        Sandbox::TearDown();
    }
    std::string Name(const char* text) const
    {
        std::string s = Expand(text);
        for (size_t at; (at = s.find("$P")) != std::string::npos;) s.replace(at, 2, probe);
        return s;
    }
    // Every file below "out" and the probes' places, as they are now.
    void ExpectNothingWrittenOutside() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / "out")) out.push_back(e.path());
        EXPECT_EQ(out, std::vector<std::string>{root / "out/existing.txt"});
        EXPECT_EQ(ReadAll(root / "out/existing.txt"), "keep");
        EXPECT_FALSE(std::filesystem::exists("/" + probe));
        EXPECT_FALSE(std::filesystem::exists(root / probe));
    }
};

}  // namespace

TEST_F(LeavingSandbox, NamesThatLeaveTheSaveAreaAreRefusedFromTheRootAndFromAScratchFolder)
{
    for (const std::string& folder : {std::string("/"), root / "g"}) {
        ChangeDir in(folder);
        for (const char* text : kLeavingNames) {
            const std::string name = Name(text);
            SCOPED_TRACE(folder + " : " + name);
            CaptureErrors errors;
            char out[LOADSAVE_PATH_MAX] = "junk";
            EXPECT_EQ(LoadSave_SavePath(out, sizeof out, name.c_str()), 0);
            EXPECT_STREQ(out, "");
            EXPECT_FALSE(LoadSave_WriteFile(name.c_str(), "x", 1));
            EXPECT_EQ(LoadSave_ReadSaveFile(name.c_str(), nullptr), nullptr);
            EXPECT_FALSE(LoadSave_SaveFileExists(name.c_str()));
            EXPECT_FALSE(Support_DeleteSaveFile(name.c_str()));
            EXPECT_NE(errors.Text().find("Error! not allowing file operation with filename '"), std::string::npos)
                << errors.Text();
        }
        ExpectNothingWrittenOutside();

        // Relative names below the save area, also through a link that stays
        // inside it, are written where they belong.
        EXPECT_TRUE(LoadSave_WriteFile("sub/kept.txt", "a", 1));
        EXPECT_TRUE(LoadSave_WriteFile("inlink/linked.txt", "b", 1));
        EXPECT_EQ(ReadAll(root / "save/sub/kept.txt"), "a");
        EXPECT_EQ(ReadAll(root / "save/sub/linked.txt"), "b");
    }
}

TEST_F(LeavingSandbox, LinksOutOfTheGameFolderAreNotRead)
{
    WriteAll(root / "bundle/inside.txt", "in");
    for (const std::string& folder : {std::string("/"), root / "g"}) {
        ChangeDir in(folder);
        CaptureErrors errors;
        int32_t size = -1;
        EXPECT_EQ(LoadSave_ReadBundleFile("outdir/existing.txt", &size), nullptr);
        EXPECT_FALSE(LoadSave_BundleFileExists("outdir/existing.txt"));
        EXPECT_NE(errors.Text().find("with its links followed it leaves the game's folder"), std::string::npos) << errors.Text();
        // Absolute names and names above the root stay outside the game's folder too.
        EXPECT_EQ(LoadSave_ReadBundleFile((root / "out/existing.txt").c_str(), &size), nullptr);
        EXPECT_EQ(LoadSave_ReadBundleFile("../../../../../../../../etc/hostname", &size), nullptr);
        uint8_t* block = LoadSave_ReadBundleFile("inside.txt", &size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, 2);
        MEM_FREE(block);
    }
}

TEST_F(Sandbox, WithoutASaveFolderNothingIsWritten)
{
    LoadSave_SetSaveFolder(nullptr);
    CaptureErrors errors;
    EXPECT_FALSE(LoadSave_WriteFile("data.txt", "x", 1));
    EXPECT_FALSE(std::filesystem::exists(root / "g/data.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("data.txt"));
    // Every look into the save area would repeat a line: the runner says at
    // start-up why there is no save folder.
    EXPECT_EQ(errors.Text(), "");
    EXPECT_FALSE(LoadSave_InSaveArea((root / "g/data.txt").c_str()));
}

TEST_F(Sandbox, SaveFolderIsMadeOnFirstWriteAndMayBeReachedThroughALink)
{
    LoadSave_SetSaveFolder((root / "fresh/game").c_str());
    EXPECT_FALSE(std::filesystem::exists(root / "fresh"));
    EXPECT_TRUE(LoadSave_WriteFile("first.txt", "1", 1));
    EXPECT_EQ(ReadAll(root / "fresh/game/first.txt"), "1");

    // A per-user data folder that is itself a link (to another disk, say).
    std::filesystem::create_directory_symlink(root / "save", root / "savelink");
    LoadSave_SetSaveFolder((root / "savelink").c_str());
    EXPECT_TRUE(LoadSave_WriteFile("viaLink.txt", "2", 1));
    EXPECT_EQ(ReadAll(root / "save/viaLink.txt"), "2");
}

TEST_F(LeavingSandbox, InSaveAreaFollowsLinks)
{
    const struct {
        const char* name;
        bool inside;
    } cases[] = {
        {"$T/save/a.txt", true},
        {"$T/save/sub/new/b.txt", true},
        {"$T/save/inlink/c.txt", true},
        {"$T/save", true},
        {"$T/save/outdir/d.txt", false},
        {"$T/save/dangling", false},
        {"$T/save/../out/e.txt", false},
        {"$T/savex/f.txt", false},
        {"*", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadSave_InSaveArea(Expand(c.name).c_str()), c.inside) << c.name;
    EXPECT_FALSE(LoadSave_InSaveArea(nullptr));
}
