// The debugger's data requests: values, instances, member lists, arrays,
// data-structure pages, the game state with the paused interpreter's frames
// and call stack, render states, textures and surfaces, the command-17
// setters, and the images of command 18. Arrays,
// structs and code blocks travel as handles handed out on the connection,
// never as addresses; a request naming a handle this connection was never
// given closes it.
#include <chrono>
#include <cstring>

#include "core/Array.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Call.h"
#include "core/VM_Exec.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "debug/Debug_LinkCode.h"
#include "debug/Debug_LinkWire.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/DsQueue.h"
#include "objects/Function_Instance.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "physics/Physics_BodyAccess.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/List.h"
#include "platform/Mutex.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

// ---- handles ----

uint64_t Debug_HandleFor(DebugHandleKind kind, const void* target, uint32_t extra)
{
    if (target == nullptr) return 0;
    const uint64_t key = Debug_HandleKey(kind, reinterpret_cast<uintptr_t>(target));
    const auto known = g_DebugLink.handleOf.find(key);
    if (known != g_DebugLink.handleOf.end()) return known->second;
    const uint64_t id = g_DebugLink.nextHandle++;
    g_DebugLink.handles.emplace(id, DebugHandle{id, kind, target, extra});
    g_DebugLink.handleOf.emplace(key, id);
    return id;
}

const DebugHandle* Debug_HandleLookup(uint64_t handle, DebugHandleKind kind)
{
    const auto found = g_DebugLink.handles.find(handle);
    if (found == g_DebugLink.handles.end()) return nullptr;
    return found->second.kind == kind ? &found->second : nullptr;
}

void Debug_ExpireHandles()
{
    for (auto it = g_DebugLink.handles.begin(); it != g_DebugLink.handles.end();) {
        if (it->second.kind == DEBUG_HANDLE_CODE) {
            ++it;
            continue;
        }
        g_DebugLink.handleOf.erase(Debug_HandleKey(it->second.kind, reinterpret_cast<uintptr_t>(it->second.target)));
        it = g_DebugLink.handles.erase(it);
    }
}

namespace {

// The handle's target, null for 0 or a handle that has expired (the game ran
// since it was handed out); a handle never handed out fails the request.
const void* HandleTarget(DebugReader& in, uint64_t handle, DebugHandleKind kind)
{
    if (handle == 0) return nullptr;
    if (const DebugHandle* h = Debug_HandleLookup(handle, kind)) return h->target;
    if (handle >= g_DebugLink.nextHandle) in.Fail(DEBUG_DROP_BAD_HANDLE);
    if (g_DebugLink.handles.count(handle) != 0) in.Fail(DEBUG_DROP_BAD_HANDLE);  // a handle of another kind
    return nullptr;
}

constexpr int32_t kPageMax = 50;
constexpr int32_t kGridCellsMax = 400;
constexpr int32_t kGlobalIdBase = 100000;
constexpr int32_t kNestedCallsMax = 100;
constexpr int32_t kRenderStateWords = 35;

// ---- values ----

}  // namespace

void Debug_WriteValue(DebugWriter& out, const RValue* v)
{
    out.U32(v->kind);
    switch (KindOf(v)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: out.F64(v->val); break;
        case VALUE_STRING:
            out.String(v->pRefString != nullptr && v->pRefString->text != nullptr ? v->pRefString->text : nullptr);
            break;
        case VALUE_ARRAY: out.U64(Debug_HandleFor(DEBUG_HANDLE_ARRAY, v->pRefArray, 0)); break;
        case VALUE_PTR: out.U64(0); break;  // an address: never sent
        case VALUE_INT64:
        case VALUE_REF: out.U64(v->bits); break;
        case VALUE_STRUCT:
            out.U64(Debug_HandleFor(DEBUG_HANDLE_STRUCT, v->pObj, 0));
            out.S32(v->pObj != nullptr ? v->pObj->m_kind : 0);
            break;
        case VALUE_INT32: out.S32(v->v32); break;
        default: break;
    }
}

