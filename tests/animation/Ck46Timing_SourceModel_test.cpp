// Time sources against a plain model of their rules (a tree of records, time
// handed down source by source, each update pass over a copy of the child
// list): random trees, states and frame lengths, with callbacks that act on
// the trees while the passes run, must give the same calls in the same order
// and the same values through the getters after every frame.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace Ck46TimingModel {

using namespace timesource_test;

// ---------------------------------------------------------------------------
// The model

struct Ck46Node {
    int32_t kind = 0;  // 0 root, 1 game root, 2 configurable, 3 self-destructing
    int32_t index = 0;
    // 0 is initial, 1 running, 2 paused and 3 stopped. Only a source whose own state is 1 gains
    // elapsed time or expires, whatever the state of its parent.
    int32_t state = 0;
    // Microseconds for units 0, steps for units 1. elapsed drops below 0 after an early expiry,
    // see Expire.
    int64_t elapsed = 0, period = 1;
    int32_t units = 0;
    // -1 in reps and remaining means endless: Expire counts down only from above 0, so -1 never
    // reaches the 0 that ends a source.
    int64_t reps = 1, remaining = 1, completed = 0;
    int32_t expiry = 1;
    // A pending source stays in the tree until Update takes it out, because the running callback
    // or pass may still use it.
    bool pending = false, inCallback = false;
    // On a root, the time collected since it was last propagated; on other sources, the last share
    // handed down, by which Update judges an early expiry.
    int64_t pendingDelta = 0;
    // Not owning: the parent's children list owns the source, so erasing it there frees its whole
    // subtree.
    Ck46Node* parent = nullptr;
    std::vector<std::unique_ptr<Ck46Node>> children;
};

// A callback's run: the frame and the index of the source it ran for.
struct Ck46Call {
    int32_t frame;
    int32_t source;
    bool operator==(const Ck46Call&) const = default;
};

// What a callback does: drawn from the frame, the source and the calls so
// far in the frame, so that model and engine draw alike while they agree.
struct Ck46Draw {
    uint64_t state;
    // The + 1 gives seed 0 a nonzero state; a xorshift generator never leaves zero.
    explicit Ck46Draw(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 11);
    }
    // Both bounds can come up: Int(0, 2) gives 0, 1 or 2. hi must not be below lo.
    int32_t Int(int32_t lo, int32_t hi)
    {
        return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1));
    }
};

// One operation on the trees, as game code would write it.
struct Ck46Op {
    int32_t what = 0;
    int32_t target = 0;  // position in the list of indices made so far, or a root
    double period = 0;
    int32_t units = 0;
    int64_t reps = 1;
    int32_t expiry = 1;
    bool loop = false;
};

// Every field is drawn even if the operation ignores it, so each one uses up seven draws. Periods
// run from 0 to 0.066 seconds or from 0 to 4 steps; 0 reaches the lower bound in PeriodOf.
Ck46Op Ck46DrawOp(Ck46Draw& d)
{
    Ck46Op op;
    op.what = d.Int(0, 13);
    op.target = d.Int(0, 1 << 20);
    op.units = d.Int(0, 1);
    op.period = op.units == 0 ? d.Int(0, 6) * 0.011 : d.Int(0, 4);
    const int32_t r = d.Int(0, 4);
    op.reps = r == 0 ? -1 : r;
    op.expiry = d.Int(0, 1);
    op.loop = d.Int(0, 1) == 1;
    return op;
}

// The indices ops may name: the three roots, then every index made so far.
int32_t Ck46Pick(const std::vector<int32_t>& made, int32_t target)
{
    // With made = {3, 4}, n is 5: target 7 gives k = 2, a root, and target 8 gives k = 3, which is
    // made[0], index 3.
    const int32_t n = static_cast<int32_t>(made.size()) + 3;
    const int32_t k = target % n;
    return k < 3 ? k : made[static_cast<size_t>(k - 3)];
}

// Operations enter through Act and time through Frame. Update's expiries run callbacks that call
// Act again in the middle of a pass, so destroying may only mark a source, and Update must check
// its copied list against the live one.
struct Ck46Model {
    Ck46Node roots[3];
    int32_t next = 3;
    int32_t frame = 0;
    uint64_t seed = 0;
    // Destroyed indices stay listed, so later operations also name dead sources, and both sides
    // must ignore them alike.
    std::vector<int32_t> made;
    std::vector<Ck46Call> calls;
    int32_t callsInFrame = 0;

