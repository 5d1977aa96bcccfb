#include "library/DsQueue.h"

#include <cstring>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"

DsPool<CDS_Stack> g_DsStackPool;
DsPool<CDS_Queue> g_DsQueuePool;
DsPool<CDS_Priority> g_DsPriorityPool;

// Releases slots [from, to) and leaves them undefined.
static void ReleaseRange(RValue* items, int32_t from, int32_t to)
{
    if (items == nullptr) return;
    for (int32_t i = from; i < to; ++i) {
        RValue_Release(&items[i]);
        RValue_InitUndefined(&items[i]);
    }
}

// Gives dst a copy of src's whole block of slots (both capacity-sized).
static bool CopyBlock(RValue** dst, int32_t* dstCapacity, const RValue* src, int32_t srcCapacity, DS_GCProxy** proxy,
                      int32_t dsKind, void* owner)
{
    ReleaseRange(*dst, 0, *dstCapacity);
    if (!DsValues_Resize(dst, *dstCapacity, srcCapacity)) return false;
    *dstCapacity = srcCapacity;
    DsStoreScope scope(proxy, dsKind, owner, nullptr);
    for (int32_t i = 0; i < srcCapacity; ++i) RValue_CopyConstruct(&(*dst)[i], &src[i]);
    return true;
}

// ---- Stack ---------------------------------------------------------------------

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    if (m_count >= m_capacity) {
        if (!DsValues_Resize(&m_items, m_capacity, static_cast<int64_t>(m_count) + 16)) return;
        m_capacity = m_count + 16;
    }
    DsStoreScope scope(&m_proxy, DS_TYPE_STACK, this, value);
    RValue_Assign(&m_items[m_count], value);
    ++m_count;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (m_count <= 0) return false;
    --m_count;
    // The value moves out: the slot keeps nothing the collector no longer sees.
    RValue_Release(out);
    memcpy(static_cast<void*>(out), &m_items[m_count], sizeof(RValue));
    RValue_InitUndefined(&m_items[m_count]);
    return true;
}

