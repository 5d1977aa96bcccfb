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

// 64-byte aligned: what a step reads of a source lies in its first cache line.
class alignas(64) CTimeSource {
public:
    explicit CTimeSource(int32_t kind);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A root given itself deletes all its children and stays.
    virtual void DestroyChild(CTimeSource* child);
    // Roots are their own parent.
    virtual CTimeSource* GetParent() { return this; }
    virtual void AddTime(int64_t us) { m_pendingDelta += us; }
    // The source of this subtree whose callback is running, or null.
    virtual CConfigurableTimeSource* FindRunningSource();
    virtual void MarkForDestruction(bool recursive);

    // Null when configuring raised an error (the half-built source is freed).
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

    int32_t GetKind() const { return m_kind; }
    int32_t GetIndex() const { return m_index; }
    const std::vector<CConfigurableTimeSource*>& GetChildren() const { return m_children; }

protected:
    void DeleteChildren();

    // First cache line: everything the time pass and the expiry pass of a
    // step read. The step state of configurable sources is kept here, ahead
    // of the colder fields, for that reason (roots leave it unused).
    int64_t m_pendingDelta = 0;
    std::vector<CConfigurableTimeSource*> m_children;  // owned, in creation order
    int64_t m_elapsed = 0;
    int64_t m_period = 1;
    int32_t m_units = 0;
    int8_t m_state = TS_STATE_INITIAL;
    bool m_pendingDestruction = false;
    bool m_expiryNotNearest = true;  // expiry type other than 0 (nearest step)

    uint64_t m_removals = 0;  // children taken out so far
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
    int32_t GetState() const { return m_state; }
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    explicit CConfigurableTimeSource(CTimeSource* parent);
    ~CConfigurableTimeSource() override;

    void DestroyChild(CTimeSource* child) override { RemoveChild(child); }
    CTimeSource* GetParent() override { return m_parent; }
    void AddTime(int64_t us) final;
    CConfigurableTimeSource* FindRunningSource() override;
    void MarkForDestruction(bool recursive) override;
    void Start() override;
    virtual void Expire();
    // Expires the source when its period is over (or, by the nearest rule,
    // ends closer to this step than to the next).
    void UpdateExpiry();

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
    int32_t GetUnits() const { return m_units; }
    bool IsRunningCallback() const { return m_inCallback; }
    bool IsPendingDestruction() const { return m_pendingDestruction; }
    int64_t GetElapsed() const { return m_elapsed; }
    int64_t GetPeriodRaw() const { return m_period; }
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

    CTimeSource* m_parent;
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

// Enters the 21 built-ins and fills the frame hooks.
void TimeSource_RegisterBuiltins();
