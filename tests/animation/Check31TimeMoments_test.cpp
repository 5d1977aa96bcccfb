// An instance's timeline against a plain model of its step: the moments a
// step passes run once each, ascending forwards from the position (or, at
// speed 0, from the previous step's position) and descending backwards, while
// the moments themselves add and clear moments of the running timeline and
// move the position, and the game changes position, speed and looping between
// steps. The model finds each next moment by step number: the first above the
// one that ran (below it, backwards).
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "animation/TimeLine.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "runner/Run_GameStep.h"

using namespace objtest;

namespace {

// What a moment does once it has logged its step; set by the test.
std::function<void(int32_t step)> g_check31TimeMomentAct;
std::vector<int32_t> g_check31TimeMomentsRan;

void Check31TimeMomentRan()
{
    const int32_t step = g_CurrentEventNumber;
    g_check31TimeMomentsRan.push_back(step);
    if (g_check31TimeMomentAct) g_check31TimeMomentAct(step);
}
// A moment from the data file and one added at run time (a built-in's id).
void Check31TimeDataMoment(CInstance*, CInstance*) { Check31TimeMomentRan(); }
void Check31TimeAddedMoment(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Check31TimeMomentRan(); }
constexpr const char* kCheck31TimeMomentBuiltin = "check31time_moment";

struct Check31TimeMomentModel {
    std::set<int32_t> steps;
    float position = 0, prev = 0, speed = 1;
    bool loop = false;
    std::vector<int32_t> ran;
    std::function<void(int32_t)> act;

    void Run(int32_t step)
    {
        ran.push_back(step);
        if (act) act(step);
    }
    void Step()
    {
        if (steps.empty()) return;
        const float pos = position, s = speed;
        float end;
        if (s >= 0) {
            end = s == 0 ? pos : pos + s;
            const float from = s == 0 ? prev : pos;
            auto it = std::find_if(steps.begin(), steps.end(), [from](int32_t t) { return t >= from; });
            while (it != steps.end() && static_cast<float>(*it) < end) {
                const int32_t at = *it;
                Run(at);
                it = steps.upper_bound(at);
            }
        } else {
            end = pos + s;
            auto below = [this](float limit, bool inclusive) -> const int32_t* {
                const int32_t* best = nullptr;
                for (const int32_t& t : steps)
                    if (inclusive ? t <= limit : t < limit) best = &t;
                return best;
            };
            int32_t at = 0;
            for (const int32_t* t = below(pos, true); t && static_cast<float>(*t) > end;
                 t = below(static_cast<float>(at), false)) {
                at = *t;
                Run(at);
            }
        }
        if (position == pos) position = end;
        prev = pos;
        if (loop) {
            const float last = steps.empty() ? 0 : static_cast<float>(*steps.rbegin());
            if (s >= 0 && position > last) position = 0;
            else if (s < 0 && position < 0) position = last;
        }
    }
};

struct Check31TimeMoments : GameTest {
    CInstance* inst = nullptr;
    int32_t addedId = -1;
    std::mt19937 rng{3131};

    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin(kCheck31TimeMomentBuiltin) < 0)
            Function_Add(kCheck31TimeMomentBuiltin, Check31TimeAddedMoment, 0);
        addedId = Function_FindBuiltin(kCheck31TimeMomentBuiltin);
        PackGame g = TickerTimelineGame({PackTimeline{"tl_moments", {{1, 0}, {2, 0}, {4, 0}, {7, 0}, {9, 0}}}});
        Table().assign(1, Check31TimeDataMoment);
        ASSERT_TRUE(LoadPacked(g, nullptr));
        Object_RebuildEventLists();
        inst = Create(0);
        inst->SetTimelineIndex(0);
        inst->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    }
    void TearDown() override
    {
        g_check31TimeMomentAct = nullptr;
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    float Position() { return static_cast<float>(Int(-4, 30)) / 2; }

    // What a moment does: drawn from the frame, its step and its place in the
    // frame's calls, so that the engine's run and the model's draw alike.
    struct Act {
        int32_t what = 0, step = 0;
        float position = 0;
    };
    std::vector<Act> ActsOf(int32_t frame, int32_t step, int32_t nth)
    {
        std::mt19937 saved = rng;
        rng.seed(static_cast<uint32_t>(frame * 131 + step * 7 + nth * 100003 + 17));
        std::vector<Act> acts;
        const int32_t n = Int(0, 2) == 0 ? Int(1, 2) : 0;
        for (int32_t i = 0; i < n; ++i) {
            Act a;
            a.what = Int(0, 20);
            a.step = Int(1, 14);
            a.position = Position();
            acts.push_back(a);
        }
        rng = saved;
        return acts;
    }
    void OnEngine(const Act& a)
    {
        using ds_test::V;
        if (a.what < 8) ds_test::Call("timeline_moment_add_script", {V(0), V(a.step), V(addedId)});
        else if (a.what < 16) ds_test::Call("timeline_moment_clear", {V(0), V(a.step)});
        else if (a.what < 20) inst->SetTimelinePosition(a.position);
        else ds_test::Call("timeline_clear", {V(0)});
    }
    static void OnModel(Check31TimeMomentModel& m, const Act& a)
    {
        if (a.what < 8) m.steps.insert(a.step);
        else if (a.what < 16) m.steps.erase(a.step);
        else if (a.what < 20) m.position = a.position;
        else m.steps.clear();
    }
    std::vector<int32_t> EngineSteps() const
    {
        std::vector<int32_t> out;
        const CTimeLine* t = TimeLine_Get(0);
        for (int32_t i = 0; i < t->GetMomentCount(); ++i) out.push_back(t->GetMomentTime(i));
        return out;
    }
};

}  // namespace

