// Time sources against a plain model of their rules: every source keeps its
// own elapsed time and the time of its latest step, a step adds time down the
// trees and then walks a copy of each child list. Random built-in calls
// between frames and inside callbacks (made, destroyed, started, stopped,
// paused, reset, reconfigured, call_later and call_cancel) must give the same
// callbacks in the same order and the same values read back as the model.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace check31time_model {

using namespace timesource_test;

// One source of the model; the roots are sources of kind 0 or 1.
struct Check31TimeNode {
    int32_t index = 0;
    // Kinds 0 and 1 are roots, 2 is a source made by Create, 3 one made by CallLater. Most
    // built-ins test the kind to decide whether they may touch the source.
    int32_t kind = 2;
    Check31TimeNode* parent = nullptr;
    std::vector<Check31TimeNode*> children;
    // 0 is not started, 1 running, 2 paused, 3 stopped or finished. Time is added to a source in
    // state 1 and to no other.
    int32_t state = 0;
    // Microseconds when units is 0, game steps when units is 1. elapsed can be below zero after an
    // early expiry, and pendingDelta holds the length of the latest step in microseconds whatever
    // the units.
    int64_t elapsed = 0, period = 1, pendingDelta = 0;
    int32_t units = 0, expiry = 1;
    // A count of -1 repeats without end: Expire lowers repsRemaining only while it is above 0, so
    // -1 never reaches the 0 that finishes a source.
    int64_t reps = 1, repsRemaining = 1, repsCompleted = 0;
    // pending marks a source whose removal waits until Update reaches it. dead marks one already
    // taken out of the tree, though its node stays in the model's list.
    bool pending = false, inCallback = false, dead = false;
};

// What a callback of the model or of the engine did: one line per call.
using Check31TimeLog = std::vector<std::string>;

// The built-ins change the trees at once, except that destroying a source whose callback runs is
// put off. Frame then moves time and runs callbacks, which call the built-ins again through act,
// so the walk must bear changes made underneath it.
struct Check31TimeModel {
    std::vector<std::unique_ptr<Check31TimeNode>> all;  // never freed: pointers compare exactly
    Check31TimeNode* roots[3];
    int32_t next = 0;
    int32_t step = 0;
    Check31TimeLog log;
    // Called from within Expire with the source's index and how many callbacks it has had,
    // counting from 1. The test uses it to run the drawn calls on the model.
    std::function<void(int32_t index, int32_t calls)> act;
    std::unordered_map<int32_t, int32_t> callsOf;