    Ck46Model()
    {
        for (int32_t i = 0; i < 3; ++i) roots[i].index = i;
        roots[1].kind = 1;
        roots[1].state = 1;
    }

    static Ck46Node* FindIn(Ck46Node* n, int32_t index)
    {
        if (n->index == index) return n;
        for (auto& c : n->children)
            if (Ck46Node* f = FindIn(c.get(), index)) return f;
        return nullptr;
    }
    // Root 2 is not searched, so the sources of call_later can be reached only by case 3 of Act,
    // which uses FindIn directly. A source marked for removal counts as gone at once.
    Ck46Node* Find(int32_t index)
    {
        Ck46Node* f = FindIn(&roots[0], index);
        if (!f) f = FindIn(&roots[1], index);
        if (f && f->kind >= 2 && f->pending) return nullptr;
        return f;
    }
    static void Remove(Ck46Node* parent, Ck46Node* child)
    {
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == child) {
                parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    // At most one source is in its callback at a time, since Expire clears the flag before Update
    // goes down to the children.
    static Ck46Node* Running(Ck46Node* n)
    {
        if (n->kind >= 2 && n->inCallback) return n;
        for (auto& c : n->children)
            if (Ck46Node* f = Running(c.get())) return f;
        return nullptr;
    }
    // Roots are never marked, but a recursive call still marks everything below them.
    static void Mark(Ck46Node* n, bool recursive)
    {
        if (n->kind >= 2) n->pending = true;
        if (recursive)
            for (auto& c : n->children) Mark(c.get(), true);
    }
    // Leaves n itself alone; callers set its state separately.
    static void SetStates(Ck46Node* n, int32_t s)
    {
        for (auto& c : n->children) {
            c->state = s;
            SetStates(c.get(), s);
        }
    }
    // Serves both pause (1 to 2) and resume (2 to 1). Sources in another state keep it, but their
    // children are still visited.
    static void Pause(Ck46Node* n, int32_t from, int32_t to)
    {
        if (n->state == from) n->state = to;
        for (auto& c : n->children) Pause(c.get(), from, to);
    }
    // Initial sources and those with no repetitions left are unchanged, though the walk goes on
    // below them.
    static void Stop(Ck46Node* n)
    {
        if (n->state != 0 && n->remaining != 0) {
            n->state = 3;
            n->elapsed = 0;
        }
        for (auto& c : n->children) Stop(c.get());
    }
    static int64_t PeriodOf(double period, int32_t units)
    {
        const double lowest = units == 0 ? 1e-6 : 1.0;
        // The negated comparison also catches NaN. A period of 0 steps becomes 1; the result must
        // not be 0, because Expire takes a remainder by it.
        if (!(period >= lowest)) period = lowest;
        if (units == 0) period *= 1000000.0;
        return static_cast<int64_t>(period);
    }
    // Puts the whole subtree back to the initial state, but only n gets fresh counts and elapsed
    // time. A self-destructing source ignores the drawn repetitions and expiry: it runs once, or
    // endlessly if op.loop is set.
    static void Configure(Ck46Node* n, const Ck46Op& op, bool selfDestructing)
    {
        n->period = PeriodOf(op.period, op.units);
        n->units = op.units;
        n->reps = selfDestructing ? (op.loop ? -1 : 1) : op.reps;
        n->expiry = selfDestructing ? 1 : op.expiry;
        n->state = 0;
        SetStates(n, 0);
        n->elapsed = 0;
        n->remaining = n->reps;
        n->completed = 0;
    }

    void Act(const Ck46Op& op)
    {
        const int32_t index = Ck46Pick(made, op.target);
        switch (op.what) {
        case 0:
        case 1: {
            Ck46Node* parent = Find(index);
            if (!parent) return;
            auto n = std::make_unique<Ck46Node>();
            n->kind = 2;
            n->index = next++;
            n->parent = parent;
            Configure(n.get(), op, false);
            made.push_back(n->index);
            // Appended to the live list, so a pass already going over a copy of this list does not
            // reach the new source before the next step.
            parent->children.push_back(std::move(n));
            return;
        }
        case 2: {
            auto n = std::make_unique<Ck46Node>();
            n->kind = 3;
            n->index = next++;
            n->parent = &roots[2];
            Configure(n.get(), op, true);
            // Must follow Configure, which sets the state to 0: call_later needs no separate
            // start.
            n->state = 1;
            made.push_back(n->index);
            roots[2].children.push_back(std::move(n));
            return;
        }
        case 3: {
            Ck46Node* s = FindIn(&roots[2], index);
            if (!s || s->kind < 2) return;
            // Expire still writes to the source after its callback returns, so it may be freed
            // here only when it is not the one running.
            if (s->inCallback) Mark(s, false);
            else Remove(s->parent, s);
            return;
        }
        default: break;
        }
        Ck46Node* s = Find(index);
        if (!s) return;
        switch (op.what) {
        case 4:  // destroy
            if (s->kind < 2 || !s->children.empty()) return;
            if (s->inCallback) Mark(s, false);
            else Remove(s->parent, s);
            return;
        case 5:  // destroy the tree
            // One running source anywhere in the tree is enough to mark all of it, since freeing
            // any ancestor would free that source too. Otherwise the tree goes at once, and a root
            // loses just its children.
            if (Running(s)) Mark(s, true);
            else if (s->kind < 2) s->children.clear();
            else Remove(s->parent, s);
            return;
        case 6:
        case 7:  // start
            if (s->kind != 1 && s->kind != 2) return;
            // Only a spent source is refilled; a paused one goes on from its elapsed time.
            if (s->kind == 2 && s->remaining == 0) {
                s->remaining = s->reps;
                s->elapsed = 0;
            }
            s->state = 1;
            // Descendants are set running without a refill, so a spent child, still at elapsed ==
            // period, expires once more when a pass next reaches it.
            SetStates(s, 1);
            return;
        case 8:
            if (s->kind == 1 || s->kind == 2) Pause(s, 1, 2);
            return;
        case 9:
            if (s->kind == 1 || s->kind == 2) Pause(s, 2, 1);
            return;
        case 10:
            if (s->kind >= 2) Stop(s);
            return;
        case 11:
            if (s->kind < 2) return;
            // Descendants return to the initial state but keep their counts and elapsed time,
            // unlike s.
            SetStates(s, 0);
            s->state = 0;
            s->remaining = s->reps;
            s->elapsed = 0;
            s->completed = 0;
            return;
        case 12:
        case 13:
            if (s->kind >= 2) Configure(s, op, false);
            return;
        default: return;
        }
    }

    void Callback(Ck46Node* n)
    {
        calls.push_back({frame, n->index});
        // The seed must match the one in OnEngineCall term by term, or the two sides would draw
        // different operations. Counting the calls gives each callback of a frame its own draws.
        Ck46Draw d(seed * 1000003u + static_cast<uint64_t>(frame) * 7919u + static_cast<uint64_t>(callsInFrame++));
        for (int32_t k = d.Int(0, 2); k > 0; --k) Act(Ck46DrawOp(d));
    }

    // Counts, state and elapsed time are settled before the callback, so that a reset or
    // reconfigure made inside it has the last word.
    void Expire(Ck46Node* n)
    {
        ++n->completed;
        if (n->remaining > 0) --n->remaining;
        if (n->remaining == 0) {
            // Leaves a time remaining of 0 for the getters.
            n->elapsed = n->period;
            if (n->kind == 3) n->pending = true;
            else n->state = 3;
        } else {
            // With period 11000, an early expiry at 10000 leaves -1000, so the next one is not
            // brought forward. A late one at 25000 leaves 3000: two periods have passed, yet there
            // is one call.
            n->elapsed = n->elapsed < n->period ? n->elapsed - n->period : n->elapsed % n->period;
        }
        n->inCallback = true;
        Callback(n);
        n->inCallback = false;
    }

    static void AddTime(Ck46Node* n, int64_t delta)
    {
        n->pendingDelta = delta;
        // A source counted in steps gains 1 per propagation, even if the frame had no length or
        // several frames were collected.
        if (n->state == 1) n->elapsed += n->units == 0 ? delta : 1;
        for (auto& c : n->children) AddTime(c.get(), delta);
    }
    static void Propagate(Ck46Node* root)
    {
        for (auto& c : root->children) AddTime(c.get(), root->pendingDelta);
        root->pendingDelta = 0;
    }
    // Compares addresses without reading child, which may already be freed.
    static bool Holds(Ck46Node* parent, Ck46Node* child)
    {
        for (auto& c : parent->children)
            if (c.get() == child) return true;
        return false;
    }
    void Update(Ck46Node* node)
    {
        // Callbacks may add or erase children while the loop runs, which would invalidate
        // iterators over the live list.
        std::vector<Ck46Node*> copy;
        for (auto& c : node->children) copy.push_back(c.get());
        for (Ck46Node* c : copy) {
            if (!Holds(node, c)) continue;
            if (c->pending) {
                Remove(node, c);
                continue;
            }
            if (c->state == 1) {
                if (c->elapsed >= c->period) {
                    Expire(c);
                } else if (c->expiry == 0 && c->units == 0) {
                    const int64_t missing = c->period - c->elapsed, step = c->pendingDelta;
                    // Fires early if that is nearer than firing one such step later. With period
                    // 11000, elapsed 10000 and step 4000, 1000 is missing now and the next step
                    // would overshoot by 3000, so it expires now.
                    if (missing <= step && missing < c->elapsed + step - c->period) Expire(c);
                }
            }
            // Runs after the source's own expiry and whatever its state, so a stopped parent does
            // not hold up its running children.
            Update(c);
            if (c->pending) Remove(node, c);
        }
    }

    void Frame(int64_t us, bool step)
    {
        ++frame;
        callsInFrame = 0;
        roots[0].pendingDelta += us;
        roots[2].pendingDelta += us;
        // Without a step, roots 0 and 2 keep collecting while the game root gets nothing. After
        // 5000 in a skipped frame and 8000 in a stepped one, their sources receive 13000 and those
        // of root 1 just 8000.
        if (!step) return;
        Propagate(&roots[0]);
        Propagate(&roots[2]);
        roots[1].pendingDelta += us;
        Propagate(&roots[1]);
        // All three trees have their time before any callback runs; the order 0, 2, 1 decides the
        // order of the recorded calls.
        Update(&roots[0]);
        Update(&roots[2]);
        Update(&roots[1]);
    }
};

// ---------------------------------------------------------------------------
// The engine, driven alike

struct Ck46Timing_SourceModel : TimeSourceFixture {
    uint64_t seed = 0;
    int32_t frame = 0;
    int32_t callsInFrame = 0;
    std::vector<int32_t> made;
    std::vector<Ck46Call> calls;

