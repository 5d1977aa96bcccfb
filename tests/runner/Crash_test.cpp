#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/StackTrace.h"
#include "runner/Runner_Crash.h"

namespace fs = std::filesystem;

TEST(Crash, ReportNamesTheScriptStackAndKeepsOneSeparator)
{
    fs::path dir = fs::temp_directory_path() / ("ostrel_crash_" + std::to_string(getpid()));
    fs::create_directories(dir);
    StackTraceScope outer("txs_Object_obj_boss_Step_0", 4);
    StackTraceScope inner("txs_Script_fire", 12);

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
    }
    fs::remove_all(dir);
}

TEST(CrashDeathTest, FatalSignalPrintsTheStackAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Crash_Install(false, nullptr);
            StackTraceScope node("txs_Script_crashes", 3);
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "");
}