namespace {


// A u32 count written as 0 now and set to the items written later.
struct PatchedCount {
    DebugWriter& out;
    size_t at;
    uint32_t n = 0;
    explicit PatchedCount(DebugWriter& w) : out(w), at(w.bytes.size()) { w.U32(0); }
    ~PatchedCount() { out.PatchU32(at, n); }
    PatchedCount(const PatchedCount&) = delete;
    PatchedCount& operator=(const PatchedCount&) = delete;
};

bool IsUnset(const RValue* v) { return v == nullptr || KindOf(v) == VALUE_UNSET; }

void WriteInstanceVariables(DebugWriter& out, CInstance* inst, bool wanted)
{
    PatchedCount count(out);
    if (!wanted || inst == nullptr || inst->m_slotMap == nullptr) return;
    inst->m_slotMap->ForEach([&](int32_t id, RValue* value) {
        if (IsUnset(value)) return;
        if (id < g_DebugLink.descriptionNames) {
            out.S32(id);
        } else {
            out.S32(-1);
            out.String(Code_Variable_GetName(0, id));
        }
        Debug_WriteValue(out, value);
        ++count.n;
    });
}

// A member as a script reads it: a property goes through its getter (with
// the struct as self), reports of the getter kept off the game; any other
// value as it is.
void WriteMemberValue(DebugWriter& out, ZBObjectBase* object, RValue* value)
{
    if (KindOf(value) != VALUE_STRUCT || value->pObj == nullptr || value->pObj->m_kind != OBJECT_KIND_PROPERTY) {
        Debug_WriteValue(out, value);
        return;
    }
    RValue read;
    RValue_InitUndefined(&read);
    const bool suppress = g_ErrorSuppress, flagged = g_ErrorFlag;
    g_ErrorSuppress = true;
    try {
        Array_GetElement(&read, value, reinterpret_cast<CInstance*>(object), NO_ARRAY_INDEX, false, false);
    } catch (const ZBTXSException&) {
        RValue_Release(&read);
        RValue_InitUndefined(&read);
    }
    g_ErrorSuppress = suppress;
    g_ErrorFlag = flagged;
    Debug_WriteValue(out, &read);
    RValue_Release(&read);
}

void WriteStructMembers(DebugWriter& out, ZBObjectBase* object)
{
    PatchedCount count(out);
    for (ZBObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o != object) {
            if (o->m_slotMap == nullptr || o->m_slotMap->Count() == 0) continue;
            if (o->m_className != nullptr &&
                (strcmp(o->m_className, "[[Instance]]") == 0 || strcmp(o->m_className, "[[Method]]") == 0))
                continue;
        }
        if (o->m_slotMap == nullptr) continue;
        o->m_slotMap->ForEach([&](int32_t id, RValue* value) {
            if (IsUnset(value)) return;
            out.String(Code_Variable_GetName(0, id));
            WriteMemberValue(out, object, value);
            ++count.n;
        });
    }
}

void WriteGlobals(DebugWriter& out, bool wanted)
{
    PatchedCount count(out);
    if (!wanted || g_pGlobalObject == nullptr || g_pGlobalObject->m_slotMap == nullptr) return;
    g_pGlobalObject->m_slotMap->ForEach([&](int32_t id, RValue* value) {
        if (id < kGlobalIdBase || IsUnset(value)) return;
        if (KindOf(value) == VALUE_STRUCT && (value->pObj == nullptr || value->pObj->m_kind == 3 ||
                                              value->pObj->m_kind == 7))
            return;
        out.S32(id - kGlobalIdBase);
        Debug_WriteValue(out, value);
        ++count.n;
    });
}

void WriteInstanceList(DebugWriter& out, bool wanted)
{
    PatchedCount count(out);
    if (!wanted) return;
    List<CInstance*>& list = Instance_GetActiveList(nullptr);
    for (int32_t i = 0; i < list.Count(); ++i) {
        out.U32(static_cast<uint32_t>(list[i]->m_id));
        out.U32(static_cast<uint32_t>(list[i]->m_objectIndex));
        ++count.n;
    }
}

// ---- instances ----