void CDS_Stack::Clear()
{
    ReleaseRange(m_items, 0, m_capacity);
    DsValues_Resize(&m_items, m_capacity, 0);
    m_count = 0;
    m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Stack::CopyFrom(const CDS_Stack* source)
{
    if (source == this) return;
    DsProxy_CopyRule(&m_proxy, source->m_proxy, DS_TYPE_STACK, this);
    if (CopyBlock(&m_items, &m_capacity, source->m_items, source->m_capacity, &m_proxy, DS_TYPE_STACK, this))
        m_count = source->m_count;
}

// ---- Queue ---------------------------------------------------------------------

CDS_Queue::~CDS_Queue()
{
    Clear();
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (m_tail >= m_capacity) {
        if (!DsValues_Resize(&m_items, m_capacity, static_cast<int64_t>(m_tail) + 16)) return;
        m_capacity = m_tail + 16;
    }
    DsStoreScope scope(&m_proxy, DS_TYPE_QUEUE, this, value);
    RValue_Assign(&m_items[m_tail], value);
    ++m_tail;
}

bool CDS_Queue::Dequeue(RValue* out)
{
    if (m_head == m_tail) return false;
    RValue_Release(out);
    memcpy(static_cast<void*>(out), &m_items[m_head], sizeof(RValue));
    RValue_InitReal(&m_items[m_head], 0.0);
    ++m_head;
    // Compaction: the live window moves back to the start.
    if (m_head > 16 && m_head > m_tail / 2) {
        int32_t live = m_tail - m_head;
        memmove(static_cast<void*>(m_items), &m_items[m_head], sizeof(RValue) * static_cast<size_t>(live));
        for (int32_t i = live; i < m_tail; ++i) RValue_InitReal(&m_items[i], 0.0);
        m_tail = live;
        m_head = 0;
    }
    return true;
}

void CDS_Queue::Clear()
{
    ReleaseRange(m_items, 0, m_capacity);
    DsValues_Resize(&m_items, m_capacity, 0);
    m_head = m_tail = m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Queue::CopyFrom(const CDS_Queue* source)
{
    if (source == this) return;
    DsProxy_CopyRule(&m_proxy, source->m_proxy, DS_TYPE_QUEUE, this);
    if (CopyBlock(&m_items, &m_capacity, source->m_items, source->m_capacity, &m_proxy, DS_TYPE_QUEUE, this)) {
        m_head = source->m_head;
        m_tail = source->m_tail;
    }
}

// ---- Priority queue ------------------------------------------------------------

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (m_count >= m_valueCapacity) {
        int64_t n = static_cast<int64_t>(m_count) + 16;
        if (!DsValues_Resize(&m_values, m_valueCapacity, n)) return;
        m_valueCapacity = static_cast<int32_t>(n);
        if (!DsValues_Resize(&m_priorities, m_priorityCapacity, n)) return;
        m_priorityCapacity = static_cast<int32_t>(n);
    }
    if (m_count >= m_priorityCapacity) return;
    DsStoreScope scope(&m_proxy, DS_TYPE_PRIORITY, this, value, priority);
    RValue_Assign(&m_values[m_count], value);
    RValue_Assign(&m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], value, g_DsPrecision, false) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Best(bool maximum) const
{
    if (m_count <= 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        int32_t c = RValue_Compare(&m_priorities[i], &m_priorities[best], g_DsPrecision, false);
        if (maximum ? c > 0 : c < 0) best = i;
    }
    return best;
}

void CDS_Priority::Remove(int32_t position, RValue* outValue)
{
    if (position < 0 || position >= m_count) return;
    if (outValue) {
        RValue_Release(outValue);
        memcpy(static_cast<void*>(outValue), &m_values[position], sizeof(RValue));
    } else {
        RValue_Release(&m_values[position]);
    }
    RValue_Release(&m_priorities[position]);
    int32_t last = m_count - 1;
    if (position != last) {
        memcpy(static_cast<void*>(&m_values[position]), &m_values[last], sizeof(RValue));
        memcpy(static_cast<void*>(&m_priorities[position]), &m_priorities[last], sizeof(RValue));
    }
    RValue_InitUndefined(&m_values[last]);
    RValue_InitUndefined(&m_priorities[last]);
    m_count = last;
}

void CDS_Priority::Clear()
{
    ReleaseRange(m_values, 0, m_valueCapacity);
    ReleaseRange(m_priorities, 0, m_priorityCapacity);
    DsValues_Resize(&m_values, m_valueCapacity, 0);
    DsValues_Resize(&m_priorities, m_priorityCapacity, 0);
    m_count = m_valueCapacity = m_priorityCapacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Priority::CopyFrom(const CDS_Priority* source)
{
    if (source == this) return;
    DsProxy_CopyRule(&m_proxy, source->m_proxy, DS_TYPE_PRIORITY, this);
    bool ok = CopyBlock(&m_values, &m_valueCapacity, source->m_values, source->m_valueCapacity, &m_proxy,
                        DS_TYPE_PRIORITY, this) &&
              CopyBlock(&m_priorities, &m_priorityCapacity, source->m_priorities, source->m_priorityCapacity, &m_proxy,
                        DS_TYPE_PRIORITY, this);
    int32_t limit = m_valueCapacity < m_priorityCapacity ? m_valueCapacity : m_priorityCapacity;
    m_count = ok ? source->m_count : 0;
    if (m_count > limit) m_count = limit;
}

// ---- Pools ---------------------------------------------------------------------

CDS_Stack** DsStack_GetPool(int32_t* outUsed)
{
    if (outUsed) *outUsed = g_DsStackPool.used;
    return g_DsStackPool.slots;
}

CDS_Queue** DsQueue_GetPool(int32_t* outUsed)
{
    if (outUsed) *outUsed = g_DsQueuePool.used;
    return g_DsQueuePool.slots;
}

CDS_Priority** DsPriority_GetPool(int32_t* outUsed)
{
    if (outUsed) *outUsed = g_DsPriorityPool.used;
    return g_DsPriorityPool.slots;
}

int32_t DsStack_CountInUse(int32_t* lastIndex, int32_t* used) { return g_DsStackPool.CountInUse(lastIndex, used); }
int32_t DsQueue_CountInUse(int32_t* lastIndex, int32_t* used) { return g_DsQueuePool.CountInUse(lastIndex, used); }
int32_t DsPriority_CountInUse(int32_t* lastIndex, int32_t* used)
{
    return g_DsPriorityPool.CountInUse(lastIndex, used);
}

template <typename T>
static void DestroySlot(DsPool<T>& pool, int32_t index)
{
    T* obj = pool.Get(index);
    if (obj == nullptr) return;
    pool.Release(index);
    delete obj;
}

void DsStack_DestroyIndex(int32_t index) { DestroySlot(g_DsStackPool, index); }
void DsQueue_DestroyIndex(int32_t index) { DestroySlot(g_DsQueuePool, index); }
void DsPriority_DestroyIndex(int32_t index) { DestroySlot(g_DsPriorityPool, index); }

// ---- Built-ins -----------------------------------------------------------------

#define DS_ARG(T, var, refType, pool)                                  \
    int32_t var##Index = -1;                                           \
    T* var = DsPool_Resolve(args, 0, refType, pool, &var##Index);      \
    if (var == nullptr) return;

#define STACK_ARG(s) DS_ARG(CDS_Stack, s, REFTYPE_DS_STACK, g_DsStackPool)
#define QUEUE_ARG(q) DS_ARG(CDS_Queue, q, REFTYPE_DS_QUEUE, g_DsQueuePool)
#define PRIORITY_ARG(p) DS_ARG(CDS_Priority, p, REFTYPE_DS_PRIORITY, g_DsPriorityPool)

static void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_STACK, g_DsStackPool.Insert(new CDS_Stack()));
}

static void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    DsStack_DestroyIndex(sIndex);
}

static void F_DsStackClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    s->Clear();
}

static void F_DsStackCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    CDS_Stack* source = DsPool_Resolve(args, 1, REFTYPE_DS_STACK, g_DsStackPool);
    if (source) s->CopyFrom(source);
}

