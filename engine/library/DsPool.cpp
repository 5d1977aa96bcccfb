/*
 * Supplies the machinery that the data-structure kinds share: the proxy that shows stored arrays
 * and structs to the garbage collector, the decoding of handles into pool indices, a merge sort
 * over raw values and the resizing of value blocks. A structure opens a store scope before it
 * copies values in, and the scope makes the proxy on first need. Detaching cuts the link between
 * the two, so the proxy may outlive its structure. Blocks are resized as raw memory, so callers
 * release the values in dropped slots first.
 */
#include "library/DsPool.h"

#include <cstring>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"

double g_DsPrecision = DS_START_PRECISION;
bool g_DsChecks = true;
int32_t g_AsyncLoadMapIndex = -1;

// Only the precision goes back; the checks flag and the async map index keep their values.
void DsPool_ResetSettings() { g_DsPrecision = DS_START_PRECISION; }

// ---- Collector proxy -----------------------------------------------------------

DS_GCProxy::DS_GCProxy(int32_t dsKind, void* structure)
    : ZBObjectBase(0, VALUE_UNSET), m_dsKind(dsKind), m_structure(structure)
{
    Register(OBJECT_KIND_CONTAINER);
    GC_AddRoot(this);
}

DS_GCProxy::~DS_GCProxy()
{
    m_dsKind = -1;
    m_structure = nullptr;
}

void DS_GCProxy::Free(bool keepSmallMap)
{
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

// Does not delete the proxy: it stops being a root and no longer points at the structure, which
// may then be freed at once.
void DsProxy_Detach(DS_GCProxy** cell)
{
    DS_GCProxy* p = *cell;
    if (p == nullptr) return;
    p->m_dsKind = -1;
    p->m_structure = nullptr;
    GC_RemoveRoot(p);
    *cell = nullptr;
}

void DsProxy_CopyRule(DS_GCProxy** dst, const DS_GCProxy* src, int32_t dsKind, void* structure)
{
    if (*dst == nullptr && src != nullptr) *dst = new DS_GCProxy(dsKind, structure);
}

DsStoreScope::DsStoreScope(DS_GCProxy** cell, int32_t dsKind, void* structure, const RValue* a, const RValue* b)
{
    // Plain numbers and texts never cause a proxy to be made, so structures holding only those
    // cost the collector nothing.
    if (*cell == nullptr && ((a && DsValue_NeedsCollector(a)) || (b && DsValue_NeedsCollector(b))))
        *cell = new DS_GCProxy(dsKind, structure);
    if (*cell && g_GCEnabled) {
        GC_PushContainer(*cell);
        // Remembered so that the destructor pops only what was pushed, even if g_GCEnabled changes
        // in between.
        m_pushed = true;
    }
}

DsStoreScope::~DsStoreScope()
{
    if (m_pushed) GC_PopContainers(1);
}

void DsValue_CopyOut(RValue* out, const RValue* v)
{
    // The copy is complete before out is released, so v may be out itself or something that out
    // keeps alive.
    RValue copy;
    RValue_CopyConstruct(&copy, v);
    copy.kind &= KIND_MASK;
    RValue_Release(out);
    memcpy(static_cast<void*>(out), &copy, sizeof(RValue));
}

// ---- Handles -------------------------------------------------------------------

static const char* PoolRunningName()
{
    return g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>";
}

int32_t Ds_ResolveIndex(RValue* args, int32_t i, uint32_t refType, int32_t used, void* const* slots)
{
    const RValue* v = &args[i];
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        break;
    case VALUE_REF:
        // The upper 32 bits of a reference hold its type, so a queue handle passed for a stack
        // stops here.
        if (static_cast<uint32_t>(v->bits >> 32) != refType) {
            ZBGetRefTyped(args, i, refType, false);  // the type error
            return -1;
        }
        break;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        // "12" goes on to the conversion, while "-1" and an empty text get the type error below.
        if (text && text[0] >= '0' && text[0] <= '9') break;  // digit-led texts convert
        [[fallthrough]];
    }
    default:
        Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZBGI32)", PoolRunningName(), i + 1,
                     RValue_KindName(v));
        return -1;
    }
    int32_t index = ZBGetRef(args, i, refType, used, slots, false);
    if (index < 0 || index >= used || slots[index] == nullptr) return -1;
    return index;
}

void Ds_ReportGone(int32_t i, uint32_t refType)
{
    Error_Report("%s argument %d invalid reference to (%s)", PoolRunningName(), i + 1, RefType_Name(refType));
}

// ---- Sorting -------------------------------------------------------------------

void Ds_SortValues(RValue* items, int32_t n, int32_t (*cmp)(const RValue* a, const RValue* b, void* ctx), void* ctx)
{
    if (n < 2) return;
    auto* tmp = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * static_cast<uint64_t>(n)));
    if (tmp == nullptr) return;  // no work space (the memory manager has reported it): left as it was
    // Bottom-up merges of runs; values move bit for bit (no reference changes).
    RValue* from = items;
    RValue* to = tmp;
    // A report thrown by the comparison leaves "from" a whole permutation.
    struct Restore {
        // A reference, so the destructor sees the buffer swaps made after each pass.
        RValue*& from;
        RValue* items;
        RValue* tmp;
        int32_t n;
        ~Restore()
        {
            if (from != items) memcpy(static_cast<void*>(items), from, sizeof(RValue) * static_cast<size_t>(n));
            MEM_FREE(tmp);
        }
    } restore{from, items, tmp, n};
    // Five values take passes of width 1, 2 and 4; after three swaps the result lies in tmp and
    // Restore copies it back.
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clipped to n: with n = 5 and width 2, the run at 4 has no partner
            // and is copied over unchanged.
            int32_t mid = lo + width < n ? lo + width : n;
            int32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            int32_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi) {
                // Only a strictly smaller right value goes first, so ties keep their order.
                if (cmp(&from[b], &from[a], ctx) < 0) memcpy(static_cast<void*>(&to[k++]), &from[b++], sizeof(RValue));
                else memcpy(static_cast<void*>(&to[k++]), &from[a++], sizeof(RValue));
            }
            while (a < mid) memcpy(static_cast<void*>(&to[k++]), &from[a++], sizeof(RValue));
            while (b < hi) memcpy(static_cast<void*>(&to[k++]), &from[b++], sizeof(RValue));
        }
        RValue* swap = from;
        from = to;
        to = swap;
    }
}

// ---- Value blocks --------------------------------------------------------------

bool DsValues_Resize(RValue** items, int32_t oldSlots, int64_t n)
{
    if (n < 0 || n > DS_MAX_SLOTS) {
        Error_Report("%s :: data structure size %lld is too large", PoolRunningName(), static_cast<long long>(n));
        return false;
    }
    if (n == 0) {
        MEM_FREE(*items);
        *items = nullptr;
        return true;
    }
    // The result is stored in *items only once it is known to be non-null, so a refusal does not
    // lose the caller's pointer.
    auto* grown = static_cast<RValue*>(MEM_REALLOC(*items, sizeof(RValue) * static_cast<uint64_t>(n)));
    if (grown == nullptr) return false;  // the memory manager has reported it
    if (n > oldSlots)
        memset(static_cast<void*>(grown + oldSlots), 0, sizeof(RValue) * static_cast<size_t>(n - oldSlots));
    *items = grown;
    return true;
}
