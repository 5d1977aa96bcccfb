/*
 * Exercises the path helpers, folder operations and desktop services of the platform layer against
 * real files, links and environment variables. Text that the caller must free goes through one
 * helper, which copies and releases it before the comparison. Variables are overridden by scoped
 * objects, so the enclosing block decides which value a call sees. The window caption and the URL
 * launcher outlive a call, so the tests that set them pass null again at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "Services_TestUtil.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsFiles.h"
#include "sys/os/OsServices.h"
#include "sys/window/SysWindow_X11.h"

using namespace svc_test;
namespace fs = std::filesystem;

namespace {

// Copies before freeing, so the text outlives its block. Null becomes "(null)", because building a
// std::string from a null pointer is undefined, and this keeps null apart from an empty text. Pass
// only blocks that MEM_FREE may release.
std::string Take(char* text)
{
    std::string s = text ? text : "(null)";
    if (text) MEM_FREE(text);
    return s;
}

}  // namespace

TEST(OsPaths, NameTexts)
{
    // Both kinds of slash separate, and the last one of either kind cuts: here the '/' at index 3.
    // The flag says whether that separator stays.
    EXPECT_EQ(Take(Support_ExtractPath("a\\b/c.txt", true)), "a\\b/");
    EXPECT_EQ(Take(Support_ExtractPath("a\\b/c.txt", false)), "a\\b");
    EXPECT_EQ(Take(Support_ExtractPath("c.txt", true)), "");
    EXPECT_EQ(Take(Support_ExtractPath("/c.txt", false)), "");
    EXPECT_EQ(Take(Support_ExtractPath("/c.txt", true)), "/");
    EXPECT_EQ(Take(Support_ExtractPath("/d\xC3\xA9j\xC3\xA0/x", true)), "/d\xC3\xA9j\xC3\xA0/");

    EXPECT_EQ(Take(Support_ExtractExt("archive.tar.gz")), ".gz");
    EXPECT_EQ(Take(Support_ExtractExt("README")), "");
    EXPECT_EQ(Take(Support_FileName("C:\\x\\y.png")), "y.png");
    EXPECT_EQ(Take(Support_FileName("/x/y.png")), "y.png");
    EXPECT_EQ(Take(Support_FileName("plain")), "plain");
    EXPECT_EQ(Take(Support_FileDrive("C:\\x")), "C:");
    EXPECT_EQ(Take(Support_FileDrive("/home/x")), "");
}

TEST(OsPaths, FoldersAndFiles)
{
    TempDir root;
    std::string tree = root / "one/two/three/";
    EXPECT_TRUE(Support_CreateDirectoryTree(tree.c_str()));
    EXPECT_TRUE(fs::is_directory(root / "one/two/three"));
    EXPECT_TRUE(Support_CreateDirectoryTree(tree.c_str()));  // already there
    EXPECT_FALSE(Support_CreateDirectoryTree(""));
    EXPECT_FALSE(Support_CreateDirectoryTree(nullptr));
    EXPECT_FALSE(Support_CreateDirectoryTree("no_separator_here_xyz"));
    WriteAll(root / "file", "x");
    EXPECT_FALSE(Support_CreateDirectoryTree((root / "file/sub").c_str()));

    EXPECT_TRUE(Support_DirectoryExists((root / "one").c_str()));
    EXPECT_FALSE(Support_FileExists((root / "one").c_str()));
    EXPECT_TRUE(Support_FileExists((root / "file").c_str()));
    EXPECT_FALSE(Support_FileExists("/dev/null"));  // a device
    EXPECT_FALSE(Support_DirectoryExists((root / "file").c_str()));

    EXPECT_TRUE(Support_CreateDirectory((root / "single").c_str()));
    EXPECT_FALSE(Support_CreateDirectory((root / "single").c_str()));

    // Zero means success here, as with C's rename, while the calls above return true. The second
    // try fails because the first one took the source name away.
    EXPECT_EQ(Support_RenameFile((root / "file").c_str(), (root / "renamed").c_str()), 0);
    EXPECT_TRUE(fs::exists(root / "renamed"));
    EXPECT_NE(Support_RenameFile((root / "file").c_str(), (root / "x").c_str()), 0);
}

TEST(OsPaths, DestroyDirectoryNeverFollowsLinks)
{
    TempDir root;
    WriteAll(root / "outside/keep.txt", "precious");
    WriteAll(root / "victim/a/b/deep.txt", "x");
    WriteAll(root / "victim/ro.txt", "x");
    // Removing a file needs write permission on its folder, not on the file, so this mode must not
    // stop the removal.
    chmod((root / "victim/ro.txt").c_str(), 0444);
    // Links to a folder, a file and a missing target, each to be removed as a link. Following the
    // first would delete keep.txt; an existence test that follows the last would miss it and leave
    // the folder non-empty.
    fs::create_directory_symlink(root / "outside", root / "victim/a/link_to_dir");
    fs::create_symlink(root / "outside/keep.txt", root / "victim/link_to_file");
    fs::create_symlink(root / "nowhere", root / "victim/dangling");

    EXPECT_TRUE(Support_DestroyDirectory((root / "victim/").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "victim")));
    EXPECT_EQ(ReadAll(root / "outside/keep.txt"), "precious");

    // A target that is itself a link is refused, and what it points at stays.
    fs::create_directory_symlink(root / "outside", root / "alias");
    EXPECT_FALSE(Support_DestroyDirectory((root / "alias").c_str()));
    EXPECT_EQ(ReadAll(root / "outside/keep.txt"), "precious");
    EXPECT_FALSE(Support_DestroyDirectory((root / "missing").c_str()));
    EXPECT_FALSE(Support_DestroyDirectory(""));
}

TEST(OsPaths, TemporaryAndCurrentFolders)
{
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/ostrel");
        EXPECT_STREQ(Support_GetTempDirectory(), "/var/tmp/ostrel");
        EXPECT_EQ(Take(Support_GetTempDirectoryCopy()), "/var/tmp/ostrel");
    }
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_STREQ(Support_GetTempDirectory(), "/tmp");
    }
    EXPECT_EQ(Take(Support_GetCurrentDirectory()), fs::current_path().string());
}

TEST(OsServices, FallbacksWithoutADisplay)
{
    // The test runner sets SDL_VIDEODRIVER=offscreen; make sure of it here too.
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    EXPECT_FALSE(OS_HasDisplay());
    EXPECT_EQ(Display_GetDPIX(), 96.0f);
    EXPECT_EQ(Display_GetDPIY(), 96.0f);

    CaptureErrors errors;
    Common_SetWindowCaption("Ostrel");
    // Without a display the message goes to the error output as caption, colon, text and line
    // break, and the call returns 1.
    EXPECT_EQ(Common_ShowMessage("Something happened"), 1);
    EXPECT_EQ(errors.Text(), "Ostrel: Something happened\n");
    Common_SetWindowCaption(nullptr);

    Browser_SetSize(640, 480);
    EXPECT_EQ(Browser_GetWidth(), 640.0);
    EXPECT_EQ(Browser_GetHeight(), 480.0);
}

TEST(OsServices, LocaleFromTheEnvironment)
{
    // LC_ALL and LC_MESSAGES outrank LANG by POSIX rules, so a value inherited from the user's
    // shell would hide the cases below.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // The language ends at '_' and the region at '.' or '@': "sr_RS@latin" gives sr and RS.
    // Without '_' the region is empty; "C.UTF-8", "POSIX" and an unset LANG give en and US.
    struct {
        const char* lang;
        const char* language;
        const char* region;
    } cases[] = {
        {"de_AT.UTF-8", "de", "AT"},
        {"pt_BR", "pt", "BR"},
        {"fr", "fr", ""},
        {"sr_RS@latin", "sr", "RS"},
        {"C.UTF-8", "en", "US"},
        {"POSIX", "en", "US"},
        {nullptr, "en", "US"},
    };
    for (auto& c : cases) {
        ScopedEnv lang("LANG", c.lang);
        EXPECT_STREQ(OS_GetLanguage(), c.language) << (c.lang ? c.lang : "(unset)");
        EXPECT_STREQ(OS_GetRegion(), c.region) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(OsServices, SystemQueries)
{
    EXPECT_GT(OS_GetVersion(), 65536.0);  // a kernel of version 1 or later
    std::string id = Take(OS_GetDeviceId());
    std::string file = ReadAll("/etc/machine-id");
    while (!file.empty() && file.back() == '\n') file.pop_back();
    EXPECT_EQ(id, file.empty() ? "NOT SUPPORTED" : file);

    {
        ScopedEnv v("OSTREL_TEST_VAR", "value \xC3\xA9");
        EXPECT_EQ(Take(OS_GetEnvironmentVariable("OSTREL_TEST_VAR")), "value \xC3\xA9");
    }
    EXPECT_EQ(OS_GetEnvironmentVariable("OSTREL_TEST_VAR"), nullptr);
    EXPECT_EQ(OS_GetEnvironmentVariable(nullptr), nullptr);
    (void)OS_IsNetworkConnected();  // answers without failing either way

    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/x/");
        EXPECT_EQ(Take(OS_GetLocalAppDataFolder()), "/data/x");
    }
    {
        // The XDG base directory rules accept absolute paths only, so this value is passed over
        // and the folder is built from HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored"), home("HOME", "/home/someone");
        EXPECT_EQ(Take(OS_GetLocalAppDataFolder()), "/home/someone/.local/share");
    }
    EXPECT_EQ(Runner_ChooseGameFile(), nullptr);
}

TEST(OsServices, UrlSlashes)
{
    // Backslashes turn into slashes and runs shrink to one, but the pair after a scheme's colon
    // stays. A leading "//" without a scheme therefore loses a slash.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http:\\\\example.org\\\\a\\b", "http://example.org/a/b"},
        {"https://example.org//x///y", "https://example.org/x/y"},
        {"//host/share", "/host/share"},
        {"file:///tmp/x", "file://tmp/x"},
        {"plain", "plain"},
    };
    for (auto& c : cases) EXPECT_EQ(Take(OpenURL_NormaliseAddress(c.in)), c.out) << c.in;
}

TEST(OsServices, OpenUrlPassesTheAddressAsOneArgument)
{
    TempDir root;
    std::string record = root / "args";
    std::string script = root / "opener.sh";
    // Records the argument count and then the arguments, each followed by '|'. Writing under
    // another name and renaming keeps the wait below from seeing a half-written record.
    WriteAll(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " + record + ".tmp\nmv " + record + ".tmp " + record + "\n");
    chmod(script.c_str(), 0755);
    OpenURL_SetLauncher(script.c_str());

    // A shell would split this at the blank, run the part after ';' and expand $(id). A record of
    // "1|" and the unchanged address shows that it arrived as one argument.
    const std::string address = "http://example.org/a b;touch " + root.path + "/pwned $(id)";
    EXPECT_EQ(OpenURL(address.c_str()), 0);
    // The record may appear after the call has returned, so wait up to 500 times 10 ms, which is
    // five seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(record), "1|" + address + "|");
    EXPECT_FALSE(fs::exists(root / "pwned"));

    CaptureErrors errors;
    EXPECT_EQ(OpenURL("--help"), 1);  // would be read as an option
    EXPECT_EQ(OpenURL(""), 1);
    // A launcher that cannot be started is reported just like a refused address, so the three
    // failing calls leave three equal lines.
    OpenURL_SetLauncher((root / "does-not-exist").c_str());
    EXPECT_EQ(OpenURL("http://example.org"), 1);
    EXPECT_EQ(errors.Text(),
              "OpenURL: ShellExecute failed.\nOpenURL: ShellExecute failed.\nOpenURL: ShellExecute failed.\n");
    OpenURL_SetLauncher(nullptr);
}

TEST(OsServices, LogicalDpiIsTheDesktopsXftDpi)
{
    // The resource text an X server keeps: what desktops set for their scaling.
    const struct {
        const char* resources;
        // Zero means no usable value: the entry is missing, not a number, negative, or has a
        // longer name that merely ends in "Xft.dpi".
        float dpi;
    } cases[] = {
        {"Xft.dpi:\t96\n", 96.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
        {"Xft.dpi:\t120.5", 120.5f},
        {"Xft.antialias:\t1\n", 0.0f},
        {"Xft.dpi:\t-3\n", 0.0f},
        {"Xft.dpi:\tbig\n", 0.0f},
        {"XXft.dpi:\t200\n", 0.0f},
        {"", 0.0f},
        {nullptr, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(SysX11_ParseXftDpi(c.resources), c.dpi) << (c.resources ? c.resources : "null");
}
