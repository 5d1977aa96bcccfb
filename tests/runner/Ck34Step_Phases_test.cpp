// What a running game's instances see of one frame: an instance made or
// destroyed in each of the step's event batches and which of the frame's
// later events it still gets, on a game run by the runner on a virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

constexpr EventRowKind kCk34StepEvents[] = {
    {EVENT_CREATE, 0},         {EVENT_DESTROY, 0},     {EVENT_ALARM, 0},         {EVENT_STEP, STEP_BEGIN},
    {EVENT_STEP, STEP_NORMAL}, {EVENT_STEP, STEP_END}, {EVENT_DRAW, DRAW_BEGIN}, {EVENT_DRAW, DRAW_NORMAL},
    {EVENT_DRAW, DRAW_END},    {EVENT_DRAW, DRAW_GUI},
};
constexpr const char* kCk34StepObjects[] = {"obj_s34"};

std::vector<std::string> g_ck34StepLog;
std::function<void(CInstance*, int32_t, int32_t)> g_ck34StepAct;

std::string Ck34Step_Name(int32_t type, int32_t sub)
{
    if (type == EVENT_DRAW)
        return sub == DRAW_BEGIN ? "drawbegin" : sub == DRAW_END ? "drawend" : sub == DRAW_GUI ? "gui" : "draw";
    return EventGame_KindName(type, sub);
}

void Ck34Step_Event(CInstance* self, CInstance*)
{
    g_ck34StepLog.push_back(std::to_string(self->m_id) + ":" + Ck34Step_Name(g_CurrentEventType, g_CurrentEventNumber));
    if (g_ck34StepAct) g_ck34StepAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Ck34Step_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk34StepObjects, kCk34StepEvents);
    return names;
}

// One room: 100001 (the one that acts) and 100002.
struct Ck34StepGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck34StepLog.clear();
        g_ck34StepAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("s34"));
        PackGame g = EventGame_Make("Phases", 320, 240, 1, Ck34Step_RowNames());
        EventGame_AddObjects(g, kCk34StepObjects, kCk34StepEvents);
        g.rooms = {EventGame_Room("s34_room", 320, 240, {{10, 20, 0, 100001}, {30, 40, 0, 100002}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34Step_RowNames, Ck34Step_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        g_ck34StepLog.clear();
    }
    void TearDown() override
    {
        g_ck34StepAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // The logged events of the instances whose id starts so ("" for all).
    static std::string Of(const std::string& id)
    {
        std::string s;
        for (const std::string& e : g_ck34StepLog)
            if (e.rfind(id, 0) == 0) s += e.substr(e.find(':') + 1) + " ";
        return s;
    }
};

struct Ck34StepPhaseCase {
    const char* phase;
    const char* made;       // the events of an instance made there, this frame
    const char* destroyed;  // the events of 100002 destroyed there, this frame
};

struct Ck34StepPhase : Ck34StepGame, testing::WithParamInterface<Ck34StepPhaseCase> {};

TEST_P(Ck34StepPhase, MadeAndDestroyedInstancesGetTheLaterBatchesOnly)
{
    const Ck34StepPhaseCase c = GetParam();
    const std::string phase = c.phase;
    Instance_FindById(100001)->SetAlarm(0, 1);
    int32_t made = -1;
    g_ck34StepAct = [phase, &made](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001 || Ck34Step_Name(type, sub) != phase || made >= 0) return;
        made = static_cast<int32_t>(Call("instance_create_depth", {Num(5), Num(5), Num(0), Num(0)}, self));
        Call("instance_destroy", {Num(100002)}, self);
    };
    ASSERT_TRUE(Run_Step());
    ASSERT_GE(made, 0);
    EXPECT_EQ(Of(std::to_string(made)), c.made) << phase;
    EXPECT_EQ(Of("100002"), c.destroyed) << phase;
    // The next frame the made instance runs every batch.
    g_ck34StepLog.clear();
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Of(std::to_string(made)), "begin step end drawbegin draw drawend gui ");
    EXPECT_EQ(Of("100002"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Batches, Ck34StepPhase,
    testing::Values(Ck34StepPhaseCase{"begin", "create step end drawbegin draw drawend gui ", "destroy "},
                    Ck34StepPhaseCase{"alarm", "create step end drawbegin draw drawend gui ", "begin destroy "},
                    Ck34StepPhaseCase{"step", "create end drawbegin draw drawend gui ", "begin destroy "},
                    Ck34StepPhaseCase{"end", "create drawbegin draw drawend gui ", "begin step destroy "},
                    Ck34StepPhaseCase{"drawbegin", "create draw drawend gui ", "begin step end destroy "},
                    Ck34StepPhaseCase{"gui", "create ", "begin step end drawbegin draw drawend destroy "}),
    [](const testing::TestParamInfo<Ck34StepPhaseCase>& i) { return std::string(i.param.phase); });

// Deactivated in one batch, an instance sits out the rest of the frame's
// batches; activated again in a later batch of the same frame, it rejoins its
// object's lists when that batch ends and takes part from the next batch on
// (the draw events count as batches of their own), and the frame after in
// every batch.
struct Ck34StepActivationCase {
    const char* off;
    const char* on;
    const char* events;  // 100002's events in that frame
};

struct Ck34StepActivation : Ck34StepGame, testing::WithParamInterface<Ck34StepActivationCase> {};

TEST_P(Ck34StepActivation, SitsOutTheBatchesBetween)
{
    const Ck34StepActivationCase c = GetParam();
    const std::string off = c.off, on = c.on;
    g_ck34StepAct = [off, on](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001) return;
        const std::string name = Ck34Step_Name(type, sub);
        if (name == off) Call("instance_deactivate_object", {Num(100002)}, self);
        if (name == on) Call("instance_activate_object", {Num(100002)}, self);
    };
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Of("100002"), c.events) << off << " to " << on;
    g_ck34StepAct = nullptr;
    g_ck34StepLog.clear();
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Of("100002"), "begin step end drawbegin draw drawend gui ");
}

