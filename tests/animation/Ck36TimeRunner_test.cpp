// Time sources in a game the runner plays frame by frame: an instance's
// Create event makes a game-time source counting seconds, one counting
// frames, a real-time one and a looping call_later timer. They follow the
// game's step length when the game speed changes, and they live on through a
// room change and a game restart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TimeSourceTest.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"

namespace {

using timesource_test::TV;

std::function<void(int32_t)> g_ck36TimeRunAct;

void Ck36TimeRun_Event(CInstance*, CInstance*)
{
    if (g_ck36TimeRunAct) g_ck36TimeRunAct(g_CurrentEventType);
}

constexpr EventRowKind kCk36TimeRunEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCk36TimeRunObjects[] = {"obj_timer"};

std::vector<std::string>& Ck36TimeRun_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk36TimeRunObjects, kCk36TimeRunEvents);
    return names;
}

// The tags the callbacks are told apart by (call_later passes no arguments).
enum Ck36TimeRunTag {
    kCk36TimeGameSeconds = 1,
    kCk36TimeGameFrames = 2,
    kCk36TimeRealSeconds = 3,
    kCk36TimeCallLater = 4
};

struct Ck36TimeRunner : RunnerEventGameTest {
    std::vector<int32_t> made;
    int32_t steps = 0;
    double stepTime = 0;  // the steps' delta_time added up, microseconds

    void SetUp() override
    {
        timesource_test::TsCalls().clear();
        timesource_test::OnCall() = nullptr;
        g_ck36TimeRunAct = [this](int32_t type) {
            if (type == EVENT_CREATE && made.empty()) MakeSources();
            if (type == EVENT_STEP) {
                ++steps;
                stepTime += EventGame_Variable("delta_time");
            }
        };
    }
    void TearDown() override
    {
        g_ck36TimeRunAct = nullptr;
        RunnerEventGameTest::TearDown();
        TimeSource_FreeAll();
    }
    void MakeSources()
    {
        const struct {
            int32_t parent;
            double period;
            int32_t units;
            int32_t tag;
        } rows[] = {
            {1, 0.25, 0, kCk36TimeGameSeconds}, {1, 10, 1, kCk36TimeGameFrames}, {0, 0.25, 0, kCk36TimeRealSeconds}};
        for (const auto& r : rows) {
            const int32_t s = static_cast<int32_t>(
                timesource_test::TsCall("time_source_create",
                                        {TV(r.parent), TV(r.period), TV(r.units), timesource_test::Method(),
                                         timesource_test::Tag(r.tag), TV(-1)})
                    .Num());
            timesource_test::TsCall("time_source_start", {TV(s)});
            made.push_back(s);
        }
        made.push_back(static_cast<int32_t>(
            timesource_test::TsCall("call_later", {TV(0.5), TV(0), timesource_test::Method(), TV(true)}).Num()));
    }
    // The callbacks of each tag since the last call, then forgotten.
    static std::vector<int32_t> Fired()
    {
        std::vector<int32_t> n(5, 0);
        for (const timesource_test::TsRecord& r : timesource_test::TsCalls())
            ++n[r.args.empty() ? size_t{kCk36TimeCallLater} : static_cast<size_t>(r.args[0])];
        timesource_test::TsCalls().clear();
        return n;
    }
    // Steps until that much delta_time has gone by.
    void Play(double us)
    {
        const double until = stepTime + us;
        for (int32_t guard = 0; stepTime < until; ++guard) {
            ASSERT_LT(guard, 1000);
            ASSERT_TRUE(Run_Step());
        }
    }
};

TEST_F(Ck36TimeRunner, SourcesFollowTheGameSpeedAndOutliveRoomsAndRestarts)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder("ck36time"));
    PackGame g = EventGame_Make("Timers", 320, 240, 2, Ck36TimeRun_Rows());
    EventGame_AddObjects(g, kCk36TimeRunObjects, kCk36TimeRunEvents);
    g.header.gameSpeed = 60;
    g.rooms = {EventGame_Room("t_first", 320, 240, {{10, 20, 0, 100001}}),
               EventGame_Room("t_second", 320, 240, {{30, 40, 0, 100002}})};
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck36TimeRun_Rows, Ck36TimeRun_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_EQ(made.size(), 4u);
    ASSERT_GE(made[0], 3);
    // Step events run after the time sources: every step seen counted.
    ASSERT_TRUE(Run_Step());
    Fired();
    double mark = stepTime;
    int32_t from = steps;

    // 60 steps a second, then 30: the game-time source fires by the steps'
    // time, the frame source every tenth step whatever their length, and the
    // real-time sources by the clock (as many as the game-time one here, the
    // virtual clock giving every step its whole period).
    for (const double speed : {60.0, 30.0}) {
        SCOPED_TRACE(speed);
        CallBuiltinNumbers("game_set_speed", {speed, 0});
        ASSERT_TRUE(Run_Step());  // the first step at the new speed
        Fired();
        mark = stepTime;
        from = steps;
        ASSERT_NO_FATAL_FAILURE(Play(2000000));
        EXPECT_NEAR(EventGame_Variable("delta_time"), 1e6 / speed, 1);
        const std::vector<int32_t> n = Fired();
        EXPECT_NEAR(n[kCk36TimeGameSeconds], (stepTime - mark) / 250000, 1);
        EXPECT_NEAR(n[kCk36TimeGameFrames], (steps - from) / 10.0, 1);
        EXPECT_NEAR(n[kCk36TimeRealSeconds], n[kCk36TimeGameSeconds], 1);
        EXPECT_NEAR(n[kCk36TimeCallLater], (stepTime - mark) / 500000, 1);
    }

    // Another room, then the game again from its first room: the same four
    // sources, still firing (the restarted room's Create makes no new ones).
    for (const char* change : {"room_goto_next", "game_restart"}) {
        SCOPED_TRACE(change);
        CallBuiltinNumbers(change, {});
        ASSERT_NO_FATAL_FAILURE(Play(1000000));
        const std::vector<int32_t> n = Fired();
        EXPECT_EQ(TimeSource_CountLive(), 4);
        for (int32_t s : {made[0], made[1], made[2]})
            EXPECT_TRUE(timesource_test::TsCall("time_source_exists", {TV(s)}).v.val) << s;
        for (int32_t tag : {kCk36TimeGameSeconds, kCk36TimeGameFrames, kCk36TimeRealSeconds, kCk36TimeCallLater})
            EXPECT_GE(n[static_cast<size_t>(tag)], 1) << tag;
    }
}

}  // namespace
