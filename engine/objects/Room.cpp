#include "objects/Room.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/Code_Call.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "platform/Console.h"

#include "core/Error.h"
#include "core/GC.h"
#include "core/Variable.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/MemoryManager.h"

CRoom* g_RunRoom = nullptr;
bool g_RoomActiveListDirty = false;
uint32_t g_RoomInstanceLinks = 0;
bool g_RoomInactiveListDirty = false;
int64_t (*g_pRollbackConfirmedFrame)(bool ending) = nullptr;
void (*g_pRoomFreeHook)(CRoom* room) = nullptr;
RoomLayerHooks g_RoomLayerHooks;
RoomPhysicsHooks g_RoomPhysicsHooks;

void RoomInstanceList::Append(CInstance* instance)
{
    ++g_RoomInstanceLinks;
    AppendNew(instance);
}

void RoomInstanceList::AppendNew(CInstance* instance)
{
    instance->m_roomPrev = last;
    instance->m_roomNext = nullptr;
    if (last) last->m_roomNext = instance;
    else first = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::Prepend(CInstance* instance)
{
    ++g_RoomInstanceLinks;
    instance->m_roomPrev = nullptr;
    instance->m_roomNext = first;
    if (first) first->m_roomPrev = instance;
    else last = instance;
    first = instance;
    ++count;
}

void RoomInstanceList::InsertBefore(CInstance* instance, CInstance* next)
{
    ++g_RoomInstanceLinks;
    instance->m_roomNext = next;
    instance->m_roomPrev = next->m_roomPrev;
    if (next->m_roomPrev) next->m_roomPrev->m_roomNext = instance;
    else first = instance;
    next->m_roomPrev = instance;
    ++count;
}

void RoomInstanceList::Remove(CInstance* instance)
{
    if (instance->m_roomPrev) instance->m_roomPrev->m_roomNext = instance->m_roomNext;
    else first = instance->m_roomNext;
    if (instance->m_roomNext) instance->m_roomNext->m_roomPrev = instance->m_roomPrev;
    else last = instance->m_roomPrev;
    instance->m_roomNext = instance->m_roomPrev = nullptr;
    --count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const
{
    for (CInstance* i = first; i; i = i->m_roomNext)
        if (i == instance) return true;
    return false;
}

CRoom::CRoom() = default;

// CleanUp on the instances a room still holds as it goes (version-2 data):
// the active ones that are neither destroyed, deactivated nor persistent,
// then the deactivated ones that are neither destroyed nor persistent, with
// the room as the running room meanwhile. Each is marked as destroy-started
// first, so that destroying it from its own event does not clean it up again.
// An exception an event throws is reported as unhandled.
static void CleanUpRemainingInstances(CRoom* room)
{
    if (!g_GameHeader.version2) return;
    CRoom* const running = g_RunRoom;
    g_RunRoom = room;
    for (RoomInstanceList* list : {&room->m_active, &room->m_inactive}) {
        const uint32_t skip = INSTANCE_DESTROYED | INSTANCE_PERSISTENT | INSTANCE_DESTROY_STARTED |
                              (list == &room->m_active ? INSTANCE_DEACTIVATED : 0u);
        // The instances the list holds now: one a CleanUp event makes joins
        // the end of the list and goes with the room, else a CleanUp that
        // makes an instance of its own object would never let the room go.
        CInstance* const last = list->last;
        for (CInstance* i = list->first; i;) {
            CInstance* next = i == last ? nullptr : i->m_roomNext;
            if (!(i->m_instanceFlags & skip)) {
                i->m_instanceFlags |= INSTANCE_DESTROY_STARTED;
                // Caught here: a throw may not leave the room's destructor.
                Perform_EventCatch(i, i, EVENT_CLEANUP, 0);
            }
            i = next;
        }
    }
    g_RunRoom = running;
}

CRoom::~CRoom()
{
    CleanUpRemainingInstances(this);
    if (m_physicsWorld && g_RoomPhysicsHooks.destroyWorld) g_RoomPhysicsHooks.destroyWorld(this);
    ClearActiveInstances();
    ClearInactiveInstances();
    if (g_pRoomFreeHook) g_pRoomFreeHook(this);
    MEM_FREE(m_caption);
    if (g_RunRoom == this) g_RunRoom = nullptr;
}

// Takes a removed instance out of the id map and the collector's roots; the
// collector frees it once nothing refers to it.
static void ForgetInstance(CRoom* room, CInstance* instance)
{
    if (g_RoomLayerHooks.removeInstance) g_RoomLayerHooks.removeInstance(room, instance);
    Instance_RemoveFromIdMap(instance);
    GC_RemoveRoot(instance);
    instance->ReleaseFromRoom();
}

void CRoom::RemoveDestroyedInstances(bool ending)
{
    if (m_pendingDestroyCount > 0) {
        int64_t limit = g_pRollbackConfirmedFrame ? g_pRollbackConfirmedFrame(ending) : INT64_MAX;
        for (CInstance* i = m_active.first; i && m_pendingDestroyCount > 0;) {
            CInstance* next = i->m_roomNext;
            if ((i->m_instanceFlags & INSTANCE_DESTROY_PENDING) && i->m_destroyFrame < limit) {
                if (i->m_instanceFlags & INSTANCE_DESTROY_WITH_EVENT) {
                    Command_Destroy(i);
                } else {
                    PerformEvent(i, i, i->m_objectIndex, EVENT_CLEANUP, 0);
                    i->m_instanceFlags |= INSTANCE_DESTROYED;
                    ++m_destroyedCount;
                }
                --m_pendingDestroyCount;
            }
            i = next;
        }
    }
    if (m_destroyedCount == 0) return;
    for (RoomInstanceList* list : {&m_active, &m_inactive}) {
        for (CInstance* i = list->first; i;) {
            CInstance* next = i->m_roomNext;
            if (i->m_instanceFlags & INSTANCE_DESTROYED) {
                list->Remove(i);
                ForgetInstance(this, i);
            }
            i = next;
        }
    }
    m_destroyedCount = 0;
}

static void ClearList(CRoom* room, RoomInstanceList& list)
{
    while (CInstance* i = list.first) {
        if (g_RoomLayerHooks.removeInstance) g_RoomLayerHooks.removeInstance(room, i);
        list.Remove(i);
        Instance_RemoveFromIdMap(i);
        Instance_Release(i);
    }
}

void CRoom::ClearActiveInstances() { ClearList(this, m_active); }
void CRoom::ClearInactiveInstances() { ClearList(this, m_inactive); }

// The lists are walked, not the queue of changes: reactivated instances join
// the end of the active list in the order of the deactivated list, then
// deactivated ones the end of the deactivated list in the order of the
// active list, whatever the order in which the changes were asked for.
void CRoom::ApplyActivation()
{
    for (CInstance* i = m_inactive.first; i;) {
        CInstance* const next = i->m_roomNext;
        if (!(i->m_instanceFlags & INSTANCE_DEACTIVATED)) {
            m_inactive.Remove(i);
            m_active.Append(i);
            i->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
            if (i->m_pObject) i->m_pObject->AddInstance(i);
            if (g_RoomLayerHooks.reorderInstance) g_RoomLayerHooks.reorderInstance(this, i);
        }
        i = next;
    }
    for (CInstance* i = m_active.first; i;) {
        CInstance* const next = i->m_roomNext;
        if (i->m_instanceFlags & INSTANCE_DEACTIVATED) {
            m_active.Remove(i);
            m_inactive.Append(i);
            i->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
            i->TakeOffTypeLists();
            if (g_RoomLayerHooks.reorderInstance) g_RoomLayerHooks.reorderInstance(this, i);
        }
        i = next;
    }
}

CInstance* Instance_CreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex, int32_t layerId)
{
    CInstance* instance = Instance_MakeAtDepth(room, x, y, depth, objectIndex, layerId);
    Instance_ReportLockedManaged(instance);
    return instance;
}

void Instance_ReportLockedManaged(const CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_MANAGED) && g_ManagedLockDepth > 0)
        Error_Report("Unable to create managed object during draw or destroy event and before the rollback start "
                     "event. %s",
                     g_ManagedLockReason);
}