void WritePhysics(DebugWriter& out, CInstance* inst)
{
    struct Field {
        const char* row;
        bool word;
    };
    static const Field kFields[18] = {
        {"phy_active", true},         {"phy_fixed_rotation", true},    {"phy_angular_velocity", false},
        {"phy_linear_velocity_x", false}, {"phy_linear_velocity_y", false}, {"phy_speed_x", false},
        {"phy_speed_y", false},        {"phy_position_x", false},       {"phy_position_y", false},
        {"phy_rotation", false},       {"phy_bullet", true},            {"phy_com_x", false},
        {"phy_com_y", false},          {"phy_dynamic", true},           {"phy_kinematic", true},
        {"phy_inertia", false},        {"phy_mass", false},             {"phy_sleeping", true}};
    for (const Field& f : kFields) {
        double d = 0;
        if (inst->m_physicsBody != nullptr) {
            RValue r;
            RValue_InitReal(&r, 0);
            if (PhysicsBodyAccess_Read(inst, f.row, -1, &r) && (KindOf(&r) == VALUE_NUMBER || KindOf(&r) == VALUE_BOOL))
                d = r.val;
            RValue_Release(&r);
        }
        if (f.word) out.U32(static_cast<uint32_t>(static_cast<int64_t>(d)));
        else out.F32(static_cast<float>(d));
    }
}

void WriteInstance(DebugWriter& out, CInstance* inst)
{
    const InstancePathTimeline* pt = inst->m_pathTimeline;
    const uint32_t flags = inst->m_instanceFlags;
    out.U32(static_cast<uint32_t>(inst->m_id));
    out.U32(static_cast<uint32_t>(inst->m_objectIndex));
    for (float f : {inst->m_x, inst->m_y, inst->m_direction, inst->m_friction, inst->m_gravity,
                    inst->m_gravityDirection, inst->m_hspeed, inst->m_vspeed, inst->m_speed, inst->m_xPrevious,
                    inst->m_yPrevious})
        out.F32(f);
    out.U32(static_cast<uint32_t>(inst->m_spriteIndex));
    out.F32(inst->m_imageAlpha);
    out.F32(inst->m_imageAngle);
    out.U32(inst->m_imageBlend);
    out.F32(inst->GetImageIndex());
    out.U32(static_cast<uint32_t>(inst->GetImageNumber()));
    out.F32(inst->m_imageSpeed);
    out.F32(inst->m_imageXScale);
    out.F32(inst->m_imageYScale);
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) out.U32(static_cast<uint32_t>(inst->GetAlarm(a)));
    out.U32(static_cast<uint32_t>(pt ? pt->pathIndex : -1));
    out.F32(pt ? pt->pathPosition : 0);
    out.F32(pt ? pt->pathPositionPrevious : 0);
    out.U32(static_cast<uint32_t>(pt ? pt->pathEndAction : 0));
    out.F32(pt ? pt->pathScale : 1);
    out.F32(pt ? pt->pathSpeed : 0);
    out.F32(pt ? pt->pathOrientation : 0);
    out.F32(inst->m_xStart);
    out.F32(inst->m_yStart);
    out.U32((flags & INSTANCE_PERSISTENT) ? 1 : 0);
    out.F32(inst->m_depth);
    out.U32((flags & INSTANCE_VISIBLE) ? 1 : 0);
    out.S32(inst->m_maskIndex);
    out.U32((flags & INSTANCE_SOLID) ? 1 : 0);
    if (flags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(inst, true);
    out.F32(inst->m_bboxTop);
    out.F32(inst->m_bboxBottom);
    out.F32(inst->m_bboxLeft);
    out.F32(inst->m_bboxRight);
    const CSprite* sprite = Sprite_Data(inst->m_spriteIndex);
    out.F32(sprite ? static_cast<float>(sprite->m_width) * inst->m_imageXScale : 0);
    out.F32(sprite ? static_cast<float>(sprite->m_height) * inst->m_imageYScale : 0);
    out.F32(sprite ? static_cast<float>(sprite->m_xOrigin) * inst->m_imageXScale : 0);
    out.F32(sprite ? static_cast<float>(sprite->m_yOrigin) * inst->m_imageYScale : 0);
    WritePhysics(out, inst);
    out.U32(static_cast<uint32_t>(pt ? pt->timelineIndex : -1));
    out.U32((flags & INSTANCE_TIMELINE_RUNNING) ? 1 : 0);
    out.F32(pt ? pt->timelineSpeed : -1);
    out.F32(pt ? pt->timelinePosition : -1);
    out.U32((flags & INSTANCE_TIMELINE_LOOP) ? 1 : 0);
    if (g_GameHeader.version2) out.F32(static_cast<float>(inst->m_layerId));
    RValue sequence;
    if (inst->m_sequenceInstance != nullptr) {
        sequence.kind = VALUE_STRUCT;
        sequence.flags = 0;
        sequence.pObj = inst->m_sequenceInstance;
    } else {
        RValue_InitUndefined(&sequence);
    }
    Debug_WriteValue(out, &sequence);
    WriteInstanceVariables(out, inst, true);
}

