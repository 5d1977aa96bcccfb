/*
 * Implements the stack, the queue and the priority queue over blocks of values, with a pool of
 * each kind addressed by index. Adding grows a full block by 16 slots past the current end and
 * then copies the value in under a store scope; taking a value out moves its bits to the caller
 * and resets the slot. Every allocated slot therefore holds a valid value, and clears can release
 * the whole block rather than just the live part. Copies build the new block before the old one is
 * released.
 */
#include "library/DsQueue.h"

#include <cstring>

#include "core/Conversions.h"

// Each kind has its own pool, so the same index can name a stack and a queue at the same time.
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

// A copy of src's n slots in new storage (null for none), the proxy on the
// container stack while the copies are made; false (after the report) when
// the memory cannot hold it. Made before the destination lets its own slots
// go, so that a refused copy leaves the destination as it was.
static bool NewBlockCopy(RValue** out, const RValue* src, int32_t n, DS_GCProxy** proxy, int32_t dsKind, void* owner)
{
    *out = nullptr;
    // With n = 0 this succeeds and leaves *out null, so copying an empty structure is not a
    // failure.
    if (!DsValues_Resize(out, 0, n)) return false;
    // Passing no value means this scope never makes a proxy; DsProxy_CopyRule has to run first if
    // the source has one.
    DsStoreScope scope(proxy, dsKind, owner, nullptr);
    for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&(*out)[i], &src[i]);
    return true;
}

// Releases *dst's *dstSlots slots and frees them; fresh (n slots) takes their place.
static void ReplaceBlock(RValue** dst, int32_t* dstSlots, RValue* fresh, int32_t n)
{
    // The values must be released before the resize, which frees the memory without looking at its
    // contents.
    ReleaseRange(*dst, 0, *dstSlots);
    DsValues_Resize(dst, *dstSlots, 0);
    *dst = fresh;
    *dstSlots = n;
}

// ---- Stack ---------------------------------------------------------------------

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    if (m_count >= m_capacity) {
        // Capacity goes 0, 16, 32 and so on. On a refusal nothing is pushed and the stack keeps
        // its old block.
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
    // The reference moves with the bits, so the slot must be reset without a release; otherwise
    // Clear would release the same value a second time.
    memcpy(static_cast<void*>(out), &m_items[m_count], sizeof(RValue));
    RValue_InitUndefined(&m_items[m_count]);
    return true;
}

void CDS_Stack::Clear()
{
    // Runs to the capacity, not the count: slots above the count hold undefined or the number 0,
    // so releasing them is harmless.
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
    RValue* items = nullptr;
    // On a refusal the old values and count stay; the only change may be a newly made proxy.
    if (!NewBlockCopy(&items, source->m_items, source->m_capacity, &m_proxy, DS_TYPE_STACK, this)) return;
    ReplaceBlock(&m_items, &m_capacity, items, source->m_capacity);
    m_count = source->m_count;
}

// ---- Queue ---------------------------------------------------------------------

CDS_Queue::~CDS_Queue()
{
    Clear();
    // Clear keeps the queue's storage, so the destructor has to free it.
    DsValues_Resize(&m_items, m_storage, 0);
    m_storage = 0;
}

bool CDS_Queue::SizeStorage(int64_t slots)
{
    // The old size is m_storage, since m_capacity is 0 after a clear. A cleared queue with 32
    // slots is sized down to 16 by its next enqueue, and the dropped slots were already released
    // by the clear.
    if (!DsValues_Resize(&m_items, m_storage, slots)) return false;
    m_storage = m_capacity = static_cast<int32_t>(slots);
    return true;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    // Fullness is judged by the tail, not by the number of live values: with 16 slots, head 10 and
    // tail 16 the block grows to 32 although six values are live.
    if (m_tail >= m_capacity && !SizeStorage(static_cast<int64_t>(m_tail) + 16)) return;
    DsStoreScope scope(&m_proxy, DS_TYPE_QUEUE, this, value);
    RValue_Assign(&m_items[m_tail], value);
    ++m_tail;
}

bool CDS_Queue::Dequeue(RValue* out)
{
    // An empty queue leaves out untouched.
    if (m_head == m_tail) return false;
    RValue_Release(out);
    memcpy(static_cast<void*>(out), &m_items[m_head], sizeof(RValue));
    // The value now belongs to out, so the slot is overwritten, not released.
    RValue_InitReal(&m_items[m_head], 0.0);
    ++m_head;
    // Compaction: the live window moves back to the start.
    if (m_head > 16 && m_head > m_tail / 2) {
        // With tail 32, the dequeue that brings head to 17 triggers this: the 15 live values move
        // to slots 0 to 14, and head becomes 0 and tail 15. Waiting until more than half is spent
        // keeps the moves rare.
        int32_t live = m_tail - m_head;
        memmove(static_cast<void*>(m_items), &m_items[m_head], sizeof(RValue) * static_cast<size_t>(live));
        // Clears the stale bits of the moved values, which would otherwise be released twice, once
        // from each position.
        for (int32_t i = live; i < m_tail; ++i) RValue_InitReal(&m_items[i], 0.0);
        m_tail = live;
        m_head = 0;
    }
    return true;
}

