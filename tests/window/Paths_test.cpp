/*
 * Checks where saves and game files are looked for, and how the scheduler period moves the sleep
 * margin. Paths_SaveFolderFor and Paths_GameDirectoryOf are given their inputs directly and are
 * tested by table. GetSavePrePend, GetGameDirectory and the timing calls work on state shared by
 * the whole process, so those tests first bring it to a known start. The tests that change
 * XDG_DATA_HOME put it back at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "WindowTestSupport.h"
#include "platform/Paths.h"
#include "platform/Timing.h"

namespace {

// An absolute XDG_DATA_HOME wins, otherwise HOME with .local/share is used, and with neither there
// is no folder. The project name becomes a single path component: "../evil/x" turns into
// ".._evil_x", which no longer climbs, while a bare ".." or "." has no separator to replace and is
// refused.
TEST(Paths, SaveFolderRules) {
    struct SaveCase {
        const char* what;
        const char* xdg;
        const char* home;
        const char* project;
        const char* folder;  // null: no folder
    };
    const SaveCase cases[] = {
        {"XDG_DATA_HOME set", "/data", "/home/u", "Ostrel", "/data/Ostrel/"},
        {"XDG_DATA_HOME with trailing separators", "/data//", "/home/u", "Ostrel", "/data/Ostrel/"},
        {"XDG_DATA_HOME unset", nullptr, "/home/u", "Ostrel", "/home/u/.local/share/Ostrel/"},
        {"XDG_DATA_HOME empty", "", "/home/u", "Ostrel", "/home/u/.local/share/Ostrel/"},
        {"XDG_DATA_HOME relative is ignored", "rel/data", "/home/u", "Ostrel", "/home/u/.local/share/Ostrel/"},
        {"HOME with trailing separator", nullptr, "/home/u/", "Ostrel", "/home/u/.local/share/Ostrel/"},
        {"root XDG_DATA_HOME", "/", "/home/u", "Ostrel", "/Ostrel/"},
        {"no HOME and no XDG_DATA_HOME", nullptr, nullptr, "Ostrel", nullptr},
        {"empty HOME", nullptr, "", "Ostrel", nullptr},
        {"no project name", "/data", "/home/u", "", nullptr},
        {"null project name", "/data", "/home/u", nullptr, nullptr},
        {"separators in the project name stay inside", "/data", "/home/u", "../evil/x", "/data/.._evil_x/"},
        {"backslash in the project name", "/data", "/home/u", "a\\b", "/data/a_b/"},
        {"project name ..", "/data", "/home/u", "..", nullptr},
        {"project name .", "/data", "/home/u", ".", nullptr},
    };
    for (const SaveCase& c : cases) {
        // The marker shows that a refused call leaves the caller's string untouched.
        std::string out = "unchanged";
        const bool ok = Paths_SaveFolderFor(c.xdg, c.home, c.project, &out);
        if (c.folder) {
            EXPECT_TRUE(ok) << c.what;
            EXPECT_EQ(out, c.folder) << c.what;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(out, "unchanged") << c.what;
        }
    }
}

TEST(Paths, GameDirectoryRules) {
    struct DirCase {
        const char* file;
        const char* folder;
    };
    // The folder keeps its inner backslashes, but the separator that ends it comes back as '/'. A
    // bare file name gives "./", whereas null gives an empty string, so the two stay distinct.
    const DirCase cases[] = {
        {"/games/ostrel/data.win", "/games/ostrel/"},
        {"/data.win", "/"},
        {"data.win", "./"},
        {"C:\\games\\data.win", "C:\\games/"},
        {"/a\\b/data.win", "/a\\b/"},
        {nullptr, ""},
    };
    for (const DirCase& c : cases) {
        EXPECT_EQ(Paths_GameDirectoryOf(c.file), c.folder) << (c.file ? c.file : "(null)");
    }
    Paths_SetGameFile("/games/ostrel/data.win");
    EXPECT_STREQ(GetGameDirectory(), "/games/ostrel/");
    // Also clears the stored folder for the tests that run after this one.
    Paths_SetGameFile(nullptr);
    EXPECT_STREQ(GetGameDirectory(), "");
}

TEST(Paths, ProgramPathIsThisExecutable) {
    const std::string path = GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // This ties the test to the name of its program: test_window must occur somewhere in the path.
    EXPECT_NE(path.find("test_window"), std::string::npos);
}

TEST(Paths, SavePrePendIsCachedUntilARestart) {
    ConsoleCapture consoles;
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned. Afterwards
    // savedXdg serves just to tell unset from set.
    const std::string saved = savedXdg ? savedXdg : "";

    // Drops whatever project name, folder or cached result an earlier test left in the process.
    Paths_ResetSavePrePend();
    EXPECT_STREQ(GetSavePrePend(), "");  // no project name yet
    setenv("XDG_DATA_HOME", "/srv/data/", 1);
    Paths_SetProject("Ostrel", false);
    EXPECT_STREQ(GetSavePrePend(), "/srv/data/Ostrel/");
    EXPECT_STREQ(consoles.debug.Text(), "SavePrePend = /srv/data/Ostrel/\n");
    // The folder was worked out at the first call after the project was set, so a later change of
    // the environment does not show until a reset.
    setenv("XDG_DATA_HOME", "/elsewhere", 1);
    EXPECT_STREQ(GetSavePrePend(), "/srv/data/Ostrel/");  // cached

    // The roaming flag selects the same per-user data folder here.
    Paths_ResetSavePrePend();
    Paths_SetProject("Ostrel", true);
    EXPECT_STREQ(GetSavePrePend(), "/elsewhere/Ostrel/");

    // The reset forgets the project name too, which is why the answer is empty and not
    // /elsewhere/Ostrel/.
    Paths_ResetSavePrePend();
    EXPECT_STREQ(GetSavePrePend(), "");
    if (savedXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(Paths, ChosenSaveFolderAndAnotherGamesName) {
    ConsoleCapture consoles;
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);

    Paths_ResetSavePrePend();
    Paths_SetProject("Ostrel", false);
    EXPECT_STREQ(GetSavePrePend(), "/srv/data/Ostrel/");
    // A new project name takes effect without a reset, although the earlier folder had already
    // been handed out.
    Paths_SetProject("Other", false);  // another game in the same process
    EXPECT_STREQ(GetSavePrePend(), "/srv/data/Other/");

    // "-savedir": used as given (made absolute), whatever the game's name.
    Paths_SetSaveFolderOverride("/games/saves//");
    EXPECT_STREQ(GetSavePrePend(), "/games/saves/");
    Paths_SetSaveFolderOverride("rel/./saves");
    // With a null buffer getcwd allocates the result, so it is freed below. From /tmp the expected
    // folder would be /tmp/rel/saves/, with the "." step dropped.
    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(GetSavePrePend()), std::string(cwd) + "/rel/saves/");
    free(cwd);
    // Null takes the override away, and the folder follows the environment and the project name
    // again.
    Paths_SetSaveFolderOverride(nullptr);
    EXPECT_STREQ(GetSavePrePend(), "/srv/data/Other/");

    // A restart forgets the chosen folder with the rest.
    Paths_SetSaveFolderOverride("/games/saves");
    Paths_ResetSavePrePend();
    EXPECT_STREQ(GetSavePrePend(), "");
    if (savedXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(Timing, SchedulerResolutionLowersTheSleepMarginWhileInForce) {
    ConsoleCapture consoles;
    Timing_SetSchedulerResolution(0);
    // Set after the call above, since unsetting a period can put an older margin back. The capture
    // is cleared for the same reason: that call may have printed a line.
    g_SleepMargin = 10;
    consoles.error.Clear();

    Timing_SetSchedulerResolution(TIMING_MIN_PERIOD);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 1);
    EXPECT_EQ(g_SleepMargin, 1);
    EXPECT_STREQ(consoles.error.Text(), "Setting scheduler resolution to 1\n");

    consoles.error.Clear();
    // 0 ends the period and restores the margin that was in force before it, here 10. With none in
    // force the getter answers -1.
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
    EXPECT_STREQ(consoles.error.Text(), "Unsetting previous scheduler resolution of 1\n");

    // A period above the margin leaves the margin; out-of-range periods are clamped.
    Timing_SetSchedulerResolution(16);
    EXPECT_EQ(g_SleepMargin, 10);
    Timing_SetSchedulerResolution(TIMING_MAX_PERIOD + 5);
    EXPECT_EQ(Timing_GetSchedulerResolution(), TIMING_MAX_PERIOD);
    // A negative period ends the current one just as 0 does.
    Timing_SetSchedulerResolution(-3);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
}

}  // namespace