    void Act(const Ck46Op& op)
    {
        const int32_t index = Ck46Pick(made, op.target);
        const TV i(index);
        const auto keep = [this](const TV& v) {
            // A negative result is a refusal and is not recorded, just as the model's Act returns
            // before adding to its list.
            if (v.Num() >= 0) made.push_back(static_cast<int32_t>(v.Num()));
        };
        switch (op.what) {
        case 0:
        case 1:
            keep(TsCall("time_source_create", {i, TV(op.period), TV(op.units), Method(), Tag(index),
                                               TV(static_cast<double>(op.reps)), TV(op.expiry)}));
            return;
        case 2: keep(TsCall("call_later", {TV(op.period), TV(op.units), Method(), TV(op.loop)})); return;
        case 3: TsCall("call_cancel", {i}); return;
        case 4: TsCall("time_source_destroy", {i}); return;
        case 5: TsCall("time_source_destroy", {i, TV(true)}); return;
        case 6:
        case 7: TsCall("time_source_start", {i}); return;
        case 8: TsCall("time_source_pause", {i}); return;
        case 9: TsCall("time_source_resume", {i}); return;
        case 10: TsCall("time_source_stop", {i}); return;
        case 11: TsCall("time_source_reset", {i}); return;
        case 12:
        case 13:
            TsCall("time_source_reconfigure", {i, TV(op.period), TV(op.units), Method(), Tag(index),
                                               TV(static_cast<double>(op.reps)), TV(op.expiry)});
            return;
        default: return;
        }
    }