void WriteInstances(DebugReader& in, DebugWriter& out)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 4)) return;
    out.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const int32_t id = in.S32();
        out.U32(static_cast<uint32_t>(id));
        CInstance* inst = id >= 0 ? Instance_FindById(id) : nullptr;
        if (inst == nullptr) {
            out.U32(0);
            continue;
        }
        out.U32(1);
        WriteInstance(out, inst);
    }
}

void WriteStructRequests(DebugReader& in, DebugWriter& out)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 8)) return;
    out.U32(n);
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const uint64_t handle = in.U64();
        const auto* object = static_cast<const ZBObjectBase*>(HandleTarget(in, handle, DEBUG_HANDLE_STRUCT));
        out.U64(handle);
        if (object == nullptr) {
            out.U32(0);
            continue;
        }
        out.U32(1);
        WriteStructMembers(out, const_cast<ZBObjectBase*>(object));
    }
}

void WriteArrays(DebugReader& in, DebugWriter& out)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 12)) return;
    out.U32(n);
    for (uint32_t i = 0; i < n && in.Ok(); ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const uint64_t handle = in.U64();
        in.S32();
        const auto* array = static_cast<const RefArray*>(HandleTarget(in, handle, DEBUG_HANDLE_ARRAY));
        out.U64(handle);
        const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
        out.U32(static_cast<uint32_t>(length));
        out.U32(0);
        out.U32(static_cast<uint32_t>(length));
        for (int32_t k = 0; k < length; ++k) Debug_WriteValue(out, &array->items[k]);
    }
}

// ---- data-structure pages ----

// A priority as the double the page carries: every numeric kind by its
// number, anything else 0.
double PriorityNumber(const RValue* p)
{
    switch (KindOf(p)) {
        case VALUE_NUMBER:
        case VALUE_BOOL: return p->val;
        case VALUE_INT32: return p->v32;
        case VALUE_INT64: return static_cast<double>(p->v64);
        default: return 0;
    }
}

// How long the keep-alive thread waits for the data-structure lock: a
// library's thread holds it for moments; a dialog's caller that holds it
// holds it until the dialog closes.
constexpr auto kModalDsLockWait = std::chrono::milliseconds(100);