CInstance* Instance_MakeAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex, int32_t layerId)
{
    CInstance* instance = new CInstance(x, y, Command_NextInstanceId(), objectIndex, true);
    instance->m_depth = depth;
    instance->m_layerId = layerId;
    if (g_GCEnabled) GC_AddRoot(instance);
    if (room) room->m_active.AppendNew(instance);
    Instance_AddToIdMap(instance);
    if (room && g_RoomLayerHooks.addInstance) g_RoomLayerHooks.addInstance(room, instance);
    if (room && g_RoomPhysicsHooks.setupBody) g_RoomPhysicsHooks.setupBody(instance, room);
    return instance;
}

void CRoom::AddCopiedInstance(CInstance* instance)
{
    if (instance == nullptr) return;
    if (g_GCEnabled) GC_AddRoot(instance);
    // The copy is a live instance of the active list whatever the source's
    // state: the copied list and batch flags speak of the source's place (a
    // copy still marked as on the inactive list would later be taken off
    // that list while on this one), the destroy flags of the source's end (a
    // copy made in the source's Destroy event could never be destroyed), the
    // sequence flags of the sequence driving the source (no sequence drives
    // the copy: marked, it read as in a sequence and its layer left its
    // drawing to that sequence, which never draws it).
    instance->m_instanceFlags &= ~(INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST | INSTANCE_OBJECT_CHANGED |
                                   INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED | INSTANCE_DESTROY_PENDING |
                                   INSTANCE_DESTROY_WITH_EVENT | INSTANCE_SEQUENCE_A | INSTANCE_IN_SEQUENCE |
                                   INSTANCE_SEQUENCE_B);
    m_active.Append(instance);
    Instance_AddToIdMap(instance);
    if (g_RoomLayerHooks.addInstance) g_RoomLayerHooks.addInstance(this, instance);
    // The copied flags speak of the source's tree entry; the copy makes its own.
    instance->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    instance->UpdateCollisionTree();
}