INSTANTIATE_TEST_SUITE_P(Batches, Ck34StepActivation,
                         testing::Values(Ck34StepActivationCase{"begin", "end", "drawbegin draw drawend gui "},
                                         Ck34StepActivationCase{"step", "drawbegin", "begin draw drawend gui "},
                                         Ck34StepActivationCase{"end", "gui", "begin step "}),
                         [](const testing::TestParamInfo<Ck34StepActivationCase>& i) {
                             return std::string(i.param.off) + "_" + i.param.on;
                         });

// A room change asked for in a draw event: the later draw events of the
// frame run for no instance, and the room starts again at the frame's end.
struct Ck34StepDrawChange : Ck34StepGame, testing::WithParamInterface<const char*> {};

TEST_P(Ck34StepDrawChange, LaterDrawEventsDoNotRun)
{
    const std::string from = GetParam();
    bool asked = false;
    g_ck34StepAct = [from, &asked](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001 || Ck34Step_Name(type, sub) != from || asked) return;
        asked = true;
        Call("room_restart", {}, self);
    };
    ASSERT_TRUE(Run_Step());
    ASSERT_TRUE(asked);
    const std::vector<std::string> order = {"drawbegin", "draw", "drawend", "gui"};
    std::string log;
    for (const std::string& e : g_ck34StepLog) log += e + " ";
    bool past = false;
    for (const std::string& e : order) {
        if (past) {
            EXPECT_EQ(log.find(":" + e + " "), std::string::npos) << e << " in " << log;
        }
        if (e == from) past = true;
    }
    // The room started again: both instances made anew, then a whole frame.
    EXPECT_NE(log.find("100001:create 100002:create"), std::string::npos) << log;
    g_ck34StepAct = nullptr;
    g_ck34StepLog.clear();
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Of("100001"), "begin step end drawbegin draw drawend gui ");
}

INSTANTIATE_TEST_SUITE_P(Events, Ck34StepDrawChange, testing::Values("drawbegin", "draw", "drawend", "gui"));

}  // namespace