// The data-structure lock around a request's reads and stores. The dialog
// the keep-alive thread serves for may have been opened with it held (the
// asynchronous step runs its events and the views' button calls under it),
// and the dialog's close waits for that thread: there the lock is only
// waited for a short while, and when it is not had the structures are
// unavailable to this request and the dialog's later ones.
class RequestDsLock {
public:
    RequestDsLock();
    ~RequestDsLock()
    {
        if (m_held) DsLock::Leave();
    }
    RequestDsLock(const RequestDsLock&) = delete;
    RequestDsLock& operator=(const RequestDsLock&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

RequestDsLock::RequestDsLock()
{
    if (!Debug_OnModalThread()) {
        DsLock::Enter();
        m_held = true;
        return;
    }
    if (g_DebugLink.modalDsUnavailable) return;
    if (Mutex_GetLazy(&g_pDsMutex, kDsMutexName)->TryLockFor(kModalDsLockWait)) {
        // Held once now: the nested holds of the request's readers count
        // on it, and the last Leave lets go of this entry.
        DsLock::Enter();
        g_pDsMutex->Unlock();
        m_held = true;
        return;
    }
    g_DebugLink.modalDsUnavailable = true;
    DebugConsole_Output("Debugger: the data structures are held by the dialog's caller until it closes\n");
}

int32_t WritePageHeader(DebugWriter& out, int32_t size, int32_t start)
{
    out.U32(static_cast<uint32_t>(size));
    int32_t count = 0;
    if (start < 0) count = size <= kPageMax ? size : 0;
    else if (start < size) count = size - start < kPageMax ? size - start : kPageMax;
    out.U32(static_cast<uint32_t>(count));
    return count;
}

void WriteDsPage(DebugWriter& out, int32_t kind, int32_t index, int32_t start)
{
    const int32_t from = start < 0 ? 0 : start;
    switch (kind) {
        case 0: {
            CDS_List* list = g_DsListPool.Get(index);
            if (list == nullptr) break;
            const int32_t count = WritePageHeader(out, list->m_count, start);
            for (int32_t i = 0; i < count; ++i) Debug_WriteValue(out, &list->m_items[from + i]);
            return;
        }
        case 1: {
            CDS_Map* map = g_DsMapPool.Get(index);
            if (map == nullptr) break;
            const int32_t count = WritePageHeader(out, map->Size(), start);
            int32_t position = 0, written = 0;
            map->ForEach([&](DsMapEntry* e) {
                if (position++ < from || written >= count) return;
                Debug_WriteValue(out, &e->key);
                Debug_WriteValue(out, &e->value);
                ++written;
            });
            return;
        }
        case 2: {
            CDS_Stack* stack = g_DsStackPool.Get(index);
            if (stack == nullptr) break;
            const int32_t count = WritePageHeader(out, stack->m_count, start);
            for (int32_t i = 0; i < count; ++i) Debug_WriteValue(out, &stack->m_items[stack->m_count - 1 - from - i]);
            return;
        }
        case 3: {
            CDS_Queue* queue = g_DsQueuePool.Get(index);
            if (queue == nullptr) break;
            const int32_t count = WritePageHeader(out, queue->Size(), start);
            for (int32_t i = 0; i < count; ++i) Debug_WriteValue(out, &queue->m_items[queue->m_head + from + i]);
            return;
        }
        case 4: {
            CDS_Priority* pq = g_DsPriorityPool.Get(index);
            if (pq == nullptr) break;
            const int32_t count = WritePageHeader(out, pq->m_count, start);
            for (int32_t i = 0; i < count; ++i) {
                Debug_WriteValue(out, &pq->m_values[from + i]);
                out.F64(PriorityNumber(&pq->m_priorities[from + i]));
            }
            return;
        }
        case 5: {
            CDS_Grid* grid = g_DsGridPool.Get(index);
            if (grid == nullptr) break;
            const int32_t w = grid->HasCells() ? grid->m_width : 0, h = grid->HasCells() ? grid->m_height : 0;
            out.U32(static_cast<uint32_t>(w));
            out.U32(static_cast<uint32_t>(h));
            int32_t first = 0, columns = 0;
            if (start < 0) {
                columns = static_cast<int64_t>(w) * h <= kGridCellsMax ? w : 0;
            } else if (start < w) {  // a column at or past the width gives none
                first = start;
                columns = 1;
            }
            out.U32(static_cast<uint32_t>(columns));
            for (int32_t x = first; x < first + columns; ++x)
                for (int32_t y = 0; y < h; ++y) Debug_WriteValue(out, grid->Cell(x, y));
            return;
        }
        default: break;
    }
    out.U32(0xFFFFFFFFu);
}

void WriteDsPages(DebugReader& in, DebugWriter& out)
{
    const uint32_t n = in.U32();
    if (!in.Count(n, 12)) return;
    // Every kind under the lock: a native library's thread makes and fills
    // lists and maps (moving their items as they grow) under it.
    const RequestDsLock lock;
    out.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const uint32_t kind = in.U32();
        const int32_t index = in.S32();
        const int32_t start = in.S32();
        out.U32(kind);
        out.U32(static_cast<uint32_t>(index));
        out.U32(static_cast<uint32_t>(start < 0 ? 0 : start));
        if (lock.Held()) WriteDsPage(out, static_cast<int32_t>(kind), index, start);
        else out.U32(0xFFFFFFFFu);  // as for a structure that is not there
    }
}

void WriteDsCounts(DebugWriter& out)
{
    out.U32(static_cast<uint32_t>(g_DsListPool.used));
    out.U32(static_cast<uint32_t>(g_DsStackPool.used));
    out.U32(static_cast<uint32_t>(g_DsMapPool.used));
    out.U32(static_cast<uint32_t>(g_DsQueuePool.used));
    out.U32(static_cast<uint32_t>(g_DsPriorityPool.used));
    out.U32(static_cast<uint32_t>(g_DsGridPool.used));
}

// ---- command 17 ----

// The element a store reaches, null when the kind, index or position is out
// of range (the map under the lock the caller holds).
RValue* StoreTarget(uint32_t kind, int32_t index, int32_t position, int32_t row)
{
    if (position < 0) return nullptr;
    switch (kind) {
        case 0: {
            CDS_List* l = g_DsListPool.Get(index);
            return l && position < l->m_count ? &l->m_items[position] : nullptr;
        }
        case 1: {
            CDS_Map* m = g_DsMapPool.Get(index);
            if (m == nullptr || position >= m->Size()) return nullptr;
            RValue* found = nullptr;
            int32_t at = 0;
            m->ForEach([&](DsMapEntry* e) {
                if (at++ == position) found = &e->value;
            });
            return found;
        }
        case 2: {
            CDS_Stack* s = g_DsStackPool.Get(index);
            return s && position < s->m_count ? &s->m_items[s->m_count - 1 - position] : nullptr;
        }
        case 3: {
            CDS_Queue* q = g_DsQueuePool.Get(index);
            return q && position < q->Size() ? &q->m_items[q->m_head + position] : nullptr;
        }
        case 4: {
            CDS_Priority* p = g_DsPriorityPool.Get(index);
            return p && position < p->m_count ? &p->m_values[position] : nullptr;
        }
        case 5: {
            CDS_Grid* g = g_DsGridPool.Get(index);
            return g && row >= 0 && g->Inside(position, row) ? g->Cell(position, row) : nullptr;
        }
        default: return nullptr;
    }
}

void SetElement(DebugReader& in, DebugWriter& out)
{
    const uint32_t kind = in.U32();
    const int32_t index = in.S32();
    const int32_t position = in.S32();
    const int32_t row = in.S32();
    const uint32_t valueKind = in.U32();
    RValue value;
    if (valueKind == 1) {
        const std::string text = in.String();
        RValue_InitString(&value, text.c_str());
    } else {
        RValue_InitReal(&value, in.F64());
    }
    if (!in.Ok()) {
        RValue_Release(&value);
        return;
    }
    bool stored = false;
    {
        const RequestDsLock lock;
        if (RValue* target = lock.Held() ? StoreTarget(kind, index, position, row) : nullptr) {
            RValue_Assign(target, &value);
            stored = true;
        }
    }
    RValue_Release(&value);
    out.U32(stored ? 1 : 0);
}

// ---- the interpreter's frames ----

// Self or other: the id of an instance, else 0xFFFFFFFF and the object as a
// value (a struct, or unset for none).
void WriteScopeObject(DebugWriter& out, CInstance* scope)
{
    auto* object = reinterpret_cast<ZBObjectBase*>(scope);
    if (ZBObject_IsInstance(object)) {
        out.U32(static_cast<uint32_t>(scope->m_id));
        return;
    }
    out.U32(0xFFFFFFFFu);
    RValue v;
    v.flags = 0;
    if (object != nullptr) {
        v.kind = VALUE_STRUCT;
        v.pObj = object;
    } else {
        v.kind = VALUE_UNSET;
        v.v64 = 0;
    }
    Debug_WriteValue(out, &v);
}

void WriteLocals(DebugWriter& out, const ZBObjectBase* locals, bool wanted)
{
    PatchedCount count(out);
    if (!wanted || locals == nullptr || locals->m_slotMap == nullptr) return;
    locals->m_slotMap->ForEach([&](int32_t id, RValue* value) {
        if (IsUnset(value)) return;
        out.S32(id);
        Debug_WriteValue(out, value);
        ++count.n;
    });
}

struct FramePlace {
    const CCode* code;
    int32_t offset;
    CInstance* self;
    CInstance* other;
    int32_t argCount;
    const RValue* arguments;
    const ZBObjectBase* locals;
};

void WriteFrameRecord(DebugWriter& out, const FramePlace& f)
{
    out.U64(f.code != nullptr ? Debug_CodeBlockHandle(f.code->m_index) : 0);
    out.U32(static_cast<uint32_t>(f.offset));
    WriteScopeObject(out, f.self);
    WriteScopeObject(out, f.other);
    const int32_t n = f.arguments != nullptr && f.argCount > 0 ? f.argCount : 0;
    out.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, &f.arguments[i]);
    WriteLocals(out, f.locals, true);
}

