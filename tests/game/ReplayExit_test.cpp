// The runner ended while a sound plays, in a process of its own: the process
// ends through exit() (after the game's end, or at once on a script exception
// nothing caught), and the audio device's thread must stop before exit
// destroys the statics it mixes into (the sanitizers report it otherwise).
// Either way the harness writes the game's error lines, so a run that ends
// on an error says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "GameHarness.h"
#include "InputScript.h"
#include "ReplayGame.h"
#include "TestValues.h"
#include "audio/Mixer.h"

namespace {

// The runner's output (both streams) and its exit status as "exit N".
std::string ReplayExit_Run(const std::string& arguments)
{
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + OSTREL_EXECUTABLE +
                                " " + arguments + " 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    const int status = pclose(p);
    output += "\nexit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return output;
}

// The title takes coins while the coin sound plays, and Esc ends the game
// there; the recorded input gives both on fixed frames.
TEST(ReplayExit, EndingTheGameWhileASoundPlaysIsClean)
{
    ReplayFiles files;
    std::vector<InputEvent> input;
    std::string error;
    ASSERT_TRUE(InputScript_Parse("40 key down 53\n"   // coins, each with its sound
                                  "41 key up 53\n"
                                  "42 key down 53\n"
                                  "43 key up 53\n"
                                  "44 key down 27\n",  // Esc on the title: game_end
                                  input, error))
        << error;
    std::vector<uint8_t> record;
    ASSERT_TRUE(InputScript_ToRecord(input, 300, record, error)) << error;
    const std::string rec = files.dir + "/esc.rec";
    std::ofstream(rec, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));

    const std::string out = ReplayExit_Run("-game \"" OSTREL_GAME_DATA "\" -playback \"" + rec + "\"");
    EXPECT_NE(out.find("###game_end###0"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexit 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// At exit, after the engine's own handlers: the mixer must have stopped.
void ReplayExit_CheckMixerStopped()
{
    const int64_t before = Mixer_LastMixTime.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    if (Mixer_LastMixTime.load() != before) {
        fputs("the mixer still ran after exit\n", stderr);
        _exit(3);
    }
}

// Sets (or appends to) an environment variable for the processes started in
// its lifetime.
struct ReplayExit_Env {
    std::string name;
    bool had = false;
    std::string before;
    ReplayExit_Env(const char* variable, const std::string& value, bool append) : name(variable)
    {
        const char* v = getenv(variable);
        had = v != nullptr;
        before = v ? v : "";
        setenv(variable, (append ? before + value : value).c_str(), 1);
    }
    ~ReplayExit_Env()
    {
        if (had) setenv(name.c_str(), before.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

int32_t s_exitSteps = 0;

// Plays the sound looping, waits until the device has mixed it, then throws
// what nothing catches: the runner reports it and calls exit(1).
void ReplayExit_Step(CInstance*, CInstance*)
{
    using testval::Num;
    if (++s_exitSteps == 1) GameHarness_Real("audio_play_sound", {Num(0), Num(0), Num(1)});
    if (s_exitSteps < 5) return;
    for (int32_t i = 0; i < 200 && Mixer_LastMixTime.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Mixer_LastMixTime.load() == 0 || GameHarness_Real("audio_is_playing", {Num(0)}) < 0.5) {
        fputs("the sound never played\n", stderr);
        _exit(4);
    }
    RValue r = CallBuiltin("@@throw@@", {testval::Str("ended mid-sound")});
    RValue_Release(&r);
}

void ReplayExit_RunUntilThrow(const std::string& game)
{
    std::atexit(ReplayExit_CheckMixerStopped);
    g_ReplayGameStep = ReplayExit_Step;
    GameHarness h(ReplayGame_FillLink);
    // On the system clock, where the device's thread mixes in real time.
    if (!h.Start(game, "-headless", true)) _exit(5);
    for (int32_t i = 0; i < 100; ++i) h.Step();
    _exit(6);  // the throw never came
}

// Writes an error line (a call missing its argument), then ends the game.
void ReplayExit_ErrorThenEnd(CInstance*, CInstance*)
{
    RValue r = CallBuiltin("show_debug_message", {});
    RValue_Release(&r);
    GameHarness_Real("game_end", {});
}

}  // namespace

// A run that ends with error lines writes them where the test's output goes.
TEST(ReplayExit, ARunEndingWithErrorLinesWritesThem)
{
    ReplayFiles files;
    g_ReplayGameStep = ReplayExit_ErrorThenEnd;
    GameHarness h(ReplayGame_FillLink);
    ASSERT_TRUE(h.Start(ReplayGame_Write(files.dir), "-headless"));
    testing::internal::CaptureStderr();
    const bool running = h.Step(3);
    const std::string written = testing::internal::GetCapturedStderr();
    h.Stop();
    g_ReplayGameStep = nullptr;
    EXPECT_FALSE(running);
    EXPECT_NE(written.find("The game ended with these error lines:\nshow_debug_message :: no value given\n"),
              std::string::npos)
        << written;
}

// With the system's (dummy) output and with the silent device that stands in
// when no output opens.
TEST(ReplayExit, AnUnhandledExceptionWhileASoundPlaysStopsTheMixerFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ReplayFiles files;
    const std::string game = ReplayGame_Write(files.dir, true);
    // The game is abandoned, not shut down: what it holds is not a leak here.
    ReplayExit_Env sanitizer("ASAN_OPTIONS", ":detect_leaks=0", true);
    for (const char* driver : {"dummy", "no-such-driver"}) {
        ReplayExit_Env audio("SDL_AUDIODRIVER", driver, false);
        // The harness says why the process ended: the game's error lines.
        EXPECT_EXIT(ReplayExit_RunUntilThrow(game), testing::ExitedWithCode(1),
                    testing::AllOf(testing::Not(testing::HasSubstr("Sanitizer")),
                                   testing::HasSubstr("The game exited the process with these error lines:"),
                                   testing::HasSubstr("ended mid-sound")))
            << driver;
    }
}
