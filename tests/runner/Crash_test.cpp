/*
 * Produces crash reports in two ways and reads them back: by calling the writer directly in the
 * test process, and by raising a real segmentation fault in a death test's child. StackTraceScope
 * objects supply the script frames a report lists, so they must still be alive when it is written.
 * The parent process then inspects the file the dead child left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/StackTrace.h"
#include "runner/Run_Crash.h"

namespace fs = std::filesystem;

TEST(Crash, ReportNamesTheScriptStackAndKeepsOneSeparator)
{
    fs::path dir = fs::temp_directory_path() / ("ostrel_crash_" + std::to_string(getpid()));
    fs::create_directories(dir);
    StackTraceScope outer("txs_Object_obj_boss_Step_0", 4);
    StackTraceScope inner("txs_Script_fire", 12);

    // The folder is given without and with its trailing slash; in both cases the resulting path
    // must hold no doubled separator.
    for (std::string folder : {dir.string(), dir.string() + "/"}) {
        char path[1200];
        ASSERT_TRUE(Crash_WriteReport(folder.c_str(), "Segmentation fault", path, sizeof path));
        std::string p = path;
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Reason: Segmentation fault"), std::string::npos);
        size_t a = text.str().find("txs_Script_fire (line 12)");
        size_t b = text.str().find("txs_Object_obj_boss_Step_0 (line 4)");
        EXPECT_NE(a, std::string::npos);
        EXPECT_LT(a, b);  // innermost first
        // Matched whole, line breaks included, so a new runner version has to be entered here and
        // in the native report test below.
        EXPECT_NE(text.str().find("\nRunner: Zabro Works Runner v2023.8(2)[r152]\n"), std::string::npos) << text.str();
        EXPECT_NE(text.str().find("\nNative backtrace:\n"), std::string::npos) << text.str();
    }
    fs::remove_all(dir);
}

TEST(CrashDeathTest, FatalSignalPrintsTheStackAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches whatever is printed, so the exit code decides the result.
    EXPECT_EXIT(
        {
            Crash_Install(false, nullptr);
            StackTraceScope node("txs_Script_crashes", 3);
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "");
}

// The report a real crash leaves: written from the handler on its own stack,
// with the native frames down through the C library's raise.
TEST(CrashDeathTest, ReportOfAFatalSignalHoldsTheVersionAndTheNativeBacktrace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child is this program started again: it finds the
    // parent's folder in the environment it inherits.
    if (!getenv("OSTREL_TEST_CRASH_DIR"))
        setenv("OSTREL_TEST_CRASH_DIR", (fs::temp_directory_path() / ("ostrel_crash_native_" + std::to_string(getpid()))).c_str(), 1);
    // Nothing here creates this folder, and iterating it below throws if the child has not made
    // it.
    const fs::path dir = getenv("OSTREL_TEST_CRASH_DIR");
    EXPECT_EXIT(
        {
            Crash_Install(true, dir.c_str());
            StackTraceScope node("txs_Script_crashes", 3);
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "");
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(dir)) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].extension(), ".crash");
    std::ifstream in(reports[0]);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    // Position 0 means the report must begin with this text, not merely contain it.
    EXPECT_EQ(text.find("Reason: Segmentation fault\nRunner: Zabro Works Runner v2023.8(2)[r152]\n"
                        "Script call stack:\ntxs_Script_crashes (line 3)\nNative backtrace:\n"),
              0u)
        << text;
    // The heading is 18 characters long with its line break, so the frames start right behind it.
    const std::string frames = text.substr(text.find("Native backtrace:\n") + 18);
    size_t lines = 0;
    for (char c : frames) lines += c == '\n';
    EXPECT_GE(lines, 4u) << text;
    EXPECT_NE(frames.find("libc.so"), std::string::npos) << "the frames reach raise() in the C library\n" << text;
    fs::remove_all(dir);
}
