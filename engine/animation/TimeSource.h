// Time sources: script timers in trees under three built-in roots (0 real
// time, 1 game time, 2 the call_later timers). The frame loop feeds time into
// the roots; once per game step the time flows down the trees and every
// active source whose period is over runs its callback.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RValue.h"

class CConfigurableTimeSource;
class TSCallback_GCProxy;
class GCArrayThing;

enum TimeSourceKind : int32_t {
    TS_KIND_ROOT = 0,           // stateless root
    TS_KIND_STATEFUL_ROOT = 1,  // the game-time root
    TS_KIND_CONFIGURABLE = 2,
    TS_KIND_SELF_DESTRUCTING = 3,
};
enum TimeSourceState : int32_t { TS_STATE_INITIAL = 0, TS_STATE_ACTIVE = 1, TS_STATE_PAUSED = 2, TS_STATE_STOPPED = 3 };

// What a step reads of a source, kept by its parent in a dense array beside
// the child list (same order), so that the passes over a long list stream
// through it and touch a source object only when it expires, has children
// or is to be deleted. Roots keep their own.
struct TimeSourceStep {
    // The elapsed time; while the source runs (active, in seconds or frames)
    // the parent's clock of its units at elapsed 0 instead, so that a step
    // only moves the parent's clock.
    int64_t time = 0;
    int64_t period = 1;
    int32_t units = 0;
    int8_t state = TS_STATE_INITIAL;
    bool nearest = false;  // expiry type 0: the step nearest the period's end
    bool pendingDestruction = false;
    bool hasChildren = false;
};

// The deepest a source may lie below its root. Every walk of a tree recurses
// once a level (the step, lookups, the state changes, deletion): a chain a
// few ten thousand deep, such as game code that makes each new source a child
// of the last one, would overflow the stack.
constexpr int32_t kTimeSourceMaxDepth = 1024;

class CTimeSource {
public:
    explicit CTimeSource(int32_t kind);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A root given itself deletes all its children and stays.
    virtual void DestroyChild(CTimeSource* child);
    // Roots are their own parent.
    CTimeSource* GetParent() { return m_up ? m_up : this; }
    // Roots: time waiting to flow down at the next PropagateTime.
    void AddTime(int64_t us) { m_pendingDelta += us; }
    // The source of this subtree whose callback is running, or null.
    virtual CConfigurableTimeSource* FindRunningSource();
    virtual void MarkForDestruction(bool recursive);

    // Null when configuring raised an error (the half-built source is freed)
    // or when this source already lies kTimeSourceMaxDepth levels down.
    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue& callback,
                                         const RValue* argumentArray, int64_t repetitions, int32_t expiryType);
    CConfigurableTimeSource* CreateSelfDestructingChild(double period, int32_t units, const RValue& callback,
                                                        bool loop);
    CTimeSource* FindByIndex(int32_t index);
    // Deletes the child with its subtree (nothing when it is not a child).
    void RemoveChild(CTimeSource* child);
    void PropagateTime();
    void UpdateSources();
    int32_t CountTree() const;
    // Levels below the root (0 for a root).
    int32_t Depth() const;

    int32_t GetKind() const { return m_kind; }
    int32_t GetIndex() const { return m_index; }
    // The children in creation order.
    std::vector<CConfigurableTimeSource*> GetChildren() const;
    bool HasChildren() const { return m_children.size() > m_dead; }