    Check31TimeModel()
    {
        for (int32_t i = 0; i < 3; ++i) {
            // The roots take indices 0, 1 and 2, so the first source made gets 3, the number
            // nextTag starts from. roots[2] holds the call_later sources.
            roots[i] = New(i == 1 ? 1 : 0);
        }
        roots[1]->state = 1;
    }
    Check31TimeNode* New(int32_t kind)
    {
        all.push_back(std::make_unique<Check31TimeNode>());
        Check31TimeNode* n = all.back().get();
        n->index = next++;
        n->kind = kind;
        return n;
    }
    static Check31TimeNode* FindIn(Check31TimeNode* s, int32_t index)
    {
        if (s->index == index) return s;
        for (Check31TimeNode* c : s->children)
            if (Check31TimeNode* f = FindIn(c, index)) return f;
        return nullptr;
    }
    // roots[2] is left out, so a call_later source cannot be reached by index through the ordinary
    // built-ins. A source awaiting removal is hidden too, which also stops new children being made
    // under it.
    Check31TimeNode* Find(int32_t index)
    {
        Check31TimeNode* f = FindIn(roots[0], index);
        if (!f) f = FindIn(roots[1], index);
        if (f && f->kind >= 2 && f->pending) return nullptr;
        return f;
    }
    static void Kill(Check31TimeNode* s)
    {
        s->dead = true;
        for (Check31TimeNode* c : s->children) Kill(c);
    }
    // Takes c and everything below it out of the tree. If c is no longer a child of parent nothing
    // happens, so a second removal is harmless.
    static void Remove(Check31TimeNode* parent, Check31TimeNode* c)
    {
        auto it = std::find(parent->children.begin(), parent->children.end(), c);
        if (it == parent->children.end()) return;
        parent->children.erase(it);
        Kill(c);
    }
    // Sets the descendants but not s itself; callers set that one separately.
    static void SetStates(Check31TimeNode* s, int32_t state)
    {
        for (Check31TimeNode* c : s->children) {
            c->state = state;
            SetStates(c, state);
        }
    }
    static int64_t PeriodOf(double period, int32_t units)
    {
        const double lowest = units == 0 ? 1e-6 : 1.0;
        // Written as a negated comparison so that NaN also falls to the lowest period. With units
        // 0, 0.005 seconds becomes 5000; with units 1, a period of 0 becomes 1. The result is
        // therefore at least 1, which the modulo in Expire needs.
        if (!(period >= lowest)) period = lowest;
        if (units == 0) period *= 1000000.0;
        return static_cast<int64_t>(period);
    }
    static void Configure(Check31TimeNode* s, double period, int32_t units, int64_t reps, int32_t expiry)
    {
        s->period = PeriodOf(period, units);
        s->units = units;
        s->reps = reps;
        s->expiry = expiry;
        s->state = 0;
        // The whole subtree goes back to not started, but the descendants keep their elapsed time
        // and repetitions.
        SetStates(s, 0);
        s->elapsed = 0;
        s->repsRemaining = reps;
        s->repsCompleted = 0;
    }
    static Check31TimeNode* FindRunning(Check31TimeNode* s)
    {
        if (s->kind >= 2 && s->inCallback) return s;
        for (Check31TimeNode* c : s->children)
            if (Check31TimeNode* f = FindRunning(c)) return f;
        return nullptr;
    }
    // Roots are passed over because they stay for the life of the model; the sources below them
    // are still marked when recursive is set.
    static void Mark(Check31TimeNode* s, bool recursive)
    {
        if (s->kind >= 2) s->pending = true;
        if (!recursive) return;
        for (Check31TimeNode* c : s->children) Mark(c, true);
    }