TEST_F(Check31TimeMoments, EveryStepRunsTheMomentsTheModelRuns)
{
    Check31TimeMomentModel model;
    model.steps = {1, 2, 4, 7, 9};
    int32_t frame = 0, nth = 0;
    g_check31TimeMomentAct = [&](int32_t step) {
        for (const Act& a : ActsOf(frame, step, nth++)) OnEngine(a);
    };
    model.act = [&](int32_t step) {
        for (const Act& a : ActsOf(frame, step, nth++)) OnModel(model, a);
    };
    static const float speeds[] = {0, 0.5f, 1, 2, 3, 7, -0.5f, -1, -2, -5};
    size_t ranTotal = 0;
    for (frame = 0; frame < 3000 && !HasFailure(); ++frame) {
        // The game between steps.
        if (Int(0, 5) == 0) {
            const float p = Position();
            inst->SetTimelinePosition(p);
            model.position = p;
        }
        if (Int(0, 7) == 0) {
            const float s = speeds[Int(0, 9)];
            inst->SetTimelineSpeed(s);
            model.speed = s;
        }
        if (Int(0, 11) == 0) {
            model.loop = !model.loop;
            if (model.loop) inst->m_instanceFlags |= INSTANCE_TIMELINE_LOOP;
            else inst->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
        }
        if (model.steps.size() < 3) {
            const int32_t s = Int(1, 14);
            ds_test::Call("timeline_moment_add_script", {ds_test::V(0), ds_test::V(s), ds_test::V(addedId)});
            model.steps.insert(s);
        }

        g_check31TimeMomentsRan.clear();
        model.ran.clear();
        nth = 0;
        Instance_UpdateTimelines();
        nth = 0;
        model.Step();
        ranTotal += model.ran.size();
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(g_check31TimeMomentsRan, model.ran);
        ASSERT_EQ(inst->m_pathTimeline->timelinePosition, model.position);
        ASSERT_EQ(EngineSteps(), std::vector<int32_t>(model.steps.begin(), model.steps.end()));
    }
    EXPECT_GT(ranTotal, 1000u);
}

// A moment that clears the moments below its own leaves the index it ran at
// past the end of the list: the next moment is still found by its step, so
// step 0 does not run twice backwards and a moment it adds ahead runs.
TEST_F(Check31TimeMoments, AMomentAtStepZeroClearingTheOnesBelowItRunsOnce)
{
    using ds_test::V;
    struct Case {
        float position, speed;
        std::vector<int32_t> ran;
    };
    const Case cases[] = {{0, -5, {0}}, {-5, 10, {-3, -1, 0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        ds_test::Call("timeline_clear", {V(0)});
        for (const int32_t s : {-3, -1, 0}) ds_test::Call("timeline_moment_add_script", {V(0), V(s), V(addedId)});
        g_check31TimeMomentAct = [&](int32_t step) {
            if (step != 0) return;
            ds_test::Call("timeline_moment_clear", {V(0), V(-3)});
            ds_test::Call("timeline_moment_clear", {V(0), V(-1)});
            if (c.speed > 0) ds_test::Call("timeline_moment_add_script", {V(0), V(2), V(addedId)});
        };
        inst->SetTimelinePosition(c.position);
        inst->SetTimelineSpeed(c.speed);
        inst->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
        g_check31TimeMomentsRan.clear();
        Instance_UpdateTimelines();
        EXPECT_EQ(g_check31TimeMomentsRan, c.ran);
    }
}

// At speed 0 a step runs the moments between where the frame began and where
// its Begin Step left the position: a jump made after the timelines' step
// (in the Step event, say) runs none in the next frame.
TEST_F(Check31TimeMoments, AtSpeedZeroOnlyAJumpOfTheBeginStepRunsMoments)
{
    using ds_test::V;
    ds_test::Call("timeline_clear", {V(0)});
    ds_test::Call("timeline_moment_add_script", {V(0), V(5), V(addedId)});
    inst->SetTimelinePosition(0);
    inst->SetTimelineSpeed(0);
    inst->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
    // Each frame: the frame's start, what its Begin Step sets (NaN: nothing),
    // the timelines' step, then what the Step event sets.
    struct Frame {
        float beginStep, step;
        std::vector<int32_t> ran;
    };
    const float none = std::nanf("");
    const Frame frames[] = {{none, 10, {}}, {none, none, {}}, {2, none, {}}, {7, none, {5}}, {none, none, {}}};
    int32_t n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(n++));
        g_check31TimeMomentsRan.clear();
        ASSERT_TRUE(Run_AdvanceInstances(g_RunRoom));
        if (!std::isnan(f.beginStep)) inst->SetTimelinePosition(f.beginStep);
        Instance_UpdateTimelines();
        if (!std::isnan(f.step)) inst->SetTimelinePosition(f.step);
        EXPECT_EQ(g_check31TimeMomentsRan, f.ran);
    }
}