namespace {

// Reads a list (i32 count, then that many record offsets) at a file offset;
// false, with the room's console line, when its count is negative or the
// list or any record of recordSize bytes leaves the file.
bool ReadList(const WadSpan& file, uint32_t room, const char* what, uint32_t at, uint32_t recordSize,
              std::vector<uint32_t>& records)
{
    records.clear();
    if (at == 0) return true;
    int32_t count = 0;
    const bool read = file.Read(at, count);
    if (read && count < 0) {
        ErrorConsole_Output("Bad ROOM record at %u: its %s list has a negative count (%d)\n", room, what, count);
        return false;
    }
    bool inside = read && file.Has(uint64_t(at) + 4, uint64_t(count) * 4);
    for (int32_t i = 0; inside && i < count; ++i) {
        uint32_t offset = 0;
        file.Read(uint64_t(at) + 4 + uint64_t(i) * 4, offset);
        if (offset != 0 && !file.Has(offset, recordSize)) inside = false;
        records.push_back(offset);
    }
    if (!inside) ErrorConsole_Output("Bad ROOM record at %u: its %s list leaves the file\n", room, what);
    return inside;
}

int32_t CodePosition(int32_t codeIndex)
{
    if (codeIndex < 0 || g_CodeEntries.empty()) return -1;
    return Code_Add(codeIndex, 0);
}

}  // namespace