    // The built-ins.
    int32_t Create(int32_t parent, double period, int32_t units, int64_t reps, int32_t expiry)
    {
        Check31TimeNode* p = Find(parent);
        // The parent is checked before New is called, so a failed creation uses up no index and
        // both sides keep the same numbering.
        if (!p) return -1;
        Check31TimeNode* s = New(2);
        s->parent = p;
        Configure(s, period, units, reps, expiry);
        p->children.push_back(s);
        return s->index;
    }
    int32_t CallLater(double period, int32_t units, bool loop)
    {
        Check31TimeNode* s = New(3);
        s->parent = roots[2];
        Configure(s, period, units, loop ? -1 : 1, 1);
        // Runs from the moment it is made, with no Start call, unlike a source from Create.
        s->state = 1;
        roots[2]->children.push_back(s);
        return s->index;
    }
    void DestroySingle(Check31TimeNode* s)
    {
        // A source cannot be taken out while its own callback runs, so it is marked and Update
        // removes it once the callback has returned.
        if (s->inCallback) Mark(s, false);
        else Remove(s->parent, s);
    }
    void Destroy(int32_t index, bool tree)
    {
        Check31TimeNode* s = Find(index);
        if (!s) return;
        if (tree) {
            // One running callback anywhere in the subtree puts off the removal of all of it.
            // Otherwise a root loses its children but stays, and an ordinary source goes with its
            // subtree.
            if (FindRunning(s)) Mark(s, true);
            else if (s->kind < 2) {
                for (Check31TimeNode* c : s->children) Kill(c);
                s->children.clear();
            } else {
                Remove(s->parent, s);
            }
            return;
        }
        // Without the tree flag, a root or a source that still has children is left alone.
        if (s->kind < 2 || !s->children.empty()) return;
        DestroySingle(s);
    }
    void CallCancel(int32_t index)
    {
        // Uses FindIn rather than Find, so it sees the tree Find skips and also sources already
        // marked. Index 2 finds the root itself, which the kind test turns away.
        Check31TimeNode* s = FindIn(roots[2], index);
        if (!s || s->kind < 2) return;
        DestroySingle(s);
    }
    void Start(int32_t index)
    {
        Check31TimeNode* s = Find(index);
        if (!s || s->kind == 0 || s->kind == 3) return;
        // Starting a finished source gives it a full set of repetitions again; repsCompleted is
        // kept and goes on counting.
        if (s->kind == 2 && s->repsRemaining == 0) {
            s->repsRemaining = s->reps;
            s->elapsed = 0;
        }
        s->state = 1;
        // Descendants get the state but not the refill above. A finished one still has elapsed
        // equal to its period, so it expires again when the next update reaches it.
        SetStates(s, 1);
    }
    static void PauseTree(Check31TimeNode* s, int32_t from, int32_t to)
    {
        // Only sources in exactly the from state change: pausing leaves unstarted and stopped ones
        // as they are, and resuming wakes only paused ones. The walk goes on below a source that
        // did not match.
        if (s->state == from) s->state = to;
        for (Check31TimeNode* c : s->children) PauseTree(c, from, to);
    }
    void Pause(int32_t index, bool resume)
    {
        Check31TimeNode* s = Find(index);
        if (!s || s->kind == 0 || s->kind == 3) return;
        PauseTree(s, resume ? 2 : 1, resume ? 1 : 2);
    }
    static void StopTree(Check31TimeNode* s)
    {
        // A finished source keeps elapsed at its period, so its time remaining still reads 0,
        // while one stopped midway goes back to a full period.
        if (s->state != 0 && s->repsRemaining != 0) {
            s->state = 3;
            s->elapsed = 0;
        }
        for (Check31TimeNode* c : s->children) StopTree(c);
    }
    void Stop(int32_t index)
    {
        Check31TimeNode* s = Find(index);
        if (s && s->kind >= 2) StopTree(s);
    }
    void Reset(int32_t index)
    {
        Check31TimeNode* s = Find(index);
        if (!s || s->kind < 2) return;
        // The descendants lose only their state; repetitions and elapsed time are restored for
        // this source alone.
        SetStates(s, 0);
        s->state = 0;
        s->repsRemaining = s->reps;
        s->elapsed = 0;
        s->repsCompleted = 0;
    }
    void Reconfigure(int32_t index, double period, int32_t units, int64_t reps, int32_t expiry)
    {
        Check31TimeNode* s = Find(index);
        if (s && s->kind >= 2) Configure(s, period, units, reps, expiry);
    }