protected:
    void DeleteChildren();
    // A step's time: the clocks move, and those of every subtree.
    void PassDown(int64_t us);
    // A child's elapsed time and state through the clock of its units.
    int64_t ElapsedOf(const TimeSourceStep& e) const;
    void SetElapsedOf(TimeSourceStep& e, int64_t elapsed) const;
    void SetStateOf(TimeSourceStep& e, int32_t state) const;
    // This source's (roots keep only a state).
    int64_t Elapsed() const { return m_up ? m_up->ElapsedOf(Step()) : 0; }
    void SetElapsed(int64_t elapsed)
    {
        if (m_up) m_up->SetElapsedOf(Step(), elapsed);
    }
    void SetState(int32_t state);
    // Takes the holes of removed children out of both lists.
    void Compact();
    TimeSourceStep& Step() { return m_up ? m_up->m_steps[static_cast<size_t>(m_slot)] : m_ownStep; }
    const TimeSourceStep& Step() const { return m_up ? m_up->m_steps[static_cast<size_t>(m_slot)] : m_ownStep; }
    void SetHasChildren();
    // Enters a new configurable source (this) at the end of the parent's lists.
    void AttachTo(CTimeSource* parent);

    // Owned, in creation order; a removed child leaves a hole (null, its step
    // inert) until the list is compacted, so that a pass's positions stay.
    std::vector<CConfigurableTimeSource*> m_children;
    std::vector<TimeSourceStep> m_steps;
    size_t m_dead = 0;        // holes in the lists
    size_t m_nested = 0;      // children that have children
    int32_t m_passDepth = 0;  // UpdateSources running over the lists
    int64_t m_pendingDelta = 0;
    int64_t m_stepDelta = 0;      // the time the last step handed the children
    int64_t m_clock[2] = {0, 0};  // microseconds and steps handed to the children
    CTimeSource* m_up = nullptr;  // null for roots
    int32_t m_slot = -1;          // position in the parent's lists
    int64_t m_madeAtStep = 0;     // the parent's step count when this source was made
    TimeSourceStep m_ownStep;     // roots
    int32_t m_kind;
    int32_t m_index;
};

class CStatefulTimeSource : public CTimeSource {
public:
    explicit CStatefulTimeSource(int32_t kind) : CTimeSource(kind) {}
    virtual void Start();
    // Over the subtree: active sources pause, paused ones resume.
    void Pause();
    void Resume();
    // The state of every descendant (not of this source).
    void SetDescendantStates(int32_t state);
    int32_t GetState() const { return Step().state; }
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    explicit CConfigurableTimeSource(CTimeSource* parent);
    ~CConfigurableTimeSource() override;

    void DestroyChild(CTimeSource* child) override { RemoveChild(child); }
    CConfigurableTimeSource* FindRunningSource() override;
    void MarkForDestruction(bool recursive) override;
    void Start() override;
    virtual void Expire();

    // Every check comes before any change; a failed check goes through
    // Error_Report and, when that returns, the values passed are used.
    void Configure(double period, int32_t units, const RValue& callback, const RValue* argumentArray,
                   int64_t repetitions, int32_t expiryType);
    void Stop();
    void Reset();
    void SetStateRecursive(int32_t state);

    double GetPeriod() const;
    double GetTimeRemaining() const;
    int64_t GetRepsCompleted() const { return m_repsCompleted; }
    int64_t GetRepsRemaining() const { return m_repsRemaining; }
    int32_t GetUnits() const { return Step().units; }
    bool IsRunningCallback() const { return m_inCallback; }
    bool IsPendingDestruction() const { return Step().pendingDestruction; }
    int64_t GetElapsed() const { return Elapsed(); }
    int64_t GetPeriodRaw() const { return Step().period; }
    int32_t GetArgumentCount() const { return m_argumentCount; }

protected:
    // What a running callback still uses: the proxy of its method and its
    // arguments. Reconfiguring during the call parks the old ones here.
    struct CallHold {
        TSCallback_GCProxy* proxy = nullptr;
        GCArrayThing* arguments = nullptr;
        RValue** pointers = nullptr;
    };
    void ReleaseHold(CallHold& hold);
    // Counts one expiry; true when no repetition is left.
    bool CountExpiry();
    void RunCallback();

    TSCallback_GCProxy* m_callbackProxy = nullptr;
    RValue m_callback;
    GCArrayThing* m_argumentArray = nullptr;
    RValue** m_argumentPointers = nullptr;
    int32_t m_argumentCount = 0;
    int64_t m_repetitions = 1;
    int64_t m_repsRemaining = 1;
    int64_t m_repsCompleted = 0;
    bool m_inCallback = false;
    bool m_holdParked = false;
    CallHold m_parked;
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent) : CConfigurableTimeSource(parent) {}
    void Expire() override;
};

// The roots, by the script-visible index: 0 real time, 1 game time, 2 call_later.
CTimeSource* TimeSource_Root(int32_t index);
// A source made by scripts (kind 2 or 3) reachable by the time_source
// built-ins: found under roots 0 and 1 and not pending destruction.
CTimeSource* TimeSource_Find(int32_t index);
// Sources that scripts made (all three trees).
int32_t TimeSource_CountLive();
// Deletes every source under the roots and starts the numbering again at 3.
void TimeSource_FreeAll();
