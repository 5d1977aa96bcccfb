// The desktop dialog program is handed the game's texts so that none can read
// as one of its options: a stand-in "kdialog", alone on PATH, records the
// arguments it was started with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ServicesTestUtil.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

struct Audit16SvcKdialog : ServicesTest {
    std::string dir, oldPath, record;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("get_string") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysDialog_SetBackend(nullptr);
        char pattern[] = "/tmp/audit16svc_kdialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        record = dir + "/argv.txt";
        const std::string script = dir + "/kdialog";
        FILE* f = fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Shell built-ins only: PATH holds nothing but this folder.
        fprintf(f, "#!/bin/sh\n: > '%s'\nfor a; do printf '%%s\\n' \"$a\" >> '%s'; done\nprintf 'answer'\n",
                record.c_str(), record.c_str());
        fclose(f);
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        unlink((dir + "/kdialog").c_str());
        unlink(record.c_str());
        rmdir(dir.c_str());
        Call("window_set_caption", {V("")});
        ServicesTest::TearDown();
    }
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Captions, prompts, default texts, folders and filters that begin with '-'
// are glued to their option or follow the end-of-options marker.
TEST_F(Audit16SvcKdialog, GameTextsNeverReadAsOptions)
{
    Call("window_set_caption", {V("--caption")});
    const struct {
        const char* builtin;
        std::vector<V> args;
        std::vector<std::string> handed;
    } cases[] = {
        {"get_string", {V("--prompt"), V("--help")}, {"--title=--caption", "--inputbox=--prompt", "--", "--help"}},
        {"get_integer", {V("-p=1"), V("--version")}, {"--title=--caption", "--inputbox=-p=1", "--", "--version"}},
        {"get_open_filename", {V("Text|*.txt"), V("--version")},
         {"--title=--caption", "--getopenfilename", "--", "--version", "*.txt"}},
        {"get_save_filename_ext", {V("Dash|-*.txt"), V("--n"), V("-dir"), V("--geometry")},
         {"--title=--geometry", "--getsavefilename", "--", "-dir/--n", "-*.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        V answer = Call(c.builtin, c.args);
        EXPECT_EQ(Recorded(), c.handed);
        if (answer.Kind() == VALUE_STRING) EXPECT_EQ(answer.Text(), "answer");
        else EXPECT_EQ(answer.Num(), 0);  // get_integer of "answer"
    }
}

}  // namespace