static void F_DsStackSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    RValue_InitReal(&result, s->m_count);
}

static void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    RValue_InitReal(&result, s->m_count == 0 ? 1.0 : 0.0);
}

static void F_DsStackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("ds_stack_push() - wrong number of arguments");
        return;
    }
    STACK_ARG(s);
    for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
}

static void F_DsStackPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    s->Pop(&result);
}

static void F_DsStackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    if (s->m_count > 0) RValue_Assign(&result, &s->m_items[s->m_count - 1]);
}

static void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_QUEUE, g_DsQueuePool.Insert(new CDS_Queue()));
}

static void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    DsQueue_DestroyIndex(qIndex);
}

static void F_DsQueueClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    q->Clear();
}

static void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    CDS_Queue* source = DsPool_Resolve(args, 1, REFTYPE_DS_QUEUE, g_DsQueuePool);
    if (source) q->CopyFrom(source);
}

static void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    RValue_InitReal(&result, q->Size());
}

static void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    RValue_InitReal(&result, q->m_head == q->m_tail ? 1.0 : 0.0);
}

static void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("ds_queue_enqueue() - wrong number of arguments");
        return;
    }
    QUEUE_ARG(q);
    for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

static void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    q->Dequeue(&result);
}

static void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    if (q->m_head != q->m_tail) RValue_Assign(&result, &q->m_items[q->m_head]);
}

static void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    if (q->m_head != q->m_tail) RValue_Assign(&result, &q->m_items[q->m_tail - 1]);
}

static void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_PRIORITY, g_DsPriorityPool.Insert(new CDS_Priority()));
}

static void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    DsPriority_DestroyIndex(pIndex);
}

static void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    p->Clear();
}

static void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    CDS_Priority* source = DsPool_Resolve(args, 1, REFTYPE_DS_PRIORITY, g_DsPriorityPool);
    if (source) p->CopyFrom(source);
}

static void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    RValue_InitReal(&result, p->m_count);
}

static void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    RValue_InitReal(&result, p->m_count == 0 ? 1.0 : 0.0);
}

static void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    p->Add(&args[1], &args[2]);
}

static void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    int32_t i = p->FindValue(&args[1]);
    if (i < 0) return;
    DsStoreScope scope(&p->m_proxy, DS_TYPE_PRIORITY, p, &args[2]);
    RValue_Assign(&p->m_priorities[i], &args[2]);
}

static void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    int32_t i = p->FindValue(&args[1]);
    if (i >= 0) RValue_Assign(&result, &p->m_priorities[i]);
}

static void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    p->Remove(p->FindValue(&args[1]), nullptr);
}

static void DeleteBest(RValue& result, RValue* args, bool maximum)
{
    PRIORITY_ARG(p);
    int32_t i = p->Best(maximum);
    if (i < 0) {
        RValue_InitReal(&result, 0.0);
        return;
    }
    p->Remove(i, &result);
}

static void FindBest(RValue& result, RValue* args, bool maximum)
{
    PRIORITY_ARG(p);
    int32_t i = p->Best(maximum);
    if (i >= 0) RValue_Assign(&result, &p->m_values[i]);
}

static void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DeleteBest(result, args, false);
}

static void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FindBest(result, args, false);
}

static void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DeleteBest(result, args, true);
}

static void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FindBest(result, args, true);
}

void DsStack_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_stack_create", F_DsStackCreate, 0},
        {"ds_stack_destroy", F_DsStackDestroy, 1},
        {"ds_stack_clear", F_DsStackClear, 1},
        {"ds_stack_copy", F_DsStackCopy, 2},
        {"ds_stack_size", F_DsStackSize, 1},
        {"ds_stack_empty", F_DsStackEmpty, 1},
        {"ds_stack_push", F_DsStackPush, -1},
        {"ds_stack_pop", F_DsStackPop, 1},
        {"ds_stack_top", F_DsStackTop, 1},
    };
    Function_Attach(kRows);
}

void DsQueue_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_queue_create", F_DsQueueCreate, 0},
        {"ds_queue_destroy", F_DsQueueDestroy, 1},
        {"ds_queue_clear", F_DsQueueClear, 1},
        {"ds_queue_copy", F_DsQueueCopy, 2},
        {"ds_queue_size", F_DsQueueSize, 1},
        {"ds_queue_empty", F_DsQueueEmpty, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1},
        {"ds_queue_head", F_DsQueueHead, 1},
        {"ds_queue_tail", F_DsQueueTail, 1},
    };
    Function_Attach(kRows);
}

void DsPriority_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_priority_create", F_DsPriorityCreate, 0},
        {"ds_priority_destroy", F_DsPriorityDestroy, 1},
        {"ds_priority_clear", F_DsPriorityClear, 1},
        {"ds_priority_copy", F_DsPriorityCopy, 2},
        {"ds_priority_size", F_DsPrioritySize, 1},
        {"ds_priority_empty", F_DsPriorityEmpty, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
        {"ds_priority_find_min", F_DsPriorityFindMin, 1},
        {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
        {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    };
    Function_Attach(kRows);
}
