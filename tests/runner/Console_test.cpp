/*
 * Checks that formatted release and error lines land each in their own temporary file, with
 * unenabled debug text reaching neither, and that a TErrStreamConsole appends successive outputs
 * to one text instead of replacing it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "ConsoleFilesTest.h"
#include "platform/Console.h"

namespace {

std::string ReadFile(const std::string& path) { return ConsoleFiles_Read(path); }

struct ConsoleFiles : ConsoleFilesTest {};

}  // namespace

TEST_F(ConsoleFiles, ReleaseAndErrorLinesGoToTheirFiles)
{
    ReleaseConsole_Output("release %d\n", 1);
    ErrorConsole_Output("error %s\n", "two");
    DebugConsole_Output("discarded until enabled\n");
    EXPECT_EQ(ReadFile(out), "release 1\n");
    EXPECT_EQ(ReadFile(dbg), "error two\n");
}

TEST(Console, ErrStreamCollectsText)
{
    TErrStreamConsole c;
    c.Output("a=%d ", 1);
    c.Output("b=%s", "x");
    EXPECT_STREQ(c.Text(), "a=1 b=x");
}
