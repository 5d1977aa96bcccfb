// Asynchronous buffer saves asked for in a game's last step, run by the
// runner on the off-screen driver: the game ends (game_end, or the window
// closing after the frame) before the queue's step starts their file work,
// and the files are still written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "platform/JobManager.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

struct Check19AsyncGameEndSave : RunnerRoomGameTest {
    // The runner's start makes the process's job manager when there is none;
    // it goes with the test, so that the other tests of this program keep
    // doing their file work on the main thread.
    JobManager* check19AsyncJobsBefore = g_pJobManager;
    Check19AsyncGameEndSave() { projectName = "AsyncSave19"; }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        if (g_pJobManager != check19AsyncJobsBefore) {
            delete g_pJobManager;
            g_pJobManager = check19AsyncJobsBefore;
        }
    }
    void EndPass()
    {
        Run_End();
        started = false;
    }
    static double Check19AsyncSave_Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double n = r.kind == VALUE_NUMBER ? r.val : -99;
        RValue_Release(&r);
        return n;
    }
    static int32_t Check19AsyncSave_Text(const char* text)
    {
        const auto b = static_cast<int32_t>(Check19AsyncSave_Call("buffer_create", {Num(0), Num(buffer_grow), Num(1)}));
        Check19AsyncSave_Call("buffer_write", {Num(b), Num(buffer_text), Str(text)});
        return b;
    }
    std::string Check19AsyncSave_File(const std::string& name) const
    {
        std::ifstream f(folder + "/save/" + name, std::ios::binary);
        if (!f) return "(missing)";
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void AskForSaves()
    {
        const int32_t alone = Check19AsyncSave_Text("progress alone");
        EXPECT_GE(Check19AsyncSave_Call("buffer_save_async", {Num(alone), Str("alone.sav"), Num(0), Num(-1)}), 0);
        const int32_t grouped = Check19AsyncSave_Text("progress grouped");
        Check19AsyncSave_Call("buffer_async_group_begin", {Str("slot")});
        Check19AsyncSave_Call("buffer_save_async", {Num(grouped), Str("one.sav"), Num(0), Num(-1)});
        Check19AsyncSave_Call("buffer_save_async", {Num(grouped), Str("two.sav"), Num(9), Num(-1)});
        EXPECT_GE(Check19AsyncSave_Call("buffer_async_group_end", {}), 0);
        // The buffers may go at once: the bytes were taken at the requests.
        Check19AsyncSave_Call("buffer_delete", {Num(alone)});
        Check19AsyncSave_Call("buffer_delete", {Num(grouped)});
    }
    void ExpectSaves() const
    {
        EXPECT_EQ(Check19AsyncSave_File("default/alone.sav"), "progress alone");
        EXPECT_EQ(Check19AsyncSave_File("slot/one.sav"), "progress grouped");
        EXPECT_EQ(Check19AsyncSave_File("slot/two.sav"), "grouped");
    }
};

}  // namespace

// The saves' file work started only in the frame's asynchronous step, which a
// pending game end skips and a window closed after the frame never reaches;
// the shut-down then cleared the queue and the requests went unwritten: the
// player's save was lost. Each test asks for a save alone and a group of two.
TEST_F(Check19AsyncGameEndSave, SavesBeforeGameEndAreWritten)
{
    Step(1);
    AskForSaves();
    Check19AsyncSave_Call("game_end", {});
    Step(1);
    EndPass();
    ExpectSaves();
}

// Run_End is what the frame loop calls once the window has closed: a save
// asked for in the frame's End Step or Draw events is not started yet.
TEST_F(Check19AsyncGameEndSave, SavesBeforeTheWindowClosesAreWritten)
{
    Step(1);
    AskForSaves();
    EndPass();
    ExpectSaves();
}

// One step later the file work runs on a job worker: the shut-down waits for
// it before the requests go (the sanitizer build sees any use after free).
TEST_F(Check19AsyncGameEndSave, SavesOnAWorkerAtTheEndAreWaitedFor)
{
    Step(1);
    AskForSaves();
    Step(1);
    EndPass();
    ExpectSaves();
}
