/*
 * Holds the values of each ds_list in one contiguous array and hands the lists out by pool index.
 * Slots below m_count are the list's contents; those up to m_capacity are spare room, so adding
 * seldom has to allocate. Storing a new value opens a DsStoreScope on the list's m_proxy before
 * the slot is written. Destruction runs from the index through the destructor into Clear, which
 * also destroys marked children, and m_destroyStamp stops a list from being destroyed twice in one
 * chain.
 */
#include "library/DsList.h"

#include <cstring>

#include "core/Conversions.h"
#include "core/Error.h"
#include "platform/Random.h"

DsPool<CDS_List> g_DsListPool;

// ---- CDS_List ------------------------------------------------------------------

CDS_List::~CDS_List()
{
    Clear();
    DsValues_Resize(&m_items, m_capacity, 0);
    m_capacity = 0;
    DsProxy_Detach(&m_proxy);
}

// m_capacity changes only when the resize succeeds, so callers detect a failure by testing the
// capacity again afterwards.
void CDS_List::Resize(int32_t slots)
{
    if (DsValues_Resize(&m_items, m_capacity, slots)) m_capacity = slots;
}

void CDS_List::Add(const RValue* value)
{
    if (m_count >= m_capacity) {
        // Grows by an eighth, but by at least 16 slots: an empty list gets 16, a full one of 800
        // goes to 900.
        int32_t growth = m_capacity / 8 > 16 ? m_capacity / 8 : 16;
        Resize(m_count + growth);
        if (m_count >= m_capacity) return;
    }
    DsStoreScope scope(&m_proxy, DS_TYPE_LIST, this, value);
    RValue_Assign(&m_items[m_count], value);
    ++m_count;
}

void CDS_List::Insert(int32_t position, const RValue* value)
{
    if (position < 0 || position > m_count) return;
    if (m_count >= m_capacity) {
        Resize(m_count + 16);
        if (m_count >= m_capacity) return;
    }
    memmove(static_cast<void*>(&m_items[position + 1]), &m_items[position],
            sizeof(RValue) * static_cast<size_t>(m_count - position));
    // The move left the same bits in this slot and the next. Marking this one unset keeps the
    // value owned once, by its new slot.
    RValue_InitUnset(&m_items[position]);
    ++m_count;
    DsStoreScope scope(&m_proxy, DS_TYPE_LIST, this, value);
    RValue_CopyConstruct(&m_items[position], value);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= m_count) return;
    RValue_Release(&m_items[position]);
    memmove(static_cast<void*>(&m_items[position]), &m_items[position + 1],
            sizeof(RValue) * static_cast<size_t>(m_count - position - 1));
    // After the shift the last slot duplicates its neighbour, so it is overwritten, not released.
    // Deleting position 1 of 4 moves slots 2 and 3 down and sets slot 3 to 0.
    RValue_InitReal(&m_items[m_count - 1], 0.0);
    --m_count;
}

bool CDS_List::Replace(int32_t position, const RValue* value)
{
    if (position < 0 || position >= m_count) {
        Error_Report("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", position);
        return false;
    }
    DsStoreScope scope(&m_proxy, DS_TYPE_LIST, this, value);
    RValue_Assign(&m_items[position], value);
    return true;
}

bool CDS_List::Set(int32_t position, const RValue* value, RValue* previous)
{
    if (position < 0) {
        Error_Report("DS_LIST index is negative (%d)\n", position);
        return false;
    }
    // Widened to 64 bits because a position near the int32 maximum would overflow when 16 is
    // added.
    if (static_cast<int64_t>(position) + 16 > DS_MAX_SLOTS) {
        DsValues_Resize(&m_items, m_capacity, static_cast<int64_t>(position) + 16);  // the size report
        return false;
    }
    // Position 10 in a list of 3 makes the count 11; the slots between join the list with whatever
    // they already hold.
    int32_t count = position >= m_count ? position + 1 : m_count;
    if (count >= m_capacity) {
        Resize(count + 16);
        if (count >= m_capacity) return false;
    }
    m_count = count;
    if (previous) RValue_Assign(previous, &m_items[position]);
    DsStoreScope scope(&m_proxy, DS_TYPE_LIST, this, value);
    RValue_Assign(&m_items[position], value);
    return true;
}

RValue* CDS_List::GetItem(int32_t position) const
{
    return (position >= 0 && position < m_count) ? &m_items[position] : nullptr;
}

