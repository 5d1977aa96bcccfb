// The desktop dialog programs as the dialog built-ins run them: a stand-in
// "zenity" alone on PATH. Every program still open when the game ends is
// closed, also one whose dialog was just being started; texts that are no
// UTF-8 reach the program repaired; a long answer is cut before a character.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck41SysDlg {

struct Ck41SysDlgProgram : ServicesTest {
    std::string dir, oldPath, program, record;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("get_string") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysDialog_SetBackend(nullptr);
        Async_ClearRequests();
        char pattern[] = "/tmp/ck41sysdlg_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        program = dir + "/zenity";
        record = dir + "/argv.txt";
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override
    {
        Async_ClearRequests();
        Dialog_WaitIdle();
        g_pSysDialogBeforeStart = nullptr;
        setenv("PATH", oldPath.c_str(), 1);
        Call("window_set_caption", {V("")});
        (void)system(("rm -rf '" + dir + "'").c_str());
        ServicesTest::TearDown();
    }
    // The stand-in program: the shell script's body after "#!/bin/sh".
    void Install(const std::string& body)
    {
        FILE* f = fopen(program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "#!/bin/sh\n%s\n", body.c_str());
        fclose(f);
        chmod(program.c_str(), 0755);
    }
    std::string File(const char* name) const { return dir + "/" + name; }
    static pid_t ReadPid(const std::string& file)
    {
        pid_t pid = 0;
        for (int i = 0; i < 500 && pid <= 0; ++i) {
            std::ifstream in(file);
            if (!(in >> pid)) pid = 0;
            if (pid <= 0) usleep(10000);
        }
        return pid;
    }
    static bool Gone(pid_t pid)
    {
        for (int i = 0; i < 500; ++i) {
            if (kill(pid, 0) != 0 && errno == ESRCH) return true;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        return false;
    }
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        unlink(record.c_str());
        return lines;
    }
};

// An asynchronous dialog open while a modal one comes and goes is still
// closed when the game ends: left open it would outlast the game.
TEST_F(Ck41SysDlgProgram, AnAsyncDialogOpenDuringAModalOneEndsWithTheGame)
{
    Install("case \"$*\" in\n*--text=Async*) echo $$ > '" + File("pid") +
            "'; exec /bin/sleep 30;;\n*) printf typed;;\nesac");
    EXPECT_GE(Call("get_string_async", {V("Async"), V("")}).Num(), 0);
    const pid_t shown = ReadPid(File("pid"));
    ASSERT_GT(shown, 0) << "the asynchronous dialog never started";
    EXPECT_EQ(Call("get_string", {V("Modal"), V("")}).Text(), "typed");
    Async_ClearRequests();  // the game ends
    EXPECT_TRUE(Gone(shown)) << "the asynchronous dialog outlasted the game";
}

std::atomic<bool> g_atStart{false}, g_mayStart{false};
void HoldTheStart()
{
    g_atStart = true;
    for (int i = 0; i < 500 && !g_mayStart; ++i) usleep(10000);
}

// The game ends after the dialog thread took the request up but before its
// program started: the program, once started, is closed at once and never
// gets to show its dialog to the end.
TEST_F(Ck41SysDlgProgram, ADialogStartedAsTheGameEndsIsClosed)
{
    Install("/bin/sleep 1\nprintf shown > '" + File("shown") + "'");
    g_atStart = false;
    g_mayStart = false;
    g_pSysDialogBeforeStart = HoldTheStart;
    EXPECT_GE(Call("get_string_async", {V("Name?"), V("")}).Num(), 0);
    for (int i = 0; i < 500 && !g_atStart; ++i) usleep(10000);
    ASSERT_TRUE(g_atStart) << "the dialog thread never came to start the program";
    Async_ClearRequests();  // the game ends
    g_mayStart = true;
    Dialog_WaitIdle();  // the program has ended, on its own or ended by the game
    g_pSysDialogBeforeStart = nullptr;
    EXPECT_NE(access(File("shown").c_str(), F_OK), 0) << "the dialog outlasted the game";
}