    // The source whose callback runs.
    static int32_t RunningIndex()
    {
        for (int32_t r = 0; r < 3; ++r)
            if (CConfigurableTimeSource* s = TimeSource_Root(r)->FindRunningSource()) return s->GetIndex();
        // No source has this index, so a call made outside any running source shows up as a
        // difference from the model.
        return -1;
    }

    void OnEngineCall()
    {
        calls.push_back({frame, RunningIndex()});
        Ck46Draw d(seed * 1000003u + static_cast<uint64_t>(frame) * 7919u + static_cast<uint64_t>(callsInFrame++));
        for (int32_t k = d.Int(0, 2); k > 0; --k) Act(Ck46DrawOp(d));
    }

    // What the getters show of a source, and what the model holds of it.
    static std::string Shown(int32_t index)
    {
        std::string s;
        const auto add = [&s](const TV& v) {
            s += KindOf(&v.v) == VALUE_UNDEFINED ? std::string("u") : std::to_string(v.Num());
            s += ' ';
        };
        add(Get("time_source_exists", index));
        add(Get("time_source_get_state", index));
        add(Get("time_source_get_reps_completed", index));
        add(Get("time_source_get_reps_remaining", index));
        add(Get("time_source_get_time_remaining", index));
        add(Get("time_source_get_parent", index));
        TV children = Get("time_source_get_children", index);
        if (KindOf(&children.v) == VALUE_ARRAY)
            for (int32_t k = 0; k < children.v.pRefArray->length; ++k)
                s += std::to_string(static_cast<int32_t>(children.v.pRefArray->items[k].val)) + ",";
        return s;
    }
    static std::string Modelled(Ck46Model& m, int32_t index)
    {
        std::string s;
        const auto add = [&s](bool defined, double v) {
            s += defined ? std::to_string(v) : std::string("u");
            s += ' ';
        };
        Ck46Node* n = m.Find(index);
        add(true, n ? 1 : 0);
        // Root 0 has no state to show, only the game root and configurable sources do.
        add(n && n->kind >= 1 && n->kind <= 2, n ? n->state : 0);
        const bool own = n && n->kind >= 2;
        add(own, own ? static_cast<double>(n->completed) : 0);
        // An endless source shows undefined here rather than -1.
        add(own && n->remaining != -1, own ? static_cast<double>(n->remaining) : 0);
        // Held at 0 when elapsed has passed the period; after an early expiry it can exceed the
        // period.
        const double left = own ? static_cast<double>(std::max<int64_t>(n->period - n->elapsed, 0)) : 0;
        add(own, own ? (n->units == 1 ? left : left / 1000000.0) : 0);
        add(own, own ? n->parent->index : 0);
        if (n)
            for (auto& c : n->children) s += std::to_string(c->index) + ",";
        return s;
    }
};

TEST_F(Ck46Timing_SourceModel, RandomTreesFollowTheRulesFrameByFrame)
{
    ConsoleCapture quiet;
    OnCall() = [this](const std::vector<double>&) { OnEngineCall(); };
    for (uint64_t s = 1; s <= 120; ++s) {
        SCOPED_TRACE("seed " + std::to_string(s));
        TimeSource_FreeAll();
        Ck46Model model;
        model.seed = seed = s;
        frame = 0;
        made.clear();
        calls.clear();
        // Separate from the draws inside callbacks, so the number of callbacks does not shift the
        // operations and frame lengths that follow.
        Ck46Draw top(s);
        bool diverged = false;
        for (int32_t f = 0; f < 100 && !diverged; ++f) {
            // Twelve operations build up the trees before the first frame; later frames add up to
            // two.
            const int32_t acts = f == 0 ? 12 : top.Int(0, 2);
            for (int32_t k = 0; k < acts; ++k) {
                const Ck46Op op = Ck46DrawOp(top);
                callsInFrame = model.callsInFrame = 0;
                model.frame = frame;
                Act(op);
                model.Act(op);
            }
            // About one frame in four has no length, and about one in six is not stepped.
            const int64_t us = top.Int(0, 3) == 0 ? 0 : top.Int(1000, 40000);
            const bool step = top.Int(0, 5) != 0;
            ++frame;
            callsInFrame = 0;
            ++TsStep();
            Run_AddRealTime(us);
            if (step) Run_UpdateTimeSources(us);
            model.Frame(us, step);
            // Ends the whole test: once the lists differ, the same target would name different
            // sources. The differences below end only the current seed.
            ASSERT_EQ(made, model.made) << "frame " << frame;
            if (calls != model.calls) {
                std::string a, b;
                for (const Ck46Call& c : calls) a += std::to_string(c.frame) + ":" + std::to_string(c.source) + " ";
                for (const Ck46Call& c : model.calls)
                    b += std::to_string(c.frame) + ":" + std::to_string(c.source) + " ";
                ADD_FAILURE() << "calls differ at frame " << frame << "\nengine " << a << "\nmodel  " << b;
                diverged = true;
            }
            // Covers destroyed and call_later sources too, which both sides must show as not
            // existing.
            for (int32_t index : made) {
                const std::string shown = Shown(index), modelled = Modelled(model, index);
                if (shown != modelled) {
                    ADD_FAILURE() << "frame " << frame << " source " << index << ": engine " << shown << " model "
                                  << modelled;
                    diverged = true;
                    break;
                }
            }
        }
    }
}

}  // namespace Ck46TimingModel