    // The frame.
    static void AddTime(Check31TimeNode* s, int64_t delta)
    {
        // Stored for sources that are not running as well, since a callback may start one before
        // Update reaches it and the early expiry test reads this value. A source counting steps
        // gains 1 however long the step was.
        s->pendingDelta = delta;
        if (s->state == 1) s->elapsed += s->units == 0 ? delta : 1;
        for (Check31TimeNode* c : s->children) AddTime(c, delta);
    }
    static void Propagate(Check31TimeNode* root)
    {
        // The root's own state is not looked at here; each child's state decides whether it gains
        // time. Clearing the sum afterwards keeps it from being handed out twice.
        for (Check31TimeNode* c : root->children) AddTime(c, root->pendingDelta);
        root->pendingDelta = 0;
    }
    void Expire(Check31TimeNode* s)
    {
        // The counts, state and elapsed time are settled before the callback, so that the callback
        // reads the new values and what it changes, such as restarting its own source, is not
        // overwritten.
        ++s->repsCompleted;
        if (s->repsRemaining > 0) --s->repsRemaining;
        if (s->repsRemaining == 0) {
            s->elapsed = s->period;
            // A call_later source that is done is marked here and removed by Update after its
            // callback.
            if (s->kind == 3) s->pending = true;
            else s->state = 3;
        } else {
            // An early expiry carries the time it was short: elapsed 16667 of period 20000 becomes
            // -3333. A late one keeps the remainder: 33333 of 10000 becomes 3333, with one
            // callback although three periods went by.
            s->elapsed = s->elapsed < s->period ? s->elapsed - s->period : s->elapsed % s->period;
        }
        s->inCallback = true;
        log.push_back(std::to_string(step) + ":" + std::to_string(s->index));
        const int32_t calls = ++callsOf[s->index];
        if (act) act(s->index, calls);
        s->inCallback = false;
    }
    void Update(Check31TimeNode* s)
    {
        // Callbacks may add or remove children during the walk. Sources added to this list wait
        // for the next step, and removed ones are skipped by the search below; the copied pointers
        // stay valid because nodes are not freed.
        const std::vector<Check31TimeNode*> copy = s->children;
        for (Check31TimeNode* c : copy) {
            if (std::find(s->children.begin(), s->children.end(), c) == s->children.end()) continue;
            // A callback that destroys a root's whole tree also marks siblings walked before it.
            // They stay in the list until the next step, when they go here without expiring.
            if (c->pending) {
                Remove(s, c);
                continue;
            }
            if (c->state == 1) {
                if (c->elapsed >= c->period) {
                    Expire(c);
                } else if (c->expiry == 0 && c->units == 0) {
                    const int64_t missing = c->period - c->elapsed;
                    // Expires early when this step is nearer to the period than the next one of
                    // equal length would be. With period 20000 and steps of 16667, 3333 is missing
                    // now against 13334 too much next time, so it runs now. With period 30000,
                    // 13333 is missing against 3334 too much, so it waits.
                    if (missing <= c->pendingDelta && missing < c->elapsed + c->pendingDelta - c->period) Expire(c);
                }
            }
            // Children are walked whatever the state of their parent, and after its callback, so
            // they see what that callback did.
            Update(c);
            if (c->pending) Remove(s, c);
        }
    }
    void Frame(int64_t us, bool gameStep)
    {
        ++step;
        roots[0]->pendingDelta += us;
        roots[2]->pendingDelta += us;
        // Without a game step the time stays summed in roots 0 and 2, while root 1 gets none of
        // it. Frames of 10000 and then 16667, with a game step only in the second, hand 26667 to
        // roots 0 and 2 and 16667 to root 1.
        if (!gameStep) return;
        Propagate(roots[0]);
        Propagate(roots[2]);
        roots[1]->pendingDelta += us;
        Propagate(roots[1]);
        // All three trees have received their time before the first callback runs. The order 0, 2,
        // 1 fixes the order of the log.
        for (int32_t r : {0, 2, 1}) Update(roots[r]);
    }
    int32_t CountLive() const
    {
        int32_t n = 0;
        // Sources marked for removal still count until they are taken out, and so do call_later
        // sources; the roots do not.
        for (const auto& s : all) n += !s->dead && s->kind >= 2;
        return n;
    }
};

