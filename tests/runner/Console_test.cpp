#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/Console.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ConsoleFiles : testing::Test {
    std::string out, dbg;
    void SetUp() override
    {
        char a[] = "/tmp/ostrel_out_XXXXXX", b[] = "/tmp/ostrel_dbg_XXXXXX";
        close(mkstemp(a));
        close(mkstemp(b));
        out = a;
        dbg = b;
        g_ConsoleSettings.outputFile = out;
        g_ConsoleSettings.debugOutputFile = dbg;
    }
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings();
        unlink(out.c_str());
        unlink(dbg.c_str());
    }
};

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
