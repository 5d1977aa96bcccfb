// What depends on each kind of structure: the collector proxy's marking, the
// nested destruction of marked children and the clean-up of every pool.
#include "library/Ds_Kinds.h"

#include <cstdint>
#include <vector>

#include "core/Array.h"
#include "core/Conversions.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/DsQueue.h"

// ---- Collector proxy -----------------------------------------------------------

// Marks what one stored value keeps alive.
static void MarkHeld(const RValue* v, uint32_t* bitmap, int32_t bitmapBits)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_ARRAY && v->pRefArray && v->pRefArray->thing) v->pRefArray->thing->Mark(bitmap, bitmapBits);
    else if ((k == VALUE_STRUCT || k == VALUE_ACCESSOR) && v->pObj) v->pObj->Mark(bitmap, bitmapBits);
}

static void MarkRange(const RValue* items, int32_t from, int32_t to, uint32_t* bitmap, int32_t bitmapBits)
{
    if (items == nullptr) return;
    for (int32_t i = from; i < to; ++i) MarkHeld(&items[i], bitmap, bitmapBits);
}

void DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    if (m_structure == nullptr) return;
    switch (m_dsKind) {
    case DS_TYPE_MAP:
        static_cast<CDS_Map*>(m_structure)->ForEach([&](const DsMapEntry* e) {
            MarkHeld(&e->key, bitmap, bitmapBits);
            MarkHeld(&e->value, bitmap, bitmapBits);
        });
        break;
    case DS_TYPE_LIST: {
        auto* l = static_cast<CDS_List*>(m_structure);
        MarkRange(l->m_items, 0, l->m_count, bitmap, bitmapBits);
        break;
    }
    case DS_TYPE_STACK: {
        auto* s = static_cast<CDS_Stack*>(m_structure);
        MarkRange(s->m_items, 0, s->m_count, bitmap, bitmapBits);
        break;
    }
    case DS_TYPE_QUEUE: {
        auto* q = static_cast<CDS_Queue*>(m_structure);
        MarkRange(q->m_items, q->m_head, q->m_tail, bitmap, bitmapBits);
        break;
    }
    case DS_TYPE_GRID: {
        auto* g = static_cast<CDS_Grid*>(m_structure);
        if (g->HasCells()) MarkRange(g->m_cells, 0, g->m_width * g->m_height, bitmap, bitmapBits);
        break;
    }
    case DS_TYPE_PRIORITY: {
        auto* p = static_cast<CDS_Priority*>(m_structure);
        MarkRange(p->m_values, 0, p->m_count, bitmap, bitmapBits);
        MarkRange(p->m_priorities, 0, p->m_count, bitmap, bitmapBits);
        break;
    }
    default:
        break;
    }
}

// ---- Destruction chains --------------------------------------------------------

// The index a marked value holds. Quiet: this runs inside clears and
// destructors, where a report must not unwind.
static bool MarkedIndex(const RValue* v, int32_t* out)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        if (!(v->val >= -2147483648.0 && v->val < 2147483648.0)) return false;
        *out = static_cast<int32_t>(v->val);
        return true;
    case VALUE_INT64:
        // Past the int32 range it names no child (its low word is another's index).
        if (v->v64 < INT32_MIN || v->v64 > INT32_MAX) return false;
        *out = v->v32;
        return true;
    case VALUE_INT32:
    case VALUE_REF:
        *out = v->v32;
        return true;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        return text && String_ToInt32(text, out);
    }
    default:
        return false;
    }
}

namespace {

// A child put aside by a clear inside an open chain (guarded by DsMutex, as
// the chains are). The index is looked up when its turn comes: nothing is
// created while a chain runs, so it still names what the clear saw.
struct PendingChild {
    int32_t index;
    bool map;
};
// Never destroyed: maps kept by shapes are emptied at exit, after the static
// objects of other files may be gone.
std::vector<PendingChild>& PendingChildren()
{
    static auto* pending = new std::vector<PendingChild>();
    return *pending;
}

void DestroyChild(const PendingChild& child)
{
    if (child.map) DsMap_DestroyIndex(child.index);
    else DsList_DestroyIndex(child.index);
}

}  // namespace

void Ds_DestroyMarked(const RValue* v)
{
    if ((v->kind & DS_MARKS) == 0) return;
    int32_t n = -1;
    if (!MarkedIndex(v, &n)) return;
    const PendingChild child{n, (v->kind & DS_MARK_MAP) != 0};
    if (!DsDestroyChain::Open()) {
        DestroyChild(child);
        return;
    }
    PendingChildren().push_back(child);
    DsDestroyChain::NotePending(true);
}

void Ds_DestroyPending()
{
    // Last put aside goes first (depth first): the stack holds one entry per
    // child waiting, never one frame per level.
    std::vector<PendingChild>& pending = PendingChildren();
    while (!pending.empty()) {
        const PendingChild child = pending.back();
        pending.pop_back();
        DestroyChild(child);
    }
    DsDestroyChain::NotePending(false);
}

// ---- Clean-up ------------------------------------------------------------------

void DS_FreeAll()
{
    DsLock lock;
    for (int32_t i = 0; i < g_DsMapPool.used; ++i) DsMap_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsListPool.used; ++i) DsList_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsStackPool.used; ++i) DsStack_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsQueuePool.used; ++i) DsQueue_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsGridPool.used; ++i) DsGrid_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsPriorityPool.used; ++i) DsPriority_DestroyIndex(i);
    g_AsyncLoadMapIndex = -1;
}