// Caption, prompt, default, filter, name and folder that are no UTF-8 reach
// the program with each malformed sequence as U+FFFD, instead of as bytes
// the program refuses (read as a cancel).
TEST_F(Ck41SysDlgProgram, TextsThatAreNoUtf8ReachTheProgramRepaired)
{
    Install("for a; do printf '%s\\n' \"$a\" >> '" + record + "'; done\nprintf answer");
    const std::string bad = "a\xC3(\xFF";
    const std::string fixed = "a\xEF\xBF\xBD(\xEF\xBF\xBD";
    Call("window_set_caption", {V(("T" + bad).c_str())});
    EXPECT_EQ(Call("get_string", {V(("P" + bad).c_str()), V(("D" + bad).c_str())}).Text(), "answer");
    const std::vector<std::string> entry = {"--entry", "--title=T" + fixed, "--text=P" + fixed,
                                            "--entry-text=D" + fixed};
    EXPECT_EQ(Recorded(), entry);
    Call("get_open_filename_ext", {V(("F" + bad + "|*.t" + bad).c_str()), V(("N" + bad).c_str()),
                                   V(("/d" + bad).c_str()), V(("W" + bad).c_str())});
    const std::vector<std::string> handed = Recorded();
    ASSERT_GE(handed.size(), 4u);
    EXPECT_EQ(handed[1], "--title=W" + fixed);
    EXPECT_EQ(handed[2], "--filename=/d" + fixed + "/N" + fixed);
    EXPECT_NE(handed.back().find("*.t" + fixed), std::string::npos) << handed.back();
}

// An answer longer than the text buffer is cut before a character, not
// inside one; so is a login's password, and what is cut off it is wiped.
TEST_F(Ck41SysDlgProgram, LongAnswersAreCutBeforeACharacter)
{
    // 4,097 two-byte characters: 8,194 bytes, one past the buffer's 8,193.
    Install(
        "i=0\nif [ \"$1\" = --password ]; then printf 'ann|'; fi\n"
        "while [ $i -lt 4097 ]; do printf '\\303\\251'; i=$((i+1)); done");
    std::string expected;
    for (int i = 0; i < 4096; ++i) expected += "\xC3\xA9";
    const std::string text = Call("get_string", {V("Name?"), V("")}).Text();
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    SysDialogRequest login;
    login.kind = SYS_DIALOG_LOGIN;
    SysDialogAnswer answer;
    ASSERT_TRUE(SysDialog_Run(login, &answer));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "ann");
    EXPECT_EQ(answer.password.size(), expected.size());
    EXPECT_TRUE(answer.password == expected);
}

// Every choice of the game's filter is offered, the first chosen at first:
// zenity gets one --file-filter each, kdialog one list of all their globs.
TEST_F(Ck41SysDlgProgram, EveryFilterChoiceIsOffered)
{
    const struct {
        const char* filter;
        std::vector<std::string> zenity;  // the --file-filter= values
        std::string kdialog;              // its one list of globs
    } cases[] = {
        {"Images|*.png;*.jpg|All|*.*", {"Images | *.png *.jpg", "All | *.*"}, "*.png *.jpg *.*"},
        {"Text|*.txt|", {"Text | *.txt"}, "*.txt"},
        {"|*.a|No globs||B|*.b", {"*.a", "B | *.b"}, "*.a *.b"},
        {"Only a description", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        Install("for a; do case \"$a\" in --file-filter=*) printf '%s\n' \"${a#*=}\" >> '" + record +
                "';; esac; done\nprintf /tmp/x.png");
        EXPECT_EQ(Call("get_open_filename", {V(c.filter), V("")}).Text(), "/tmp/x.png");
        EXPECT_EQ(Recorded(), c.zenity);
        unlink(program.c_str());
        program = dir + "/kdialog";
        Install("printf '%s\n' \"$5\" >> '" + record + "'\nprintf /tmp/x.png");
        EXPECT_EQ(Call("get_open_filename", {V(c.filter), V("")}).Text(), "/tmp/x.png");
        EXPECT_EQ(Recorded(), std::vector<std::string>{c.kdialog});
        unlink(program.c_str());
        program = dir + "/zenity";
    }
}

}  // namespace Ck41SysDlg