struct Check31TimeModelTest : TimeSourceFixture {
    std::mt19937 rng{31};
    Check31TimeModel model;
    std::vector<int32_t> made;  // the indices handed out, as both sides know them
    Check31TimeLog engineLog;

    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    // One built-in call, given by numbers drawn before either side runs it.
    struct Op {
        int32_t what = 0, target = 0, units = 0, reps = 1, expiry = 1;
        bool start = false;  // a new source is started at once, as a game mostly does
        double period = 1;
    };
    // Draws every field, even those the chosen call does not use, so one Op can be handed to
    // either side without further random numbers.
    Op Draw(const std::vector<int32_t>& known, int32_t self, int32_t what)
    {
        Op op;
        op.what = what;
        // -1 picks self, 0 and 1 pick those roots, and from 2 on an entry of known: with five
        // known sources k runs to 6, which is known[4]. Destroyed sources stay in that list, so
        // calls on dead indices are tried as well.
        const int32_t k = Int(-1, static_cast<int32_t>(known.size()) + 1);
        op.target = k < 0 ? self : k < 2 ? k : known[static_cast<size_t>(k - 2)];
        op.units = Int(0, 1);
        static const double seconds[] = {0.005, 0.01, 0.02, 0.03, 0.05, 0.04};
        op.period = op.units == 0 ? seconds[Int(0, 5)] : Int(1, 3);
        op.reps = Int(0, 2) == 0 ? -1 : Int(1, 3);
        op.expiry = Int(0, 1);
        op.start = Int(0, 3) != 0;
        return op;
    }
    // Which call: a third of them make a source.
    int32_t What() { return Int(0, 2) == 0 ? 0 : Int(1, 11); }
    static TV Tag(int32_t index) { return timesource_test::Tag(index); }

    // The call on the engine; the new index when one is made.
    int32_t OnEngine(const Op& op, int32_t tag)
    {
        const TV t(op.target);
        switch (op.what) {
        case 0: {
            const TV made = TsCall("time_source_create",
                                   {t, TV(op.period), TV(op.units), Method(), Tag(tag), TV(op.reps), TV(op.expiry)});
            if (op.start && made.Num() >= 0) TsCall("time_source_start", {made});
            return static_cast<int32_t>(made.Num());
        }
        case 1: TsCall("time_source_destroy", {t}); break;
        case 2: TsCall("time_source_destroy", {t, TV(true)}); break;
        case 3:
        // Two of the numbers start a source, so starting is drawn twice as often as stopping or
        // pausing. OnModel must keep the same numbering.
        case 4: TsCall("time_source_start", {t}); break;
        case 5: TsCall("time_source_stop", {t}); break;
        case 6: TsCall("time_source_pause", {t}); break;
        case 7: TsCall("time_source_resume", {t}); break;
        case 8: TsCall("time_source_reset", {t}); break;
        case 9:
            TsCall("time_source_reconfigure",
                   {t, TV(op.period), TV(op.units), Method(), Tag(op.target), TV(op.reps), TV(op.expiry)});
            break;
        case 10: {
            // call_later takes no arguments: its callback tells itself by index
            const TV made = TsCall("call_later", {TV(op.period), TV(op.units), LaterMethod(), TV(op.reps < 0)});
            return static_cast<int32_t>(made.Num());
        }
        case 11: TsCall("call_cancel", {t}); break;
        }
        return -1;
    }
    int32_t OnModel(const Op& op)
    {
        switch (op.what) {
        case 0: {
            const int32_t made = model.Create(op.target, op.period, op.units, op.reps, op.expiry);
            if (op.start && made >= 0) model.Start(made);
            return made;
        }
        case 1: model.Destroy(op.target, false); break;
        case 2: model.Destroy(op.target, true); break;
        case 3:
        case 4: model.Start(op.target); break;
        case 5: model.Stop(op.target); break;
        case 6: model.Pause(op.target, false); break;
        case 7: model.Pause(op.target, true); break;
        case 8: model.Reset(op.target); break;
        case 9: model.Reconfigure(op.target, op.period, op.units, op.reps, op.expiry); break;
        case 10: return model.CallLater(op.period, op.units, op.reps < 0);
        case 11: model.CallCancel(op.target); break;
        }
        return -1;
    }

    // call_later sources: a callback without arguments that finds its own
    // index as the source whose callback runs.
    static TV LaterMethod();

