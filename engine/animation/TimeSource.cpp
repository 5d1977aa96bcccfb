#include "animation/TimeSource.h"

#include <algorithm>
#include <cmath>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

// Keeps a method callback alive while its source exists: rooted, it marks
// the method object.
class TSCallback_GCProxy : public ZBObjectBase {
public:
    explicit TSCallback_GCProxy(ZBObjectBase* target) : ZBObjectBase(0, VALUE_UNSET), m_target(target)
    {
        Register(OBJECT_KIND_CONTAINER);
        GC_AddRoot(this);
    }
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override
    {
        if (!MarkThis(bitmap, bitmapBits)) return;
        MarkChildren(bitmap, bitmapBits);
        if (m_target) m_target->Mark(bitmap, bitmapBits);
    }
    ZBObjectBase* m_target;
};

namespace {

int32_t g_NextTimeSourceIndex = 0;

// The roots take indices 0, 1 and 2 in this order.
struct TimeSourceRoots {
    CTimeSource realTime{TS_KIND_ROOT};
    CStatefulTimeSource gameTime{TS_KIND_STATEFUL_ROOT};
    CTimeSource callLater{TS_KIND_ROOT};
    TimeSourceRoots() { gameTime.Start(); }
};

TimeSourceRoots& TsRoots()
{
    // Never destroyed: the roots outlive every run (and the collector).
    static TimeSourceRoots* roots = new TimeSourceRoots;
    return *roots;
}

constexpr int64_t kMaxPeriod = 0x7FFFFFFFFFFFFC00;

int64_t TsPeriodOf(double period, int32_t units)
{
    // Below the minimum (or not a number) the minimum is used.
    const double lowest = units == 0 ? 1e-6 : 1.0;
    if (!(period >= lowest)) period = lowest;
    if (units == 0) period *= 1000000.0;
    if (period > 9.223372036854775e18) return kMaxPeriod;
    return static_cast<int64_t>(period);
}

// An argument value is usable when it is an array whose items exist.
bool TsArgumentsValid(const RValue* value)
{
    if (KindOf(value) != VALUE_ARRAY || value->pRefArray == nullptr) return false;
    const RefArray* a = value->pRefArray;
    return a->length <= 0 || a->items != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CTimeSource

CTimeSource::CTimeSource(int32_t kind) : m_kind(kind), m_index(g_NextTimeSourceIndex++) {}

CTimeSource::~CTimeSource() { DeleteChildren(); }

void CTimeSource::DeleteChildren()
{
    // Taken out first: a child's destructor never sees a half-emptied list.
    std::vector<CConfigurableTimeSource*> children;
    children.swap(m_children);
    m_steps.clear();
    m_dead = 0;
    m_nested = 0;
    SetHasChildren();
    for (CConfigurableTimeSource* c : children) delete c;
}

void CTimeSource::AttachTo(CTimeSource* parent)
{
    m_up = parent;
    m_madeAtStep = parent->m_clock[1];
    m_slot = static_cast<int32_t>(parent->m_children.size());
    parent->m_children.push_back(static_cast<CConfigurableTimeSource*>(this));
    parent->m_steps.emplace_back();
    parent->SetHasChildren();
}

void CTimeSource::SetHasChildren()
{
    // Nothing once the parent let go of this source (it is being deleted).
    const auto at = static_cast<size_t>(m_slot);
    if (!m_up || at >= m_up->m_children.size() || m_up->m_children[at] != this) return;
    bool& flag = m_up->m_steps[at].hasChildren;
    if (flag == HasChildren()) return;
    flag = !flag;
    if (flag) ++m_up->m_nested;
    else --m_up->m_nested;
}

namespace {

// A source whose elapsed time follows its parent's clock.
inline bool TsRuns(const TimeSourceStep& e) { return e.state == TS_STATE_ACTIVE && (e.units == 0 || e.units == 1); }

}  // namespace

int64_t CTimeSource::ElapsedOf(const TimeSourceStep& e) const { return TsRuns(e) ? m_clock[e.units] - e.time : e.time; }

void CTimeSource::SetElapsedOf(TimeSourceStep& e, int64_t elapsed) const
{
    e.time = TsRuns(e) ? m_clock[e.units] - elapsed : elapsed;
}

void CTimeSource::SetStateOf(TimeSourceStep& e, int32_t state) const
{
    const int64_t elapsed = ElapsedOf(e);
    e.state = static_cast<int8_t>(state);
    SetElapsedOf(e, elapsed);
}

void CTimeSource::SetState(int32_t state)
{
    if (m_up) m_up->SetStateOf(Step(), state);
    else m_ownStep.state = static_cast<int8_t>(state);
}

std::vector<CConfigurableTimeSource*> CTimeSource::GetChildren() const
{
    std::vector<CConfigurableTimeSource*> live;
    live.reserve(m_children.size() - m_dead);
    for (CConfigurableTimeSource* c : m_children)
        if (c) live.push_back(c);
    return live;
}

void CTimeSource::DestroyChild(CTimeSource* child)
{
    if (child == this) DeleteChildren();
    else RemoveChild(child);
}

CConfigurableTimeSource* CTimeSource::FindRunningSource()
{
    for (CConfigurableTimeSource* c : m_children)
        if (c)
            if (CConfigurableTimeSource* found = c->FindRunningSource()) return found;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive)
{
    if (!recursive) return;
    for (CConfigurableTimeSource* c : m_children)
        if (c) c->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue& callback,
                                                  const RValue* argumentArray, int64_t repetitions, int32_t expiryType)
{
    if (Depth() >= kTimeSourceMaxDepth) {
        ErrorConsole_Output("Error: Time source %d lies %d levels below its root: it can have no children\n", m_index,
                            kTimeSourceMaxDepth);
        return nullptr;
    }
    // Entered first: configuring writes the step state the list keeps.
    auto* source = new CConfigurableTimeSource(this);
    try {
        source->Configure(period, units, callback, argumentArray, repetitions, expiryType);
    } catch (...) {
        RemoveChild(source);
        throw;
    }
    return source;
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructingChild(double period, int32_t units, const RValue& callback,
                                                                 bool loop)
{
    auto* source = new CSelfDestructingTimeSource(this);
    try {
        source->Configure(period, units, callback, nullptr, loop ? -1 : 1, 1);
    } catch (...) {
        RemoveChild(source);
        throw;
    }
    source->m_kind = TS_KIND_SELF_DESTRUCTING;
    source->Start();
    return source;
}

CTimeSource* CTimeSource::FindByIndex(int32_t index)
{
    if (m_index == index) return this;
    for (CConfigurableTimeSource* c : m_children)
        if (c)
            if (CTimeSource* found = c->FindByIndex(index)) return found;
    return nullptr;
}

void CTimeSource::RemoveChild(CTimeSource* child)
{
    if (child == nullptr || child->m_up != this) return;
    const auto at = static_cast<size_t>(child->m_slot);
    if (at >= m_children.size() || m_children[at] != child) return;
    // A hole keeps the positions of a running pass; it is compacted once no
    // pass runs and holes make up half the list.
    m_children[at] = nullptr;
    if (m_steps[at].hasChildren) --m_nested;
    m_steps[at] = TimeSourceStep{};
    ++m_dead;
    SetHasChildren();
    delete child;
    if (m_passDepth == 0 && m_dead * 2 >= m_children.size()) Compact();
}

void CTimeSource::Compact()
{
    size_t to = 0;
    for (size_t from = 0; from < m_children.size(); ++from) {
        CConfigurableTimeSource* c = m_children[from];
        if (c == nullptr) continue;
        if (to != from) {
            m_children[to] = c;
            m_steps[to] = m_steps[from];
            c->m_slot = static_cast<int32_t>(to);
        }
        ++to;
    }
    m_children.resize(to);
    m_steps.resize(to);
    m_dead = 0;
}

void CTimeSource::PassDown(int64_t us)
{
    // Adding time runs no script, so the lists cannot change meanwhile.
    m_stepDelta = us;
    m_clock[0] += us;
    m_clock[1] += 1;
    if (m_nested == 0) return;
    const TimeSourceStep* steps = m_steps.data();
    const size_t n = m_steps.size();
    for (size_t i = 0; i < n; ++i)
        if (steps[i].hasChildren) m_children[i]->PassDown(us);
}

void CTimeSource::PropagateTime()
{
    PassDown(m_pendingDelta);
    m_pendingDelta = 0;
}

namespace {

// The nearest rule: the period ends closer to this step than to the next
// one of the same length.
inline bool TsNearestDue(const TimeSourceStep& e, int64_t elapsed, int64_t step)
{
    if (!e.nearest || e.units != 0) return false;
    const int64_t missing = e.period - elapsed;
    return missing <= step && missing < elapsed + step - e.period;
}

// The child's period is over (or ends nearer this step than the next), by
// its parent's clocks and the parent's last step.
inline bool TsIsDue(const TimeSourceStep& e, const int64_t clock[2], int64_t step)
{
    if (!TsRuns(e)) return false;
    const int64_t elapsed = clock[e.units] - e.time;
    return elapsed >= e.period || TsNearestDue(e, elapsed, step);
}

}  // namespace

void CTimeSource::UpdateSources()
{
    // Callbacks may create and destroy sources meanwhile: the pass visits the
    // positions the list had when it began (new children wait for the next
    // step) and a removed child leaves a hole there until the pass is over.
    const size_t n = m_children.size();
    if (n == m_dead) return;
    struct Pass {
        CTimeSource* self;
        explicit Pass(CTimeSource* s) : self(s) { ++self->m_passDepth; }
        ~Pass()
        {
            if (--self->m_passDepth == 0 && self->m_dead > 0) self->Compact();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    } pass(this);
    for (size_t i = 0; i < n; ++i) {
        {
            // The step state alone decides whether the source is read.
            const TimeSourceStep& e = m_steps[i];
            if (!TsIsDue(e, m_clock, m_stepDelta) && !e.hasChildren && !e.pendingDestruction) continue;
        }
        CConfigurableTimeSource* c = m_children[i];
        if (c == nullptr) continue;
        if (m_steps[i].pendingDestruction) {
            RemoveChild(c);
            continue;
        }
        // A source made since the last step has received no time: no step
        // for the nearest rule to end its period in.
        const int64_t step = c->m_madeAtStep == m_clock[1] ? 0 : m_stepDelta;
        if (TsIsDue(m_steps[i], m_clock, step)) c->Expire();
        if (m_children[i] == c && m_steps[i].hasChildren) c->UpdateSources();
        if (m_children[i] == c && m_steps[i].pendingDestruction) RemoveChild(c);
    }
}

int32_t CTimeSource::CountTree() const
{
    int32_t n = 1;
    for (const CConfigurableTimeSource* c : m_children)
        if (c) n += c->CountTree();
    return n;
}

int32_t CTimeSource::Depth() const
{
    int32_t depth = 0;
    for (const CTimeSource* s = m_up; s; s = s->m_up) ++depth;
    return depth;
}

// ---------------------------------------------------------------------------
// CStatefulTimeSource

void CStatefulTimeSource::Start()
{
    SetState(TS_STATE_ACTIVE);
    SetDescendantStates(TS_STATE_ACTIVE);
}

void CStatefulTimeSource::SetDescendantStates(int32_t state)
{
    for (CConfigurableTimeSource* c : m_children)
        if (c) c->SetStateRecursive(state);
}

void CStatefulTimeSource::Pause()
{
    if (Step().state == TS_STATE_ACTIVE) SetState(TS_STATE_PAUSED);
    for (CConfigurableTimeSource* c : m_children)
        if (c) c->Pause();
}

void CStatefulTimeSource::Resume()
{
    if (Step().state == TS_STATE_PAUSED) SetState(TS_STATE_ACTIVE);
    for (CConfigurableTimeSource* c : m_children)
        if (c) c->Resume();
}

// ---------------------------------------------------------------------------
// CConfigurableTimeSource

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent) : CStatefulTimeSource(TS_KIND_CONFIGURABLE)
{
    RValue_InitUndefined(&m_callback);
    m_callback.kind = VALUE_UNSET;
    AttachTo(parent);
}

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    CallHold own{m_callbackProxy, m_argumentArray, m_argumentPointers};
    ReleaseHold(own);
    if (m_holdParked) ReleaseHold(m_parked);
    DeleteChildren();
}

void CConfigurableTimeSource::ReleaseHold(CallHold& hold)
{
    // Once the collector's roots are cleared (the end of a run) the proxy and
    // the argument array went with them: only the pointer table is ours.
    if (g_pGCRootContainer) {
        if (hold.proxy) {
            hold.proxy->m_target = nullptr;
            GC_RemoveRoot(hold.proxy);
        }
        GC_RemoveRoot(hold.arguments);
    }
    delete[] hold.pointers;
    hold = CallHold{};
}

CConfigurableTimeSource* CConfigurableTimeSource::FindRunningSource()
{
    return m_inCallback ? this : CTimeSource::FindRunningSource();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive)
{
    Step().pendingDestruction = true;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start()
{
    if (m_repsRemaining == 0) {
        m_repsRemaining = m_repetitions;
        SetElapsed(0);
    }
    CStatefulTimeSource::Start();
}

void CConfigurableTimeSource::Configure(double period, int32_t units, const RValue& callback,
                                        const RValue* argumentArray, int64_t repetitions, int32_t expiryType)
{
    const bool unitsValid = units == 0 || units == 1;
    if (!unitsValid) Error_Report("Illegal time source unit type: %d", units);
    if (unitsValid) {
        if (units == 0 && period < 1e-6)
            ErrorConsole_Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
        else if (units == 1 && period < 1)
            ErrorConsole_Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        // A period of no number is neither too low nor a fraction: no warning.
        else if (units == 1 && period >= 1 && std::trunc(period) != period)
            ErrorConsole_Output("Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else {
        ErrorConsole_Output("Error: Time source units were invalid and so the period could not be validated.\n");
        Error_Report("Illegal time source unit type: %d", units);
    }
    if (!RValue_IsCallable(&callback)) Error_Report("Time source callback must be a method or function");
    // A refused argument value (the report returned) leaves the source
    // without arguments rather than reading it as an array.
    const bool argumentsValid = argumentArray == nullptr || TsArgumentsValid(argumentArray);
    if (!argumentsValid) Error_Report("Time source callback arguments must be an array");
    if (repetitions == 0 || repetitions < -1)
        // Held at the int32 ends: a low word of -1 or 1 would name a valid count.
        Error_Report("Illegal time source repetition value: %d",
                     static_cast<int32_t>(std::clamp<int64_t>(repetitions, INT32_MIN, INT32_MAX)));
    if (expiryType != 0 && expiryType != 1) Error_Report("Illegal time source expiry type: %d", expiryType);

    // Stopped first: the elapsed time is kept by the clock of the units.
    SetState(TS_STATE_INITIAL);
    Step().period = TsPeriodOf(period, units);
    Step().units = units;
    m_repetitions = repetitions;
    Step().nearest = expiryType == 0;

    // The old callback and arguments; a callback running now keeps its own
    // until it returns.
    CallHold old{m_callbackProxy, m_argumentArray, m_argumentPointers};
    m_callbackProxy = nullptr;
    m_argumentArray = nullptr;
    m_argumentPointers = nullptr;
    m_argumentCount = 0;
    if (m_inCallback && !m_holdParked) {
        m_parked = old;
        m_holdParked = true;
    } else {
        ReleaseHold(old);
    }

    if (KindOf(&callback) == VALUE_STRUCT && callback.pObj) {
        m_callbackProxy = new TSCallback_GCProxy(callback.pObj);
        m_callback.v64 = 0;
        m_callback.pObj = callback.pObj;
        m_callback.flags = 0;
        m_callback.kind = VALUE_STRUCT;
    } else if (RValue_IsCallable(&callback)) {
        m_callback = callback;
    } else {
        // Refused (the report returned): nothing that could dangle is kept.
        RValue_InitUndefined(&m_callback);
    }

    if (argumentArray && argumentsValid) {
        const RefArray* source = argumentArray->pRefArray;
        RefArray* copy = Array_Create();
        const int32_t n = source->length > 0 ? source->length : 0;
        if (n > 0) {
            Array_Resize(copy, n);
            GC_PushContainer(copy->thing);
            for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&copy->items[i], &source->items[i]);
            GC_PopContainers(1);
        }
        m_argumentArray = copy->thing;
        GC_AddRoot(copy->thing);
        m_argumentCount = n;
        if (n > 0) {
            m_argumentPointers = new RValue*[static_cast<size_t>(n)];
            for (int32_t i = 0; i < n; ++i) m_argumentPointers[i] = &copy->items[i];
        }
    }

    SetState(TS_STATE_INITIAL);
    SetDescendantStates(TS_STATE_INITIAL);
    SetElapsed(0);
    m_repsRemaining = repetitions;
    m_repsCompleted = 0;
}


void CConfigurableTimeSource::Stop()
{
    if (Step().state != TS_STATE_INITIAL && m_repsRemaining != 0) {
        SetState(TS_STATE_STOPPED);
        SetElapsed(0);
    }
    for (CConfigurableTimeSource* c : m_children)
        if (c) c->Stop();
}

void CConfigurableTimeSource::Reset()
{
    SetDescendantStates(TS_STATE_INITIAL);
    SetState(TS_STATE_INITIAL);
    m_repsRemaining = m_repetitions;
    SetElapsed(0);
    m_repsCompleted = 0;
}

void CConfigurableTimeSource::SetStateRecursive(int32_t state)
{
    SetState(state);
    SetDescendantStates(state);
}

double CConfigurableTimeSource::GetPeriod() const
{
    const TimeSourceStep& e = Step();
    return e.units == 1 ? static_cast<double>(e.period) : static_cast<double>(e.period) / 1000000.0;
}

double CConfigurableTimeSource::GetTimeRemaining() const
{
    const TimeSourceStep& e = Step();
    const int64_t left = std::max<int64_t>(e.period - Elapsed(), 0);
    return e.units == 1 ? static_cast<double>(left) : static_cast<double>(left) / 1000000.0;
}

bool CConfigurableTimeSource::CountExpiry()
{
    TimeSourceStep& e = Step();
    ++m_repsCompleted;
    if (m_repsRemaining > 0) --m_repsRemaining;
    if (m_repsRemaining == 0) {
        SetElapsed(e.period);
        return true;
    }
    // An early expiry carries a negative elapsed; several periods' worth keep
    // only the fraction of one.
    const int64_t elapsed = Elapsed();
    SetElapsed(elapsed < e.period ? elapsed - e.period : elapsed % e.period);
    return false;
}

void CConfigurableTimeSource::Expire()
{
    if (CountExpiry()) SetState(TS_STATE_STOPPED);
    RunCallback();
}

void CSelfDestructingTimeSource::Expire()
{
    if (CountExpiry()) Step().pendingDestruction = true;
    RunCallback();
}

void CConfigurableTimeSource::RunCallback()
{
    // Local copies: a reconfiguration inside the call parks what the call
    // uses, released when the call returns (also when it throws).
    const RValue callee = m_callback;
    RValue** pointers = m_argumentPointers;
    const int32_t count = m_argumentCount;
    struct Scope {
        CConfigurableTimeSource* source;
        RValue result;
        ~Scope()
        {
            RValue_Release(&result);
            source->m_inCallback = false;
            if (source->m_holdParked) {
                source->ReleaseHold(source->m_parked);
                source->m_holdParked = false;
            }
        }
    } scope{this, {}};
    RValue_InitUndefined(&scope.result);
    m_inCallback = true;
    auto* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    Method_CallValue(global, global, &scope.result, count, &callee, pointers);
}

// ---------------------------------------------------------------------------
// The layer

CTimeSource* TimeSource_Root(int32_t index)
{
    TimeSourceRoots& r = TsRoots();
    switch (index) {
    case 0: return &r.realTime;
    case 1: return &r.gameTime;
    case 2: return &r.callLater;
    default: return nullptr;
    }
}

CTimeSource* TimeSource_Find(int32_t index)
{
    CTimeSource* found = TsRoots().realTime.FindByIndex(index);
    if (!found) found = TsRoots().gameTime.FindByIndex(index);
    if (found && found->GetKind() >= TS_KIND_CONFIGURABLE &&
        static_cast<CConfigurableTimeSource*>(found)->IsPendingDestruction())
        return nullptr;
    return found;
}

int32_t TimeSource_CountLive()
{
    TimeSourceRoots& r = TsRoots();
    return r.realTime.CountTree() + r.gameTime.CountTree() + r.callLater.CountTree() - 3;
}

void TimeSource_FreeAll()
{
    TimeSourceRoots& r = TsRoots();
    for (CTimeSource* root : {&r.realTime, static_cast<CTimeSource*>(&r.gameTime), &r.callLater}) {
        root->DestroyChild(root);
        root->PropagateTime();  // drops what the root still held
    }
    r.gameTime.Start();
    g_NextTimeSourceIndex = 3;
}