bool CRoom::LoadFromData(uint32_t at)
{
    const WadSpan file = Wad_FileSpan();
    if (!file.Has(at, 56)) {
        ErrorConsole_Output("Bad ROOM record at %u: it does not lie inside the file\n", at);
        return false;
    }
    auto i32 = [&](uint32_t off) {
        int32_t v = 0;
        file.Read(uint64_t(at) + off, v);
        return v;
    };
    uint32_t captionRef = static_cast<uint32_t>(i32(4));
    const char* caption = nullptr;
    if (!Wad_String(captionRef, caption)) {
        ErrorConsole_Output("Bad ROOM record at %u: its caption is not a string\n", at);
        return false;
    }
    MEM_FREE(m_caption);
    m_caption = nullptr;
    if (caption) {
        size_t n = strlen(caption) + 1;
        m_caption = static_cast<char*>(MEM_ALLOC(n));
        memcpy(m_caption, caption, n);
    }
    m_width = i32(8);
    m_height = i32(12);
    m_speed = i32(16);
    m_persistent = i32(20) != 0;
    m_backgroundColour = static_cast<uint32_t>(i32(24));
    m_showBackgroundColour = i32(28) != 0;
    int32_t creation = CodePosition(i32(32));
    m_creationCode = creation >= 0 ? Code_GetEntry(creation) : nullptr;
    uint16_t flags = 0;
    file.Read(uint64_t(at) + 36, flags);
    m_viewsEnabled = (flags & 1) != 0;
    m_viewClear = (flags & 2) != 0;
    m_clearDisplay = (flags & 4) == 0;

    std::vector<uint32_t> records;
    if (!ReadList(file, at, "background", static_cast<uint32_t>(i32(40)), ROOM_BACKGROUND_FIELDS * 4, records)) return false;
    for (size_t k = 0; k < records.size() && k < size_t(ROOM_BACKGROUND_SLOTS); ++k) {
        if (records[k] == 0 || g_RoomLayerHooks.loadBackground == nullptr) continue;
        int32_t f[ROOM_BACKGROUND_FIELDS];
        memcpy(f, g_WadFile.data + records[k], sizeof f);
        g_RoomLayerHooks.loadBackground(this, static_cast<int32_t>(k), f);
    }

    if (!ReadList(file, at, "view", static_cast<uint32_t>(i32(44)), 56, records)) return false;
    for (size_t v = 0; v < records.size() && v < 8; ++v) {
        if (records[v] == 0) continue;
        int32_t f[14];
        memcpy(f, g_WadFile.data + records[v], sizeof f);
        RoomView& view = m_views[v];
        view.visible = f[0] != 0;
        view.x = float(f[1]), view.y = float(f[2]), view.width = float(f[3]), view.height = float(f[4]);
        view.portX = f[5], view.portY = f[6], view.portWidth = f[7], view.portHeight = f[8];
        view.angle = 0;
        view.hborder = f[9], view.vborder = f[10], view.hspeed = f[11], view.vspeed = f[12];
        view.followObject = f[13];
    }

    if (!ReadList(file, at, "instance", static_cast<uint32_t>(i32(48)), 48, records)) return false;
    m_definition.clear();
    for (uint32_t r : records) {
        if (r == 0) continue;
        RoomInstanceDef d;
        const uint8_t* p = g_WadFile.data + r;
        memcpy(&d.x, p, 4);
        memcpy(&d.y, p + 4, 4);
        memcpy(&d.objectIndex, p + 8, 4);
        memcpy(&d.id, p + 12, 4);
        int32_t code;
        memcpy(&code, p + 16, 4);
        d.creationCode = CodePosition(code);
        memcpy(&d.xscale, p + 20, 4);
        memcpy(&d.yscale, p + 24, 4);
        memcpy(&d.imageSpeed, p + 28, 4);
        memcpy(&d.imageIndex, p + 32, 4);
        memcpy(&d.colour, p + 36, 4);
        memcpy(&d.angle, p + 40, 4);
        memcpy(&code, p + 44, 4);
        d.preCreateCode = CodePosition(code);
        m_definition.push_back(d);
    }

    // Records of version 2 and above carry a layer list at offset 88.
    int16_t version = 1;
    file.Read(uint64_t(at) + 38, version);
    if (version > 1 && g_RoomLayerHooks.loadLayers) {
        if (!file.Has(at, 92)) {
            ErrorConsole_Output("Bad ROOM record at %u: its layer list field leaves the file\n", at);
            return false;
        }
        if (!g_RoomLayerHooks.loadLayers(this, static_cast<uint32_t>(i32(88)))) return false;
    }
    // Version 3 adds a sequence list at offset 92.
    if (version > 2 && g_RoomLayerHooks.loadSequences) {
        if (!file.Has(at, 96)) {
            ErrorConsole_Output("Bad ROOM record at %u: its sequence list field leaves the file\n", at);
            return false;
        }
        if (!g_RoomLayerHooks.loadSequences(this, static_cast<uint32_t>(i32(92)))) return false;
    }

    // The physics fields (56 to 87) exist from bytecode version 6.
    if (g_GameHeader.bytecodeVersion >= 6) {
        if (!file.Has(at, 88)) {
            ErrorConsole_Output("Bad ROOM record at %u: its physics fields leave the file\n", at);
            return false;
        }
        float gx = 0, gy = 0, scale = 0;
        file.Read(uint64_t(at) + 76, gx);
        file.Read(uint64_t(at) + 80, gy);
        file.Read(uint64_t(at) + 84, scale);
        if (!Wad_FitsInt32(gx) || !Wad_FitsInt32(gy)) {
            ErrorConsole_Output("Bad ROOM record at %u: its physics gravity (%g, %g) is not a pair of whole numbers\n",
                                at, static_cast<double>(gx), static_cast<double>(gy));
            return false;
        }
        m_physicsOn = i32(56) != 0;
        // Pixels are metres divided by the scale: a world of scale 0 (or of
        // no number) would put every instance with a body nowhere, and one of
        // a negative scale turns over (gravity pulls up the room, no box
        // shape binds), as physics_world_create refuses it.
        if (m_physicsOn && !(scale > 0 && std::isfinite(scale))) {
            ErrorConsole_Output("Bad ROOM record at %u: its physics scale %g is not a positive number\n", at,
                                static_cast<double>(scale));
            return false;
        }
        m_physicsGravityX = static_cast<int32_t>(gx);
        m_physicsGravityY = static_cast<int32_t>(gy);
        m_physicsPixelsToMetres = scale;
        if (m_physicsOn && m_physicsWorld == nullptr && g_RoomPhysicsHooks.createWorld)
            g_RoomPhysicsHooks.createWorld(this);
    }
    return true;
}