    // The ops a callback runs, drawn from the callback's index and count so
    // that both sides draw the same.
    std::vector<Op> CallbackOps(int32_t index, int32_t calls, const std::vector<int32_t>& known)
    {
        // The shared generator is put back afterwards, so the draws between frames do not depend
        // on how many callbacks ran.
        std::mt19937 saved = rng;
        rng.seed(static_cast<uint32_t>(index * 7919 + calls * 104729 + stepSeed));
        std::vector<Op> ops;
        // One callback in four makes calls, one or two of them; the others only log.
        const int32_t n = Int(0, 3) == 0 ? Int(1, 2) : 0;
        for (int32_t i = 0; i < n; ++i) ops.push_back(Draw(known, index, What()));
        rng = saved;
        return ops;
    }
    uint32_t stepSeed = 0;
    // What callbacks may pick from, fixed for the frame. The engine's whole frame runs before the
    // model's, so a list growing on the way would give the two sides different draws.
    std::vector<int32_t> frameKnown;
    std::unordered_map<int32_t, int32_t> engineCalls;
    int32_t nextTag = 3;
    std::vector<int32_t> newThisFrame;

    // A failed ASSERT leaves only this function; the HasFailure() test in the frame loop then ends
    // the run.
    void CompareTrees()
    {
        ASSERT_EQ(TimeSource_CountLive(), model.CountLive()) << "step " << model.step;
        for (const auto& node : model.all) {
            const Check31TimeNode* m = node.get();
            if (m->kind < 2) continue;
            const int32_t i = m->index;
            // A call_later source must read as not existing, like a dead or marked one. Here such
            // sources are checked through the live count alone; their callbacks are compared in
            // the log.
            const bool visible = !m->dead && m->kind == 2 && !m->pending;
            SCOPED_TRACE("source " + std::to_string(i) + " step " + std::to_string(model.step));
            ASSERT_EQ(Get("time_source_exists", i).Num() != 0, visible);
            if (!visible) continue;
            EXPECT_EQ(Get("time_source_get_state", i).Num(), m->state);
            EXPECT_EQ(Get("time_source_get_parent", i).Num(), m->parent->index);
            EXPECT_EQ(Get("time_source_get_reps_completed", i).Num(), m->repsCompleted);
            const TV left = Get("time_source_get_reps_remaining", i);
            if (m->repsRemaining == -1) EXPECT_TRUE(left.IsUndefined());
            else EXPECT_EQ(left.Num(), m->repsRemaining);
            // Clamped at 0 for a source past its period, for instance one paused by another
            // callback before its turn. After an early expiry it can exceed the period: elapsed
            // -3333 of 20000 leaves 23333, read back as 0.023333 seconds.
            const double remaining = static_cast<double>(std::max<int64_t>(m->period - m->elapsed, 0));
            EXPECT_DOUBLE_EQ(Get("time_source_get_time_remaining", i).Num(),
                             m->units == 1 ? remaining : remaining / 1000000.0);
            const TV kids = Get("time_source_get_children", i);
            std::vector<int32_t> got, want;
            for (int32_t k = 0; k < kids.v.pRefArray->length; ++k)
                got.push_back(static_cast<int32_t>(kids.v.pRefArray->items[k].val));
            // Compared in order, not as a set, since the order of the children decides the order
            // of callbacks.
            for (const Check31TimeNode* c : m->children) want.push_back(c->index);
            EXPECT_EQ(got, want);
        }
    }
};

// The fixture that runs now, for the callbacks.
Check31TimeModelTest* g_check31TimeModelRun = nullptr;

RValue* Check31TimeLaterCall(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    // The running call_later source: the one whose callback runs.
    const CConfigurableTimeSource* running = TimeSource_Root(2)->FindRunningSource();
    RValue index;
    // With no running source the index is -1, which no source of the model has, so the logs would
    // differ.
    RValue_InitReal(&index, running ? running->GetIndex() : -1);
    RValue* list[] = {&index};
    return TsRecordCall(self, other, result, 1, list);
}