// The current call's arguments, then every frame outwards: each outer run at
// its current place, and each run's callers (at most 100 a run) at the place
// their call returns to.
void WriteCallStack(DebugWriter& out, const VMState* current, bool wanted)
{
    if (!wanted) {
        out.U32(0xFFFFFFFFu);
        return;
    }
    const int32_t n = current->frame != nullptr && VM_ArgumentCount(current) > 0 ? VM_ArgumentCount(current) : 0;
    out.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, &VM_Arguments(current)[i]);
    PatchedCount frames(out);
    for (const VMState* st = current; st != nullptr; st = st->outer) {
        if (st != current) {
            const VMCallFrame* f = st->frame;
            WriteFrameRecord(
                out, {f->codeEntry, st->currentPc, f->self, f->other, f->argCount, VM_FrameArguments(f), f->locals});
            ++frames.n;
        }
        int32_t nested = 0;
        for (const VMCallFrame* f = st->frame; f != nullptr && VM_IsCallFrame(f) && nested < kNestedCallsMax;
             f = VM_PreviousFrame(st, f), ++nested) {
            // The caller's state is its frame's; it goes on at the call's return point.
            const VMCallFrame* caller = VM_PreviousFrame(st, f);
            WriteFrameRecord(out, {caller->codeEntry, f->returnPc, caller->self, caller->other, caller->argCount,
                                   VM_FrameArguments(caller), caller->locals});
            ++frames.n;
        }
    }
}