void CDS_Queue::Clear()
{
    ReleaseRange(m_items, 0, m_storage);
    // The zero capacity makes the next enqueue go through SizeStorage, although m_items is still
    // allocated.
    m_head = m_tail = m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Queue::CopyFrom(const CDS_Queue* source)
{
    if (source == this) return;
    DsProxy_CopyRule(&m_proxy, source->m_proxy, DS_TYPE_QUEUE, this);
    RValue* items = nullptr;
    if (!NewBlockCopy(&items, source->m_items, source->m_capacity, &m_proxy, DS_TYPE_QUEUE, this)) return;
    ReplaceBlock(&m_items, &m_storage, items, source->m_capacity);
    // The new block has just the source's capacity, so any storage the source kept after a clear
    // is not carried over.
    m_capacity = m_storage;
    // The window keeps its offsets, including the spent slots before the head, which were copied
    // as the number 0.
    m_head = source->m_head;
    m_tail = source->m_tail;
}

// ---- Priority queue ------------------------------------------------------------

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    // Each array grows when it is full: one the memory refused (reported
    // there) is grown again by the next add, not left short of the other.
    const int64_t n = static_cast<int64_t>(m_count) + 16;
    if (m_count >= m_valueCapacity) {
        if (!DsValues_Resize(&m_values, m_valueCapacity, n)) return;
        m_valueCapacity = static_cast<int32_t>(n);
    }
    if (m_count >= m_priorityCapacity) {
        if (!DsValues_Resize(&m_priorities, m_priorityCapacity, n)) return;
        m_priorityCapacity = static_cast<int32_t>(n);
    }
    // One proxy serves both arrays, so either the value or the priority may be what calls for it.
    DsStoreScope scope(&m_proxy, DS_TYPE_PRIORITY, this, value, priority);
    RValue_Assign(&m_values[m_count], value);
    RValue_Assign(&m_priorities[m_count], priority);
    // Counted last, once both arrays hold the entry.
    ++m_count;
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    // A linear scan; numbers within g_DsPrecision of each other count as equal.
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
        // Strict comparison keeps the earlier entry on ties: priorities 5, 2, 9, 2 give position 1
        // for the minimum and 2 for the maximum.
        if (maximum ? c > 0 : c < 0) best = i;
    }
    return best;
}

// Positions do not survive a removal: taking entry 0 of A, B, C leaves C, B. A position from
// FindValue or Best must be used before the next Remove.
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
    // The last slot's contents were moved or released above, so it is reset without another
    // release.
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
    RValue* values = nullptr;
    RValue* priorities = nullptr;
    if (!NewBlockCopy(&values, source->m_values, source->m_valueCapacity, &m_proxy, DS_TYPE_PRIORITY, this)) return;
    // The copied values go again when the priorities find no memory, also
    // when the refusal is reported by a script exception.
    struct Unused {
        RValue* block;
        int32_t slots;
        ~Unused()
        {
            // Releases the copied values before their memory goes, since the resize does not.
            ReleaseRange(block, 0, slots);
            DsValues_Resize(&block, slots, 0);
        }
    } unused{values, source->m_valueCapacity};
    if (!NewBlockCopy(&priorities, source->m_priorities, source->m_priorityCapacity, &m_proxy, DS_TYPE_PRIORITY,
                      this))
        return;
    // Disarms the guard: from here the block belongs to this queue.
    unused.block = nullptr;
    ReplaceBlock(&m_values, &m_valueCapacity, values, source->m_valueCapacity);
    ReplaceBlock(&m_priorities, &m_priorityCapacity, priorities, source->m_priorityCapacity);
    // An entry needs a slot in both arrays, so the count may not pass the smaller capacity.
    int32_t limit = m_valueCapacity < m_priorityCapacity ? m_valueCapacity : m_priorityCapacity;
    m_count = source->m_count < limit ? source->m_count : limit;
}

// ---- Pools ---------------------------------------------------------------------

CDS_Stack** DsStack_GetPool(int32_t* outUsed)
{
    // The table may move when the pool grows, so the returned pointer should not be kept across
    // the creation of another structure.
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

// The slot is emptied before the delete, so a lookup made while the destructor runs finds nothing
// at this index. An index that is out of range or already empty does nothing.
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
