// What a fatal signal prints on standard output: the script call stack in the
// form debug_get_callstack gives it, innermost first, and the failing function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "core/StackTrace.h"
#include "runner/Run_Crash.h"

TEST(Ck35FrameCrashDeathTest, TheCrashLinesGiveTheCallStackAsTheGameReadsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the lines go to standard output: read on the error stream
            Crash_Install(false, nullptr);
            StackTraceScope outer("txs_Object_obj_boss_Step_0", 4);
            StackTraceScope bare("txs_Script_no_line", -1);
            StackTraceScope inner("txs_Script_fire", 11);
            raise(SIGSEGV);
        },
        testing::ExitedWithCode(1),
        "\nException detected during headless!\nTXS stack frame is!\ntxs_Script_fire:12\ntxs_Script_no_line\n"
        "txs_Object_obj_boss_Step_0:5\nFailing function is\ntxs_Script_fire\n");
}