// The paused interpreter's place (u64 -1 when no bytecode runs), its locals,
// self as an instance, and the call stack, as the flags ask.
void WritePausedFrame(DebugWriter& out, int32_t flags)
{
    const VMState* st = g_pVMCurrent;
    if (st == nullptr) {
        out.U64(~0ull);
        return;
    }
    const VMCallFrame* f = st->frame;
    out.U64(f->codeEntry != nullptr ? Debug_CodeBlockHandle(f->codeEntry->m_index) : 0);
    out.U32(static_cast<uint32_t>(st->currentPc));
    WriteScopeObject(out, f->self);
    WriteScopeObject(out, f->other);
    WriteLocals(out, f->locals, (flags & 16) != 0);
    if ((flags & 32) != 0 && ZBObject_IsInstance(reinterpret_cast<ZBObjectBase*>(f->self))) {
        out.U32(1);
        WriteInstance(out, f->self);
    } else {
        out.U32(0);
    }
    WriteCallStack(out, st, (flags & 64) != 0);
}

// ---- images, textures and surfaces ----

constexpr uint32_t kRgba8Format = 6;

// The render states as the paused game left them: 38 words, render states 1
// to 35 (state 0 is not sent), the packed draw colour (alpha byte in bits
// 24-31) and that alpha byte.
void WriteRenderStates(DebugWriter& out, bool wanted)
{
    if (!wanted) {
        out.U32(0);
        return;
    }
    out.U32(kRenderStateWords + 3);
    for (int32_t i = 1; i <= kRenderStateWords; ++i) out.U32(g_RenderStateManager.GetRenderState(i));
    out.U32(Draw_GetPackedColour());
    out.U32(Colour_AlphaToByte(Draw_GetAlpha()));
    out.U32(0);
}

