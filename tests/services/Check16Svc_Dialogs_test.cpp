// The desktop dialog programs as the dialog rows start them: a stand-in
// "kdialog" or "zenity", alone on PATH, records the arguments it was started
// with and answers "answer". And the name the save dialog hands back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

struct Check16SvcDialogProgram : ServicesTest {
    std::string dir, oldPath, record, program;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("get_string") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysDialog_SetBackend(nullptr);
        char pattern[] = "/tmp/check16svc_dialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        record = dir + "/argv.txt";
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    // The stand-in program of that name; shell built-ins only, since PATH
    // holds nothing but its folder.
    void Install(const char* name)
    {
        program = dir + "/" + name;
        FILE* f = fopen(program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "#!/bin/sh\nfor a; do printf '%%s\\n' \"$a\" >> '%s'; done\nprintf 'answer'\n", record.c_str());
        fclose(f);
        chmod(program.c_str(), 0755);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        unlink(program.c_str());
        unlink(record.c_str());
        rmdir(dir.c_str());
        Call("window_set_caption", {V("")});
        ServicesTest::TearDown();
    }
    // The arguments of every start since the last call.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        unlink(record.c_str());
        return lines;
    }
};

// Captions, prompts, default texts, folders and filters that begin with '-'
// are glued to their option or follow the end-of-options marker.
TEST_F(Check16SvcDialogProgram, KdialogNeverReadsGameTextsAsOptions)
{
    Install("kdialog");
    Call("window_set_caption", {V("--caption")});
    const struct {
        const char* builtin;
        std::vector<V> args;
        std::vector<std::string> handed;
    } cases[] = {
        {"get_string", {V("--prompt"), V("--help")}, {"--title=--caption", "--inputbox=--prompt", "--", "--help"}},
        {"get_integer", {V("-p=1"), V("--version")}, {"--title=--caption", "--inputbox=-p=1", "--", "--version"}},
        {"get_open_filename",
         {V("Text|*.txt"), V("--version")},
         {"--title=--caption", "--getopenfilename", "--", "--version", "*.txt"}},
        {"get_save_filename_ext",
         {V("Dash|-*"), V("--n"), V("-dir"), V("--geometry")},
         {"--title=--geometry", "--getsavefilename", "--", "-dir/--n", "-*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        V answer = Call(c.builtin, c.args);
        EXPECT_EQ(Recorded(), c.handed);
        if (answer.Kind() == VALUE_STRING) EXPECT_EQ(answer.Text(), "answer");
        else EXPECT_EQ(answer.Num(), 0);  // get_integer of "answer"
    }
}

// kdialog has no login form: the user name is asked for first (the default
// proposed), then the password, and both come back.
TEST_F(Check16SvcDialogProgram, KdialogLoginAsksForTheUserName)
{
    Install("kdialog");
    SysDialogRequest request;
    request.kind = SYS_DIALOG_LOGIN;
    request.caption = "Login";
    request.defaultText = "-player";
    SysDialogAnswer answer;
    ASSERT_TRUE(SysDialog_Run(request, &answer));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "answer");
    EXPECT_EQ(answer.password, "answer");
    const std::vector<std::string> handed = {"--title=Login", "--inputbox=Username", "--",
                                             "-player",       "--title=Login",       "--password=Password"};
    EXPECT_EQ(Recorded(), handed);
}

// The dialog program holds nothing of the game's but the standard streams:
// one started on the dialog thread at the same moment as another must not
// keep that one's answer pipe open, or its reader waits for both to close.
TEST_F(Check16SvcDialogProgram, TheProgramInheritsOnlyTheStandardStreams)
{
    const int held = open("/dev/null", O_RDONLY);  // without close-on-exec, as a pipe is made
    ASSERT_GE(held, 3);
    program = dir + "/kdialog";
    FILE* f = fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!/bin/sh\nif [ -e /proc/self/fd/%d ]; then printf inherited; else printf clean; fi\n", held);
    fclose(f);
    chmod(program.c_str(), 0755);
    EXPECT_EQ(Call("get_string", {V("p"), V("d")}).Text(), "clean");
    close(held);
}

// The save dialog asks before it hands over a file that exists.
TEST_F(Check16SvcDialogProgram, ZenitySaveDialogConfirmsOverwriting)
{
    Install("zenity");
    Call("get_save_filename", {V("All|*"), V("a.sav")});
    std::vector<std::string> handed = Recorded();
    EXPECT_NE(std::find(handed.begin(), handed.end(), "--save"), handed.end());
    EXPECT_NE(std::find(handed.begin(), handed.end(), "--confirm-overwrite"), handed.end());
    Call("get_open_filename", {V("All|*"), V("a.sav")});
    handed = Recorded();
    EXPECT_EQ(std::find(handed.begin(), handed.end(), "--confirm-overwrite"), handed.end());
}

// A dialog whose exit status cannot be read is a cancel: a game started with
// SIGCHLD ignored has its children reaped for it, and a program killed by a
// signal confirmed nothing. Either way the text it printed is not taken.
TEST_F(Check16SvcDialogProgram, ADialogWithoutAnExitStatusIsCancelled)
{
    const struct {
        const char* what;
        const char* script;
        bool ignoreChildren;
    } cases[] = {
        {"cancelled, children reaped for the game", "printf typed; exit 1", true},
        {"killed by a signal", "printf typed; kill -9 $$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        program = dir + "/kdialog";
        FILE* f = fopen(program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "#!/bin/sh\n%s\n", c.script);
        fclose(f);
        chmod(program.c_str(), 0755);
        struct sigaction ignore {
        }, saved{};
        ignore.sa_handler = SIG_IGN;
        if (c.ignoreChildren) sigaction(SIGCHLD, &ignore, &saved);
        SysDialogRequest request;
        request.kind = SYS_DIALOG_INPUT;
        request.caption = "Name";
        SysDialogAnswer answer;
        ConsoleCapture capture;
        EXPECT_TRUE(SysDialog_Run(request, &answer));
        if (c.ignoreChildren) sigaction(SIGCHLD, &saved, nullptr);
        EXPECT_FALSE(answer.ok);
        EXPECT_NE(std::string(capture.error.m_text).find("ended without an exit status"), std::string::npos)
            << std::string(capture.error.m_text);
        EXPECT_EQ(std::string(capture.error.m_text).find("could not be started"), std::string::npos)
            << std::string(capture.error.m_text);
    }
}

// A dialog program still open when the game ends is closed: left open it
// would outlast the game, and the next game's dialogs would wait behind it.
TEST_F(Check16SvcDialogProgram, AnOpenDialogProgramEndsWithTheGame)
{
    const std::string pidFile = dir + "/pid";
    program = dir + "/zenity";
    FILE* f = fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!/bin/sh\necho $$ > '%s'\nexec /bin/sleep 30\n", pidFile.c_str());
    fclose(f);
    chmod(program.c_str(), 0755);
    EXPECT_GE(Call("get_string_async", {V("Name?"), V("Ann")}).Num(), 0);
    pid_t shown = 0;
    for (int i = 0; i < 500 && shown <= 0; ++i) {
        std::ifstream in(pidFile);
        if (!(in >> shown)) shown = 0;
        if (shown <= 0) usleep(10000);
    }
    ASSERT_GT(shown, 0) << "the dialog program never started";
    // The game ends: its requests go.
    Async_ClearRequests();
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(shown, 0) != 0 && errno == ESRCH;
        if (!gone) usleep(10000);
    }
    if (!gone) kill(shown, SIGKILL);
    EXPECT_TRUE(gone) << "the dialog outlasted the game";
    unlink(pidFile.c_str());
}

std::string g_check16SvcChosen;
bool Check16SvcChooseFile(const SysDialogRequest&, SysDialogAnswer* answer)
{
    answer->ok = true;
    answer->text = g_check16SvcChosen;
    return true;
}

struct Check16SvcSaveName : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("get_save_filename") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        SysDialog_SetBackend(Check16SvcChooseFile);
    }
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        ServicesTest::TearDown();
    }
};

