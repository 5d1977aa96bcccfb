// The desktop dialog program get_string starts (a stand-in "zenity" alone on
// PATH) gets what the browser launcher gets: the standard streams and none of
// the game's other descriptors, and no variable that would hand a game it
// starts the shared runner block or this game's folder. Its answer is taken
// once it has ended, also when a process it left running holds its output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../platform/Services_TestUtil.h"
#include "HttpEventsTest.h"
#include "ServicesTestUtil.h"
#include "library/DsMap.h"
#include "platform/SharedRunnerBlock.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck47SvcDialogProgram {

// Sets the variable for its life, restoring what was there.
struct Ck47SvcVariable {
    std::string name;
    bool had = false;
    std::string old;
    Ck47SvcVariable(const char* n, const char* value) : name(n)
    {
        if (const char* v = getenv(n)) had = true, old = v;
        setenv(n, value, 1);
    }
    ~Ck47SvcVariable()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
    Ck47SvcVariable(const Ck47SvcVariable&) = delete;
    Ck47SvcVariable& operator=(const Ck47SvcVariable&) = delete;
};

// The system dialogs with a stand-in "zenity" alone on PATH.
template <typename Base>
struct Ck47SvcWithProgram : Base {
    svc_test::TempDir dir;
    std::string oldPath;
    void SetUp() override
    {
        Base::SetUp();
        // Entering the area sets the engine's own event hook again: the
        // base's recorder stays in place.
        void (*const dispatch)(CRoom*, int32_t, int32_t) = g_pSequenceDispatchObjectEvent;
        if (Function_FindBuiltin("get_string") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        g_pSequenceDispatchObjectEvent = dispatch;
        SysDialog_SetBackend(nullptr);
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", dir.path.c_str(), 1);
    }
    void TearDown() override
    {
        Dialog_WaitIdle();
        setenv("PATH", oldPath.c_str(), 1);
        Base::TearDown();
    }
    // The stand-in runs the shell commands; what they print is the answer.
    bool Install(const std::string& commands)
    {
        const std::string program = dir / "zenity";
        FILE* f = fopen(program.c_str(), "w");
        if (!f) return false;
        fprintf(f, "#!/bin/sh\n%s\n", commands.c_str());
        fclose(f);
        return chmod(program.c_str(), 0755) == 0;
    }
};

struct Ck47SvcDialogProgram : Ck47SvcWithProgram<ServicesTest> {
    std::string AnswerOf(const std::string& commands)
    {
        if (!Install(commands)) return "no program";
        return Call("get_string", {V("Ck47 prompt"), V("")}).Text();
    }
};

TEST_F(Ck47SvcDialogProgram, TheDialogProgramIsNotToldOfTheSharedBlockOrTheGamesFolder)
{
    const Ck47SvcVariable block(SHARED_RUNNER_BLOCK_VARIABLE, "3");
    const Ck47SvcVariable parent(PARENT_WORKING_DIR_VARIABLE, "/games/ck47-parent");
    const Ck47SvcVariable kept("CK47SVC_KEPT", "kept-value");
    const std::string seen =
        AnswerOf(std::string("/bin/echo \"block=${") + SHARED_RUNNER_BLOCK_VARIABLE + "-none} parent=${" +
                 PARENT_WORKING_DIR_VARIABLE + "-none} kept=${CK47SVC_KEPT-none}\"");
    EXPECT_EQ(seen, "block=none parent=none kept=kept-value");
}

TEST_F(Ck47SvcDialogProgram, TheDialogProgramInheritsOnlyTheStandardStreams)
{
    const int block = memfd_create("Ck47RunnerBlock", 0);
    const std::string held = dir / "held-by-the-game.txt";
    const int file = open(held.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(block, 0);
    ASSERT_GE(file, 0);
    // What each descriptor names, then END.
    const std::string seen =
        AnswerOf("for f in /proc/$$/fd/*; do printf '%s ' \"$(/usr/bin/readlink \"$f\")\"; done; printf END");
    close(block);
    close(file);
    ASSERT_NE(seen.find("END"), std::string::npos) << "the dialog program did not run: " << seen;
    EXPECT_NE(seen.find("pipe:"), std::string::npos) << "its answer pipe is not listed: " << seen;
    EXPECT_EQ(seen.find("memfd:"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(held), std::string::npos) << seen;
}

// The asynchronous input dialog's answers ("result" of each "Dialog" event).
std::vector<std::string> g_ck47SvcAnswers;
void Ck47SvcRecordAnswer(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V key("result");
    DsMapEntry* e = m ? m->Find(&key.v) : nullptr;
    if (sub == ASYNC_DIALOG && e)
        g_ck47SvcAnswers.push_back(RValue_GetText(&e->value) ? RValue_GetText(&e->value) : "");
}

struct Ck47SvcDialogHelper : Ck47SvcWithProgram<HttpEventsTest<Ck47SvcRecordAnswer>> {};

// The program starts a helper that lives on in the background with its
// output, answers and ends, as a desktop program may: its answer arrives as
// it ends, not once the helper has gone too (here it never would on its own).
TEST_F(Ck47SvcDialogHelper, TheAnswerArrivesWhenTheProgramEndsThoughAHelperHoldsItsOutput)
{
    g_ck47SvcAnswers.clear();
    const std::string helper = dir / "helper.pid";
    ASSERT_TRUE(Install("/bin/sleep 600 &\necho $! > '" + helper + "'\nprintf typed"));
    ASSERT_GE(Call("get_string_async", {V("Ck47 prompt"), V("")}).Num(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_ck47SvcAnswers.empty() && std::chrono::steady_clock::now() < deadline) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_t pid = 0;
    std::ifstream(helper) >> pid;
    if (pid > 0) kill(pid, SIGKILL);  // lets a dialog thread still reading go on
    ASSERT_EQ(g_ck47SvcAnswers.size(), 1u) << "no answer while the helper lived";
    EXPECT_EQ(g_ck47SvcAnswers[0], "typed");
}

}  // namespace Ck47SvcDialogProgram
