// A looping video as the game ends, in a game run by the runner: its Step
// event opens the video, and the game ends while it plays. The video goes
// with the game: no decoding thread runs on through the shut-down, and the
// next pass's game hears no "video_start" of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "WavClip.h"
#include "core/Code_Link.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"
#include "runner/Run_Video.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;
using testval::Str;

// What an event does after it is logged: event type, sub-kind.
std::function<void(int32_t, int32_t)> g_ve15Act;
// One line per event run: "<type>:<sub>".
std::vector<std::string> g_ve15Log;

void VidEndCheck15_Event(CInstance*, CInstance*)
{
    g_ve15Log.push_back(std::to_string(g_CurrentEventType) + ":" + std::to_string(g_CurrentEventNumber));
    if (g_ve15Act) g_ve15Act(g_CurrentEventType, g_CurrentEventNumber);
}

// The video's asynchronous events come under ASYNC_SOCIAL: only the video posts them here.
constexpr EventRowKind kVe15Events[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}, {EVENT_OTHER, ASYNC_SOCIAL}};
const std::string kVe15AsyncLine = std::to_string(EVENT_OTHER) + ":" + std::to_string(ASYNC_SOCIAL);

constexpr const char* kVe15ObjectNames[] = {"obj_ve15"};
std::vector<std::string>& VidEndCheck15_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kVe15ObjectNames, kVe15Events);
    return names;
}

// One room holding one obj_ve15, and beside the game a 50 ms sound-only clip
// "clip.wav" (a looping one starts again twenty times a second).
struct VidEndCheck15 : RunnerEventGameTest {
    void SetUp() override
    {
        g_ve15Log.clear();
        g_ve15Act = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ve15"));
        PackGame g = EventGame_Make("VideoEnd", 64, 64, 1, VidEndCheck15_RowNames());
        EventGame_AddObjects(g, kVe15ObjectNames, kVe15Events);
        g.rooms = {EventGame_Room("ve15_room", 64, 64, {{8, 8, 0, 100001}})};
        const std::vector<uint8_t> clip = WavClip_Square(kWavClipRate / 20);
        FILE* f = fopen((folder + "/clip.wav").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(clip.data(), 1, clip.size(), f);
        fclose(f);
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<VidEndCheck15_RowNames, VidEndCheck15_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_ve15Act = nullptr;
        RunnerEventGameTest::TearDown();
        Video_Reset();
    }
    static int VidEndCheck15_Count(const std::string& line)
    {
        int n = 0;
        for (const std::string& l : g_ve15Log) n += l == line;
        return n;
    }
    // Steps (the video plays by the real clock) until `done` holds, at most 5 s.
    static bool VidEndCheck15_StepUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (!Run_Step()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

TEST_F(VidEndCheck15, ALoopingVideoEndsWithTheGame)
{
    g_ve15Act = [](int32_t type, int32_t) {
        if (type != EVENT_STEP || Video_Exists()) return;
        CallBuiltin("video_open", {Str("clip.wav")});
        CallBuiltin("video_enable_loop", {Num(1)});
    };
    // Started, and started again by its loop.
    ASSERT_TRUE(VidEndCheck15_StepUntil([] { return VidEndCheck15_Count(kVe15AsyncLine) >= 2; }))
        << consoles.error.Text();
    ASSERT_TRUE(Video_HasDecoder());
    g_ve15Act = [](int32_t type, int32_t) {
        if (type == EVENT_STEP) CallBuiltin("game_end", {});
    };
    EXPECT_FALSE(Run_Step());
    g_ve15Act = nullptr;
    Run_End();
    started = false;
    EXPECT_FALSE(Video_HasDecoder());
    EXPECT_FALSE(Video_Exists());
    EXPECT_EQ(Video_State(), -1);

    // The next pass's game, over more than two of the clip's loops: none of
    // the ended game's video reaches it.
    g_ve15Log.clear();
    ASSERT_NO_FATAL_FAILURE(Begin());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(Run_Step());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(VidEndCheck15_Count(kVe15AsyncLine), 0);
    EXPECT_FALSE(Video_Exists());
}

TEST_F(VidEndCheck15, ALoopingVideoEndsWithARestartedGame)
{
    g_ve15Act = [](int32_t type, int32_t) {
        if (type != EVENT_STEP || Video_Exists()) return;
        CallBuiltin("video_open", {Str("clip.wav")});
        CallBuiltin("video_enable_loop", {Num(1)});
    };
    ASSERT_TRUE(VidEndCheck15_StepUntil([] { return VidEndCheck15_Count(kVe15AsyncLine) >= 2; }))
        << consoles.error.Text();
    g_ve15Act = [](int32_t type, int32_t) {
        if (type != EVENT_STEP) return;
        CallBuiltin("game_restart", {});
        g_ve15Act = nullptr;
    };
    ASSERT_TRUE(Run_Step());
    ASSERT_TRUE(Run_Step());
    EXPECT_FALSE(Video_HasDecoder());
    EXPECT_FALSE(Video_Exists());

    // The restarted game, over more than two of the clip's loops: none of the
    // ended game's video reaches it.
    g_ve15Log.clear();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(Run_Step());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(VidEndCheck15_Count(kVe15AsyncLine), 0);
    EXPECT_FALSE(Video_Exists());
}

// A game frozen while another window has the focus runs no event, but its
// video plays on by the clock: the clip's sound is handed on and its end
// taken while frozen (not piled up and played late when the focus returns),
// and the game hears "video_end" once it runs again.
TEST_F(VidEndCheck15, AVideoEndsWhileTheGameIsFrozen)
{
    g_ve15Act = [](int32_t type, int32_t) {
        if (type == EVENT_STEP && !Video_Exists()) CallBuiltin("video_open", {Str("clip.wav")});
    };
    ASSERT_TRUE(VidEndCheck15_StepUntil([] { return VidEndCheck15_Count(kVe15AsyncLine) >= 1; }))
        << consoles.error.Text();
    ASSERT_FALSE(Window_HasFocus());
    const int steps = VidEndCheck15_Count(std::to_string(EVENT_STEP) + ":0");
    g_GameOptions.freezeWhenUnfocused = true;
    const bool ended = VidEndCheck15_StepUntil([] { return Video_State() == VIDEO_FINISHED; });
    g_GameOptions.freezeWhenUnfocused = false;
    EXPECT_TRUE(ended) << "state " << Video_State();
    EXPECT_EQ(VidEndCheck15_Count(std::to_string(EVENT_STEP) + ":0"), steps) << "no event runs while frozen";
    EXPECT_EQ(VidEndCheck15_Count(kVe15AsyncLine), 1);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(VidEndCheck15_Count(kVe15AsyncLine), 2) << "video_end, once the game runs";
}

}  // namespace