void CRoom::InitFromDefinition(const CRoom* source, bool createInstances, bool (*isCarried)(int32_t id))
{
    if (source == nullptr) return;
    MEM_FREE(m_caption);
    m_caption = nullptr;
    if (source->m_caption) {
        size_t n = strlen(source->m_caption) + 1;
        m_caption = static_cast<char*>(MEM_ALLOC(n));
        memcpy(m_caption, source->m_caption, n);
    }
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_backgroundColour = source->m_backgroundColour;
    m_showBackgroundColour = source->m_showBackgroundColour;
    m_creationCode = source->m_creationCode;
    m_viewsEnabled = source->m_viewsEnabled;
    m_viewClear = source->m_viewClear;
    m_clearDisplay = source->m_clearDisplay;
    if (g_RoomLayerHooks.copyBackgrounds) g_RoomLayerHooks.copyBackgrounds(this, source);
    for (int v = 0; v < 8; ++v) m_views[v] = source->m_views[v];
    m_physicsOn = source->m_physicsOn;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixelsToMetres = source->m_physicsPixelsToMetres;
    if (source->m_physicsWorld && m_physicsWorld == nullptr && g_RoomPhysicsHooks.copyWorld)
        g_RoomPhysicsHooks.copyWorld(this, source);
    m_definition = source->m_definition;
    m_createdInstances.clear();
    // A room filled while another runs is a duplicate or an assigned room
    // (or one a save fills next, which makes its layers anew): copied as a
    // room that runs, its elements would run in the reverse of the source
    // room's order, overlapping sprites and tiles drawn the other way round.
    if (g_RoomLayerHooks.copyLayers) g_RoomLayerHooks.copyLayers(this, source, this != g_RunRoom);
    if (createInstances) {
        for (const RoomInstanceDef& d : m_definition) {
            if (d.objectIndex < 0) continue;
            // An instance of no object could be saved but never loaded back.
            if (!Object_Exists(d.objectIndex)) {
                ErrorConsole_Output("Room instance %d is not created: no object has the index %d\n", d.id,
                                    d.objectIndex);
                continue;
            }
            if (isCarried && isCarried(d.id)) continue;
            auto* instance = new CInstance(float(d.x), float(d.y), d.id, d.objectIndex, true);
            instance->m_creationCode = Code_GetEntry(d.creationCode);
            instance->m_preCreateCode = Code_GetEntry(d.preCreateCode);
            instance->SetImageXScale(d.xscale);
            instance->SetImageYScale(d.yscale);
            instance->m_imageSpeed = d.imageSpeed;
            instance->m_imageIndex = float(d.imageIndex);
            instance->m_sequenceFrameTime = instance->m_sequenceFrameTimePrevious = float(d.imageIndex);
            instance->m_imageBlend = d.colour & 0xFFFFFFu;
            instance->m_imageAlpha = float(d.colour >> 24) / 255.0f;
            instance->UpdateSimpleDrawFlag();
            instance->SetImageAngle(d.angle);
            if (g_RoomPhysicsHooks.setupBody) g_RoomPhysicsHooks.setupBody(instance, this);
            if (g_RoomLayerHooks.placeInstance) g_RoomLayerHooks.placeInstance(this, instance);
            if (g_GCEnabled) GC_AddRoot(instance);
            m_active.Append(instance);
            Instance_AddToIdMap(instance);
            m_createdInstances.push_back(instance);
        }
    }
    // Instances the source itself holds (rooms made at run time) are copied.
    for (const RoomInstanceList* list : {&source->m_active, &source->m_inactive}) {
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            auto* copy = new CInstance(i->m_x, i->m_y, i->m_id, i->m_objectIndex, list == &source->m_active);
            copy->CopyFrom(i, false);
            if (g_GCEnabled) GC_AddRoot(copy);
            if (list == &source->m_active) {
                m_active.Append(copy);
            } else {
                copy->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
                m_inactive.Append(copy);
            }
            Instance_AddToIdMap(copy);
        }
    }
}