void WriteTexturesAndSurfaces(DebugWriter& out, bool wanted)
{
    {
        PatchedCount textures(out);
        for (int32_t i = 0; wanted && i < g_Render.textures.count; ++i) {
            if (g_Render.textures.table[i] == nullptr || g_Render.textures.table[i]->texture == nullptr) continue;
            out.S32(i);
            ++textures.n;
        }
    }
    PatchedCount surfaces(out);
    if (wanted)
        for (const int32_t id : Surface_Ids()) {
            out.S32(id);
            out.S32(Surface_Get(id)->textureId);
            ++surfaces.n;
        }
}

// Command 18: per request the whole texture's RGBA pixels, or -1 when there
// is no such surface or texture, no device, or another pixel format. While a
// dialog holds the main thread the link is served by a thread that has no
// graphics context: a read (and the batch flush before it) there would read
// nothing, drop what the frame has drawn so far and leave the device's read
// target unusable, so every image is then -1.
void WriteSurfaceImages(DebugReader& in, DebugWriter& out)
{
    const int32_t n = in.S32();
    if (!in.Count(n, 8)) return;
    out.U32(static_cast<uint32_t>(n));
    const bool onDeviceThread = !Debug_OnModalThread();
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const int32_t id = in.S32();
        const bool texture = in.U32() != 0;
        const int32_t surfaceId = texture ? -1 : id;
        const int32_t textureId = texture ? id : Surface_Exists(id) ? Surface_GetTextureId(id) : -1;
        GRTexture* native = nullptr;
        if (onDeviceThread && textureId >= 0 && textureId < g_Render.textures.count &&
            g_Render.device.gpu != nullptr) {
            GR_Batch_Flush();
            native = GR_Texture_GetNative(textureId);
        }
        const bool readable = native != nullptr && native->format == kRgba8Format && native->width > 0 &&
                              native->height > 0;
        uint8_t* pixels = readable ? GR_Texture_ReadPixels(native, 0, 0, native->width, native->height) : nullptr;
        if (pixels == nullptr) {
            out.S32(-1);
            continue;
        }
        const size_t bytes = static_cast<size_t>(native->width) * static_cast<size_t>(native->height) * 4;
        out.S32(textureId);
        out.S32(surfaceId);
        out.U32(static_cast<uint32_t>(native->width));
        out.U32(static_cast<uint32_t>(native->height));
        out.U32(static_cast<uint32_t>(bytes));
        out.Raw(pixels, bytes);
        MEM_FREE(pixels);
    }
}

// ---- command 11 ----

void WriteGameState(DebugReader& in, DebugWriter& out)
{
    const int32_t flags = in.S32();
    if (!in.Ok()) return;
    out.U32(g_DebugLink.paused ? 1 : 0);
    if (g_DebugLink.paused) {
        Debug_WriteHeapWords(out);
        WritePausedFrame(out, flags);
        WriteGlobals(out, (flags & 8) != 0);
        out.String(Debug_TakeConsoleText().c_str());
        WriteDsCounts(out);
        WriteInstanceList(out, (flags & 1) != 0);
        WriteRenderStates(out, (flags & 2) != 0);
        WriteTexturesAndSurfaces(out, (flags & 4) != 0);
        out.String(g_DebugLink.hasPendingError ? g_DebugLink.pendingError.c_str() : "");
        g_DebugLink.hasPendingError = false;
        return;
    }
    WriteGlobals(out, (flags & 8) != 0);
    WriteDsCounts(out);
    WriteInstanceList(out, (flags & 1) != 0);
}

}  // namespace

bool Debug_WriteDataCommand(int32_t command, DebugReader& in, DebugWriter& out)
{
    switch (command) {
        case 7: WriteInstances(in, out); return true;
        case 10: Debug_WriteWatches(in, out); return true;
        case 8: WriteStructRequests(in, out); return true;
        case 11: WriteGameState(in, out); return true;
        case 12: WriteArrays(in, out); return true;
        case 13: WriteDsPages(in, out); return true;
        case 17: SetElement(in, out); return true;
        case 18: WriteSurfaceImages(in, out); return true;
        default: return false;
    }
}