TV Check31TimeModelTest::LaterMethod()
{
    TV m;
    Method_Create(&m.v, Check31TimeLaterCall, nullptr);
    return m;
}

// Calls between frames are drawn once and given to both sides. Calls inside callbacks are drawn
// separately by each side from the same seed, so they agree as long as the callbacks do.
TEST_F(Check31TimeModelTest, RandomCallsAndCallbacksMatchTheModel)
{
    g_check31TimeModelRun = this;
    ConsoleCapture quiet;
    // Both sides number from 3.
    ASSERT_EQ(model.next, 3);

    // The engine's callbacks: log, then the drawn ops through the built-ins.
    OnCall() = [this](const std::vector<double>& args) {
        const int32_t index = static_cast<int32_t>(args.at(0));
        const int32_t calls = ++engineCalls[index];
        engineLog.push_back(std::to_string(TsStep()) + ":" + std::to_string(index));
        for (const Op& op : CallbackOps(index, calls, frameKnown)) {
            // The index the new source should get is used as its tag before the call is made. If
            // nothing is made, the number is given back for the next call.
            const int32_t tag = nextTag++;
            const int32_t made = OnEngine(op, tag);
            if (made >= 0) EXPECT_EQ(made, tag);
            else --nextTag;
        }
    };
    model.act = [this](int32_t index, int32_t calls) {
        for (const Op& op : CallbackOps(index, calls, frameKnown)) {
            const int32_t made = OnModel(op);
            if (made >= 0) newThisFrame.push_back(made);
        }
    };

    static const int64_t lengths[] = {10000, 16667, 20000, 33333};
    for (int32_t frame = 0; frame < 800 && !HasFailure(); ++frame) {
        frameKnown = made;
        // A few calls between frames, on both sides.
        const int32_t between = Int(0, 2);
        for (int32_t k = 0; k < between; ++k) {
            const Op op =
                Draw(made, made.empty() ? 1 : made[static_cast<size_t>(Int(0, static_cast<int32_t>(made.size()) - 1))],
                     What());
            const int32_t tag = nextTag++;
            const int32_t engineMade = OnEngine(op, tag);
            const int32_t modelMade = OnModel(op);
            ASSERT_EQ(engineMade, modelMade) << "op " << op.what << " on " << op.target;
            if (modelMade >= 0) made.push_back(modelMade);
            else --nextTag;
        }
        frameKnown = made;
        stepSeed = static_cast<uint32_t>(frame);
        const int64_t us = lengths[Int(0, 3)];
        // About one frame in six has no game step, which exercises the time held back in roots 0
        // and 2.
        const bool gameStep = Int(0, 5) != 0;
        engineLog.clear();
        model.log.clear();
        newThisFrame.clear();
        // The engine first (its callbacks make sources with the tags the
        // model will hand out), then the model.
        Frame(us, gameStep);
        model.Frame(us, gameStep);
        ASSERT_EQ(engineLog, model.log) << "frame " << frame;
        // Sources made in callbacks join the list only now, when both sides have finished the
        // frame.
        for (int32_t m : newThisFrame) made.push_back(m);
        // Both sides must have used up the same number of indices, or the tags of the next frame
        // would no longer match.
        ASSERT_EQ(model.next, nextTag);
        CompareTrees();
    }
    // The run reached deep enough: many callbacks, many sources.
    size_t calls = 0;
    for (const auto& kv : model.callsOf) calls += static_cast<size_t>(kv.second);
    // Guards against a run that agrees merely because hardly anything happened.
    EXPECT_GT(calls, 5000u);
    EXPECT_GT(model.CountLive(), 20);
    OnCall() = nullptr;
    g_check31TimeModelRun = nullptr;
}

}  // namespace check31time_model