// Linear search for the first match; numbers within g_DsPrecision count as equal.
int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_items[i], value, g_DsPrecision, false) == 0) return i;
    return -1;
}

void CDS_List::Clear()
{
    DsLock lock;
    DsDestroyChain chain;
    m_destroyStamp = DsDestroyChain::Stamp();
    for (int32_t i = 0; i < m_count; ++i) {
        RValue* item = &m_items[i];
        // The child must go while the mark is still in kind; the next line strips the upper bits
        // before the release.
        Ds_DestroyMarked(item);
        item->kind &= 0xFFFFu;
        RValue_Release(item);
        RValue_InitUndefined(item);
    }
    m_count = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_List::CopyFrom(const CDS_List* source)
{
    // Copying a list onto itself would release the very values about to be copied.
    if (source == this) return;
    // The new storage first: a copy the memory cannot hold leaves the list as
    // it was.
    RValue* fresh = nullptr;
    if (!DsValues_Resize(&fresh, 0, source->m_capacity)) return;
    // Then the destination's own slots go (its marked children stay alive).
    for (int32_t i = 0; i < m_capacity; ++i) RValue_Release(&m_items[i]);
    DsValues_Resize(&m_items, m_capacity, 0);
    m_items = fresh;
    m_capacity = source->m_capacity;
    m_count = source->m_count;
    DsProxy_CopyRule(&m_proxy, source->m_proxy, DS_TYPE_LIST, this);
    DsStoreScope scope(&m_proxy, DS_TYPE_LIST, this, nullptr);
    for (int32_t i = 0; i < m_capacity; ++i) RValue_CopyConstruct(&m_items[i], &source->m_items[i]);
}

static int32_t CompareAscending(const RValue* a, const RValue* b, void*)
{
    return RValue_Compare(a, b, g_DsPrecision, false);
}

static int32_t CompareDescending(const RValue* a, const RValue* b, void*)
{
    return -RValue_Compare(a, b, g_DsPrecision, false);
}

void CDS_List::Sort(bool ascending)
{
    Ds_SortValues(m_items, m_count, ascending ? CompareAscending : CompareDescending, nullptr);
}

void CDS_List::Shuffle()
{
    // Eight random swaps per item, so 80 for a list of 10. An empty list never asks for a random
    // number.
    for (int64_t n = 8 * static_cast<int64_t>(m_count); n > 0; --n) {
        int32_t i1 = static_cast<int32_t>(Random_Int(m_count));
        int32_t i2 = static_cast<int32_t>(Random_Int(m_count));
        RValue t = m_items[i1];
        m_items[i1] = m_items[i2];
        m_items[i2] = t;
    }
}

// ---- Pool, lookups and entry points --------------------------------------------

int32_t DsList_AllocIndex()
{
    return g_DsListPool.AllocIndex();
}

CDS_List* DsList_GetOrError(int32_t index)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr) Error_Report("Data structure with index does not exist.");
    return list;
}

int32_t DsList_CountInUse(int32_t* lastIndex, int32_t* used)
{
    return g_DsListPool.CountInUse(lastIndex, used);
}

void DsList_DestroyIndex(int32_t index)
{
    DsLock lock;
    DsDestroyChain chain;
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr || list->m_destroyStamp == DsDestroyChain::Stamp()) return;
    // Stamped before the delete because the slot still resolves to this list while its children
    // go: a child that marks this list in turn finds the stamp and returns.
    list->m_destroyStamp = DsDestroyChain::Stamp();
    delete list;
    g_DsListPool.Release(index);
}

int32_t DsList_CreateIndex()
{
    DsLock lock;
    return g_DsListPool.Insert(new CDS_List());
}

void DsList_AddInt64(int32_t index, int64_t number)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr) return;
    RValue v;
    RValue_InitInt64(&v, number);
    list->Add(&v);
}

void DsList_AddMarkedMapLocked(int32_t index, int32_t mapIndex)
{
    DsLock lock;
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr) return;
    RValue v;
    RValue_InitReal(&v, mapIndex);
    int32_t before = list->m_count;
    list->Add(&v);
    // The mark makes Clear destroy the map with the list. It is set only if the count grew, since
    // a failed Add leaves no new item at that position.
    if (list->m_count > before) list->m_items[before].kind |= DS_MARK_MAP;
}

void DsList_ClearLocked(int32_t index)
{
    DsLock lock;
    if (CDS_List* list = g_DsListPool.Get(index)) list->Clear();
}