// A name chosen in the save dialog without an extension gets the one of the
// filter's first pattern; a name with one, or a filter without a plain
// extension, keeps the name as chosen. The open dialog never adds one.
TEST_F(Check16SvcSaveName, ANameWithoutExtensionGetsTheFiltersOne)
{
    const struct {
        const char* builtin;
        const char* filter;
        const char* chosen;
        const char* handed;
    } cases[] = {
        {"get_save_filename", "Text|*.txt", "/a16svc/mysave", "/a16svc/mysave.txt"},
        {"get_save_filename", "Images|*.png;*.jpg|All|*.*", "/a16svc.d/shot", "/a16svc.d/shot.png"},
        {"get_save_filename", "Text|*.txt", "/a16svc/my.sav", "/a16svc/my.sav"},
        {"get_save_filename", "All|*.*", "/a16svc/mysave", "/a16svc/mysave"},
        {"get_save_filename", "", "/a16svc/mysave", "/a16svc/mysave"},
        {"get_open_filename", "Text|*.txt", "/a16svc/mysave", "/a16svc/mysave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.filter + " " + c.chosen);
        g_check16SvcChosen = c.chosen;
        EXPECT_EQ(Call(c.builtin, {V(c.filter), V("")}).Text(), c.handed);
    }
}

}  // namespace
