// cloud_file_save given a name that names no readable file (a number, a
// folder, a file that is not there, an empty text): a line on the error
// console, the result 0, no script error and nothing read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Ck48Services : ServicesTest {
    std::string dir;
    void SetUp() override
    {
        ServicesTest::SetUp();
        char pattern[] = "/tmp/ck48services-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        LoadSave_SetSaveFolder((dir + "/").c_str());
        ASSERT_EQ(mkdir((dir + "/a folder").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        ServicesTest::TearDown();
    }
};

TEST_F(Ck48Services, CloudFileSaveOfANameThatIsNoFileSaysSoAndGivesZero)
{
    const struct {
        const char* what;
        V name;
        std::string line;
    } cases[] = {
        {"a number", V(5), "ERROR!!! :: Failed to open file: \n"},
        {"a folder", V("a folder"), "ERROR!!! :: Failed to open file: a folder\n"},
        {"a missing file", V("missing.txt"), "ERROR!!! :: Failed to open file: missing.txt\n"},
        {"an empty name", V(""), "ERROR!!! :: Failed to open file: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture consoles;
        double result = -1;
        EXPECT_EQ(ReportOf([&] { result = Call("cloud_file_save", {c.name, V("description")}).Num(); }), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::string(consoles.error.Text()), c.line);
    }
}

}  // namespace
