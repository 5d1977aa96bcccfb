/*
 * Checks how file names given by a game are mapped into its save area or bundle, and what the file
 * operations built on that mapping do with names that lead elsewhere. The fixture builds a small
 * folder tree, makes one folder current and points the global folder settings at its neighbours.
 * Tables then run names through the mapping, with and without allow-list entries. Later tests add
 * symbolic links that lead out and look at the disk itself, because a refusal must also leave the
 * files outside untouched. The allow list is tested on its own as well, including from two
 * threads.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

using namespace svc_test;

namespace {

// Layout: T/g is the current folder, T/bundle the game's bundle, T/save the
// save area, T/wd the working directory, T/gx a sibling sharing "g" as prefix.
struct Sandbox : testing::Test {
    TempDir root;
    // Held by pointer so that TearDown can leave the folder at a chosen moment. It is declared
    // after the root, so even without that it would be destroyed first.
    std::unique_ptr<ChangeDir> cwd;

    // The folders must exist before the current folder can move into "g". The settings and both
    // allow lists are global, so they are set here from scratch and cleared again in TearDown, or
    // one test's entries would open paths for the next. The bundle folder is given without a slash
    // at its end and the other two with one; both spellings have to work.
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
        // Searches from the start after each replacement, so it handles several markers in one
        // text. It ends because the inserted path does not itself contain "$T".
        for (size_t at; (at = s.find("$T")) != std::string::npos;) s.replace(at, 2, root.path);
        return s;
    }
};

// One row of the mapping tables. The return code and the mapped text say different things: a
// refused name gives 0 with an empty text, while -1 means that the name could not be mapped at
// all, as with null. A caller therefore has to look at the text too, not just at the code.
struct MapCase {
    const char* name;       // null: a null name
    bool sandboxOff;
    const char* allowed;    // entry of the allow list, or null
    int rc;
    const char* mapped;
    const char* console;    // expected error-console text
    bool prefix = false;    // the allowed entry is a folder prefix (else a whole name)
};

}  // namespace

TEST_F(Sandbox, SavePathTable)
{
    // A relative name is joined to the current folder and its "." and ".." parts are folded; then
    // the current or working folder at its front is exchanged for the save folder. So
    // "../g/back.txt" becomes $T/g/back.txt and ends as $T/save/back.txt. A name already in the
    // save area stays as it is. Other places need an allow-list entry or the sandbox switched off.
    // An entry inside the current folder does not prevent the redirection, it only adds a warning.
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
        {"$T/out/pick.sav", false, "$T/out", 0, "$T/out/pick.sav", "", true},
        {"$T/out/deep/pick.sav", false, "$T/out/", 0, "$T/out/deep/pick.sav", "", true},
        // A prefix entry stops at a separator and keeps the case of its letters.
        {"$T/outer/pick.sav", false, "$T/out", 0, "",
         "Error! not allowing file operation with filename '$T/outer/pick.sav'.\n", true},
        {"$T/OUT/pick.sav", false, "$T/out", 0, "",
         "Error! not allowing file operation with filename '$T/OUT/pick.sav'.\n", true},
        // A whole name matches whatever the case of its letters, and nothing below it.
        {"$T/out/PICK.sav", false, "$T/out/pick.SAV", 0, "$T/out/PICK.sav", ""},
        {"$T/out/pick.sav/x", false, "$T/out/pick.sav", 0, "",
         "Error! not allowing file operation with filename '$T/out/pick.sav/x'.\n"},
        {"picked.txt", false, "$T/g/picked.txt", 0, "$T/save/picked.txt",
         "Warning! Save location - redirected to: '$T/save/picked.txt'\n"},
    };
    for (const MapCase& c : cases) {
        std::string name = c.name ? Expand(c.name) : "";
        SCOPED_TRACE(c.name ? name : "(null)");
        LoadSave_SetSandboxOff(c.sandboxOff);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        // The list was emptied just before, so a row is judged by its own entry and not by one
        // from an earlier row.
        if (c.allowed) LoadSave_AddAllowed(&g_LoadSaveWriteAllowList, Expand(c.allowed).c_str(), c.prefix);

        CaptureErrors errors;
        // The buffer starts with other text, so an empty result proves that the call cleared it
        // and did not merely leave it alone.
        char out[LOADSAVE_PATH_MAX] = "junk";
        EXPECT_EQ(LoadSave_SavePath(out, sizeof out, c.name ? name.c_str() : nullptr), c.rc);
        EXPECT_EQ(std::string(out), Expand(c.mapped));
        EXPECT_EQ(errors.Text(), Expand(c.console));
    }
}

TEST_F(Sandbox, BundlePathTable)
{
    // Differs from the save table in three ways: an empty name is valid and gives the bundle
    // folder itself, a refused name writes nothing to the error output, and the read list is
    // consulted in place of the write list. The whole-name entry R.TXT matches r.txt because case
    // is ignored there, while the prefix "sub" does not cover "subway".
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
        {"$T/out/r.txt", false, "$T/out/R.TXT", 0, "$T/out/r.txt", ""},
        {"$T/out/rr.txt", false, "$T/out/r.txt", 0, "", ""},
        {"$T/out/sub/r.txt", false, "$T/out/sub", 0, "$T/out/sub/r.txt", "", true},
        {"$T/out/subway/r.txt", false, "$T/out/sub", 0, "", "", true},
    };
    for (const MapCase& c : cases) {
        std::string name = c.name ? Expand(c.name) : "";
        SCOPED_TRACE(c.name ? name : "(null)");
        LoadSave_SetSandboxOff(c.sandboxOff);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        if (c.allowed) LoadSave_AddAllowed(&g_LoadSaveReadAllowList, Expand(c.allowed).c_str(), c.prefix);

        CaptureErrors errors;
        char out[LOADSAVE_PATH_MAX] = "junk";
        EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, c.name ? name.c_str() : nullptr), c.rc);
        EXPECT_EQ(std::string(out), Expand(c.mapped));
        EXPECT_EQ(errors.Text(), Expand(c.console));
    }
}

TEST_F(Sandbox, BundleInsideCurrentFolderStaysAsItIs)
{
    // The name resolves to $T/g/assets/a.png, which already lies in the bundle. Exchanging the
    // front $T/g for the bundle folder would give $T/g/assets/assets/a.png, so the test for the
    // bundle has to win over the one for the current folder.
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
    // Here too the area must be recognised before the current folder: otherwise $T/g would be
    // exchanged and the path below it would appear twice. The plain name that follows still has to
    // be moved into the area.
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, (root / "g/.local/share/game/f.txt").c_str()), 0);
    EXPECT_EQ(std::string(out), root / "g/.local/share/game/f.txt");
    EXPECT_EQ(LoadSave_SavePath(out, sizeof out, "f.txt"), 0);
    EXPECT_EQ(std::string(out), root / "g/.local/share/game/f.txt");
}

TEST_F(Sandbox, OverlongPathIsRefused)
{
    // The name alone has as many letters as the buffer has bytes, leaving no room for the folder
    // or the closing zero. It is refused, not cut, because a shortened path would name a different
    // file.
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
    // The zero in the middle shows that the length decides and not the end of a C string. sizeof
    // also counts the literal's closing zero, so 12 - 1 = 11 bytes are written.
    const char bytes[] = "hello\0world";
    // The folders "deep" and "er" do not exist yet, so the write has to make them.
    EXPECT_TRUE(LoadSave_WriteFile("deep/er/f.bin", bytes, sizeof bytes - 1));
    EXPECT_EQ(ReadAll(root / "save/deep/er/f.bin"), std::string(bytes, sizeof bytes - 1));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/f.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/f.bin"));

    int32_t size = -1;
    uint8_t* block = LoadSave_ReadSaveFile("deep/er/f.bin", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(memcmp(block, bytes, 11), 0);
    // The reader puts a zero byte after the data and leaves it out of the size, so text files can
    // be used as C strings. The block belongs to the caller, who frees it with MEM_FREE.
    EXPECT_EQ(block[11], 0);
    MEM_FREE(block);

    EXPECT_TRUE(Support_DeleteSaveFile("deep/er/f.bin"));
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er/f.bin"));
    EXPECT_FALSE(Support_DeleteSaveFile("deep/er/f.bin"));
}

TEST_F(Sandbox, RefusedWriteLeavesNoFile)
{
    CaptureErrors errors;
    // The mapping answers 0 with an empty path for this name, so the writer must treat the empty
    // path as a refusal and not rely on the code. The empty name further down fails with -1
    // instead.
    EXPECT_FALSE(LoadSave_WriteFile((root / "gx/evil.txt").c_str(), "x", 1));
    EXPECT_FALSE(std::filesystem::exists(root / "gx/evil.txt"));
    EXPECT_FALSE(LoadSave_WriteFile("", "x", 1));
}

TEST_F(Sandbox, ReadFileCases)
{
    WriteAll(root / "bundle/empty.txt", "");
    int32_t size = -1;
    // An empty file is a success: the block is not null and holds just the closing zero. Since a
    // missing file also sets the size to 0, callers must test the pointer to tell the two apart.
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
    // What follows the last slash is taken as the file's name and is not created; the missing
    // folders before it are, here both "a" and "b".
    LoadSave_CreateDirectoryForFile((root / "save/a/b/c.txt").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/a/b"));
    EXPECT_FALSE(std::filesystem::exists(root / "save/a/b/c.txt"));
    LoadSave_CreateDirectoryForFile("nofolder.txt");  // nothing to do
}

TEST(SandboxAllowList, PrefixAndWholeNameEntries)
{
    // A prefix entry compares letters exactly, covers the folder itself and what lies below it,
    // and ends at a separator, with or without a slash of its own. A whole-name entry ignores case
    // and must match to the last letter. '*' has no special meaning in either kind.
    struct {
        const char* entry;
        bool prefix;
        const char* name;
        bool match;
    } cases[] = {
        {"/a/b", true, "/a/b", true},
        {"/a/b", true, "/a/b/c.txt", true},
        {"/a/b/", true, "/a/b/c.txt", true},
        {"/a/b", true, "/a/bc.txt", false},
        {"/a/b", true, "/A/b/c.txt", false},
        {"/a/b", true, "/a", false},
        {"/a/*", true, "/a/x", false},  // no wildcards: "*" is a letter
        {"/a/\xC3\xA9t\xC3\xA9.txt", false, "/A/\xC3\x89T\xC3\x89.TXT", true},  // case folded per code point
        {"/a/x.txt", false, "/a/x.txt2", false},
        {"/a/x.txt", false, "/a/x.tx", false},
        {"/a/x.txt", false, "/a/x.txt/y", false},
        {"*", false, "/a/x.txt", false},
    };
    for (auto& c : cases) {
        LoadSaveAllowList list;
        LoadSave_AddAllowed(&list, c.entry, c.prefix);
        EXPECT_EQ(LoadSave_MatchAllowedList(&list, c.name), c.match) << c.entry << " ~ " << c.name;
        // This query looks at prefix entries alone, so a whole-name entry that matched above must
        // give false here.
        EXPECT_EQ(LoadSave_IsCoveredByPrefix(&list, c.name), c.prefix && c.match) << c.entry << " ~ " << c.name;
    }
    EXPECT_FALSE(LoadSave_MatchAllowedList(nullptr, "/a/b"));
}

TEST(SandboxAllowList, EntriesAddedFromOtherThreadsWhileMatching)
{
    LoadSaveAllowList list;
    // Added before the thread starts, so each lookup below must find it while the list grows. A
    // lookup without a lock could read the entries while they are being moved to a larger block.
    LoadSave_AddAllowed(&list, "/kept", true);
    std::thread adder([&] {
        for (int i = 0; i < 2000; ++i) LoadSave_AddAllowed(&list, ("/t/" + std::to_string(i)).c_str(), i % 2 == 0);
    });
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(LoadSave_MatchAllowedList(&list, "/kept/x"));
    // The count is taken after the join, when the additions are done: 2000 from the thread and the
    // one made before it.
    adder.join();
    EXPECT_EQ(LoadSave_AllowedEntries(&list).size(), 2001u);
    // 1999 is odd, so it was added as a whole name, and that is why the capital T still matches.
    // It is also the last entry added.
    EXPECT_TRUE(LoadSave_MatchAllowedList(&list, "/T/1999"));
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

// Adds symbolic links to the folder tree: some lead out of the save area or the bundle, one stays
// inside. The process id in the probe's name keeps parallel runs apart, since some names would
// land directly in "/".
struct LeavingSandbox : Sandbox {
    std::string probe = "ostrel_sandbox_probe_" + std::to_string(getpid());

    void SetUp() override
    {
        // The base must run first, because it makes the folders in which the links are placed.
        Sandbox::SetUp();
        std::filesystem::create_directories(root / "save/sub");
        WriteAll(root / "out/existing.txt", "keep");
        std::filesystem::create_directory_symlink(root / "out", root / "save/outdir");
        // The target is missing but its folder exists, so a create that followed this link would
        // make a new file outside.
        std::filesystem::create_symlink(root / "out/created.txt", root / "save/dangling");
        std::filesystem::create_symlink(root / "out/existing.txt", root / "save/outexisting");
        // The target is relative and is resolved from the folder that holds the link, so it leads
        // to $T/save/sub and never leaves the area.
        std::filesystem::create_directory_symlink("sub", root / "save/inlink");
        std::filesystem::create_directory_symlink(root / "out", root / "bundle/outdir");
    }
    void TearDown() override
    {
        // The probes are normally absent or may not be removable; with the error code, remove
        // reports that and does not throw. This comes before the base's TearDown, while the root
        // is still in use.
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
        // Lists what is below "out" in full, so a file under an unexpected name is noticed too.
        // Reading existing.txt back catches a write that emptied or replaced it without changing
        // the list.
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
    // With "/" as the current folder, any absolute path starts with the current folder, so a bare
    // prefix test would take the names for local ones. "g" is the ordinary case, where "../" leads
    // to the temporary root.
    for (const std::string& folder : {std::string("/"), root / "g"}) {
        ChangeDir in(folder);
        for (const char* text : kLeavingNames) {
            const std::string name = Name(text);
            SCOPED_TRACE(folder + " : " + name);
            CaptureErrors errors;
            char out[LOADSAVE_PATH_MAX] = "junk";
            // Refused names give 0 and an empty text. The calls that follow go through the mapping
            // again themselves, so each is tried on its own, and the null size shows that the size
            // is optional.
            EXPECT_EQ(LoadSave_SavePath(out, sizeof out, name.c_str()), 0);
            EXPECT_STREQ(out, "");
            EXPECT_FALSE(LoadSave_WriteFile(name.c_str(), "x", 1));
            EXPECT_EQ(LoadSave_ReadSaveFile(name.c_str(), nullptr), nullptr);
            EXPECT_FALSE(LoadSave_SaveFileExists(name.c_str()));
            EXPECT_FALSE(Support_DeleteSaveFile(name.c_str()));
            EXPECT_NE(errors.Text().find("Error! not allowing file operation with filename '"), std::string::npos)
                << errors.Text();
        }
        // Checked before the permitted writes below, so that whatever turns up can only come from
        // the refused names.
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
        // A file that really lies in the bundle is still found from both folders, which shows that
        // the refusals above are not just reads failing in general.
        uint8_t* block = LoadSave_ReadBundleFile("inside.txt", &size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, 2);
        MEM_FREE(block);
    }
}

TEST_F(Sandbox, WithoutASaveFolderNothingIsWritten)
{
    // Without a save folder a relative name must not fall back to the current folder, where it
    // would become $T/g/data.txt. No path counts as inside the area either.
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
    // Setting the folder creates nothing; the first write makes both missing levels, "fresh" and
    // "game".
    EXPECT_FALSE(std::filesystem::exists(root / "fresh"));
    EXPECT_TRUE(LoadSave_WriteFile("first.txt", "1", 1));
    EXPECT_EQ(ReadAll(root / "fresh/game/first.txt"), "1");

    // A per-user data folder that is itself a link (to another disk, say).
    std::filesystem::create_directory_symlink(root / "save", root / "savelink");
    // The area's own path may pass through a link, for links are judged from the area downwards.
    // The file therefore ends up in the folder that the link names.
    LoadSave_SetSaveFolder((root / "savelink").c_str());
    EXPECT_TRUE(LoadSave_WriteFile("viaLink.txt", "2", 1));
    EXPECT_EQ(ReadAll(root / "save/viaLink.txt"), "2");
}

TEST_F(LeavingSandbox, InSaveAreaFollowsLinks)
{
    // Names are judged by where they lead, not by how they are spelled. "new" does not exist yet,
    // so the missing rest of a path has to be accepted too. The area itself counts as inside,
    // "savex" shares just its letters, and the dangling link is judged by its missing target.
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

// The opens themselves resolve beneath the area, whatever the mapping let
// through: a link made after a name was mapped, or an absolute link, leads nowhere.
TEST_F(LeavingSandbox, ContainedOperationsRefuseLinksOutOfTheArea)
{
    // This link stays in the area but its target is an absolute path. Resolving beneath a folder
    // rejects any absolute link, so it must fail although nothing would leave.
    std::filesystem::create_directory_symlink(root / "save/sub", root / "save/abslink");
    std::filesystem::create_directory_symlink(std::filesystem::temp_directory_path(), root / "save/tmplink");
    WriteAll(root / "save/sub/mine.txt", "mine");
    CaptureErrors errors;
    const std::string save = root / "save";
    for (const char* rest : {"/outdir/existing.txt", "/outexisting", "/abslink/mine.txt"}) {
        SCOPED_TRACE(rest);
        EXPECT_LT(LoadSave_OpenContained((save + rest).c_str(), O_RDONLY), 0);
        // EXDEV is also what Linux's openat2 reports when a path would leave the folder it has to
        // stay beneath, so callers can tell this from a missing file. It is read before another
        // call can change errno.
        EXPECT_EQ(errno, EXDEV);
    }
    // Opening with O_CREAT is the harder case: through the dangling link or a link to a folder it
    // would make a new file outside, not just fail to find one.
    for (const char* rest : {"/dangling", "/outdir/created.txt", "/tmplink/" "ostrel-contained-probe", "/abslink/n"}) {
        SCOPED_TRACE(rest);
        EXPECT_LT(LoadSave_OpenContained((save + rest).c_str(), O_WRONLY | O_CREAT | O_TRUNC), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "ostrel-contained-probe"));
    EXPECT_FALSE(LoadSave_UnlinkContained((save + "/outdir/existing.txt").c_str()));
    // A rename has two paths that can leave the area, so the target is tried outside first and
    // then the source. Checking one end would still let a file be moved out or in.
    EXPECT_FALSE(LoadSave_RenameContained((save + "/sub/mine.txt").c_str(), (save + "/outdir/moved.txt").c_str()));
    EXPECT_FALSE(LoadSave_RenameContained((save + "/outdir/existing.txt").c_str(), (save + "/sub/got.txt").c_str()));
    EXPECT_FALSE(LoadSave_MakeFolderContained((save + "/outdir/made").c_str()));
    EXPECT_FALSE(LoadSave_DestroyFolderContained((save + "/outdir").c_str()));
    EXPECT_FALSE(LoadSave_DestroyFolderContained((save + "/tmplink").c_str()));
    EXPECT_FALSE(LoadSave_DestroyFolderContained(save.c_str()));  // never the area itself
    ExpectNothingWrittenOutside();
    EXPECT_TRUE(std::filesystem::exists(root / "out/existing.txt"));
    EXPECT_NE(errors.Text().find("a link leads out of its folder"), std::string::npos) << errors.Text();

    // Inside the area everything works, also through a relative link that stays there.
    const int fd = LoadSave_OpenContained((save + "/inlink/mine.txt").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    // The call makes both missing levels. The path passes through the relative link, so they
    // appear in $T/save/sub.
    EXPECT_TRUE(LoadSave_MakeFolderContained((save + "/inlink/a/b").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/sub/a/b"));
    EXPECT_TRUE(LoadSave_RenameContained((save + "/sub/mine.txt").c_str(), (save + "/sub/a/b/moved.txt").c_str()));
    // "a" still holds "b" with the moved file in it, so the removal has to work through the whole
    // tree.
    EXPECT_TRUE(LoadSave_DestroyFolderContained((save + "/sub/a").c_str()));
    EXPECT_FALSE(std::filesystem::exists(root / "save/sub/a"));
    // Removing a link removes the link, not what it names.
    EXPECT_TRUE(LoadSave_UnlinkContained((save + "/outexisting").c_str()));
    EXPECT_EQ(ReadAll(root / "out/existing.txt"), "keep");
}
