#include "objects/Object_Class.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GC.h"
#include "core/RValue.h"
#include "data/AssetNameIndex.h"
#include "data/Code_Chunks.h"
#include "data/Form.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "objects/Event_Names.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"

CHash<CObjectType>* g_ObjectHash = nullptr;
int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = -1;
bool g_HasManagedObjects = false;
uint32_t g_ObjectTableStamp = 0;

// Every CEvent made while loading. Inherited and expanded entries share them,
// so they live until the table is freed, whatever happens to their owner.
static std::vector<CEvent*> s_allEvents;

// The names of deleted types: the error report's view of a running event
// names its object, which one of its events may delete.
static std::vector<char*> s_retiredNames;

// Object names by name, for the lookups by name.
static AssetNameIndex s_objectNames;

// The hook the event texts leave for this module.
static const bool s_eventNameHookInstalled = [] {
    g_pEventObjectName = Object_GetName;
    return true;
}();

static CEvent* NewEvent(int32_t codeIndex, int32_t owner, int32_t sub)
{
    CEvent* e = new CEvent();
    e->Load(codeIndex, owner, sub);
    s_allEvents.push_back(e);
    return e;
}

void CEvent::Load(int32_t codeIndex, int32_t ownerIndex, int32_t sub)
{
    m_codeIndex = codeIndex;
    m_ownerIndex = ownerIndex;
    m_definedSub = sub;
}

// ---------------------------------------------------------------------------
// CObjectType

CObjectType::CObjectType(int32_t index) : m_index(index) {}

CObjectType::~CObjectType()
{
    Reset();
    free(m_physicsVertices);
}

void CObjectType::Reset()
{
    m_spriteIndex = -1;
    m_depth = 0;
    m_parentIndex = -1;
    m_maskIndex = -1;
    m_parent = nullptr;
    m_flags = OBJECT_DEFAULT_FLAGS;
    MEM_FREE(m_name);
    m_name = nullptr;
    m_instances.Clear();
    m_instancesRecursive.Clear();
    m_events = EventMap(8);
}

void CObjectType::SetName(const char* text)
{
    MEM_FREE(m_name);
    m_name = (text && *text) ? String_Duplicate(text) : nullptr;
    s_objectNames.Invalidate();
}

void CObjectType::AdoptName(char* text)
{
    MEM_FREE(m_name);
    m_name = text;
    s_objectNames.Invalidate();
}

CEvent* CObjectType::FindEvent(int32_t type, int32_t sub) const
{
    CEvent* e = GetEvent(type, sub);
    return (e && e->m_ownerIndex == m_index) ? e : nullptr;
}

bool CObjectType::HasAncestor(int32_t index) const
{
    int32_t steps = 0;
    for (int32_t p = m_parentIndex; p >= 0 && steps <= g_ObjectCount; ++steps) {
        CObjectType* t = Object_FindByIndex(p);
        if (t == nullptr) return false;
        if (p == index) return true;
        p = t->m_parentIndex;
    }
    return false;
}

void CObjectType::InheritParentEvents()
{
    int32_t steps = 0;
    for (int32_t p = m_parentIndex; p >= 0 && steps <= g_ObjectCount; ++steps) {
        CObjectType* ancestor = Object_FindByIndex(p);
        if (ancestor == nullptr) break;
        InheritEventsOf(ancestor);
        p = ancestor->m_parentIndex;
    }
}

void CObjectType::InheritEventsOf(const CObjectType* source)
{
    for (auto& e : source->m_events)
        if (m_events.Find(e.key) == nullptr) m_events.Insert(e.key, e.value);
}

void CObjectType::DropInheritedEvents()
{
    std::vector<int64_t> drop;
    for (auto& e : m_events)
        if (e.value == nullptr || e.value->m_ownerIndex != m_index) drop.push_back(e.key);
    for (int64_t key : drop) m_events.Delete(key);
}

// The chain of parents is climbed in a loop, the tree below `other` walked
// with a stack of its own: a data file's line of types may be as long as the
// table.
void CObjectType::AddCollisionEventForDescendants(CEvent* event, CObjectType* other)
{
    Object_WalkSubtree(other, false, [this, event](CObjectType* child) {
        int64_t key = Event_Key(EVENT_COLLISION, child->m_index);
        if (m_events.Find(key) != nullptr) return false;
        m_events.Insert(key, event);
        return true;
    });
}

void CObjectType::ExpandCollisionEvents()
{
    // The ancestors not yet expanded first, the topmost first.
    std::vector<CObjectType*> chain;
    for (CObjectType* t = this; t && !(t->m_flags & OBJECT_COLLISIONS_EXPANDED); t = t->m_parent) chain.push_back(t);
    for (auto t = chain.rbegin(); t != chain.rend(); ++t) (*t)->ExpandOwnCollisionEvents();
}

void CObjectType::ExpandOwnCollisionEvents()
{
    struct Pair {
        CEvent* event;
        CObjectType* other;
    };
    std::vector<Pair> pairs;
    for (auto& e : m_events) {
        if (Event_KeyType(e.key) != EVENT_COLLISION) continue;
        CObjectType* other = Object_FindByIndex(Event_KeySub(e.key));
        if (other && other->m_children.Count() > 0) pairs.push_back({e.value, other});
    }
    for (const Pair& p : pairs) AddCollisionEventForDescendants(p.event, p.other);

    if (m_parent) {
        for (auto& e : m_parent->m_events) {
            if (Event_KeyType(e.key) != EVENT_COLLISION) continue;
            if (!Object_Exists(Event_KeySub(e.key))) continue;
            if (m_events.Find(e.key) == nullptr) m_events.Insert(e.key, e.value);
        }
    }
    m_flags |= OBJECT_COLLISIONS_EXPANDED;
}

void CObjectType::AddInstance(CInstance* instance)
{
    m_instances.Add(instance);
    for (CObjectType* t = this; t; t = t->m_parent) t->m_instancesRecursive.Add(instance);
}

bool CObjectType::RemoveInstance(CInstance* instance)
{
    const bool listed = m_instances.Remove(instance);
    for (CObjectType* t = this; t; t = t->m_parent) t->m_instancesRecursive.Remove(instance);
    return listed;
}

void CObjectType::LeaveAncestorsLists()
{
    for (CObjectType* a = m_parent; a; a = a->m_parent)
        for (CInstance* i : m_instancesRecursive) a->m_instancesRecursive.Remove(i);
}

void CObjectType::JoinAncestorsLists()
{
    for (CObjectType* a = m_parent; a; a = a->m_parent)
        for (CInstance* i : m_instancesRecursive) a->m_instancesRecursive.Add(i);
}

void CObjectType::ClearInstanceLists()
{
    m_instances.Clear();
    m_instancesRecursive.Clear();
}

void CObjectType::MarkCollisionTracked()
{
    Object_WalkSubtree(this, true, [](CObjectType* t) {
        if (t->m_flags & (OBJECT_COLLISION_TRACKED | OBJECT_COLLISION_EVENTS)) return false;
        t->m_flags |= OBJECT_COLLISION_TRACKED;
        return true;
    });
}

// ---------------------------------------------------------------------------
// The object table

// Every instance still alive stops pointing at the type (null: at any type),
// as its type or as the type a pending change takes it from. Instances the
// room has let go of are on no list but live on until the collector sweeps
// them, so the collector's table is walked, not the type's lists.
static void DetachInstances(const CObjectType* t)
{
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s) {
        ZBObjectBase* o = g_GCObjectTable.objects[s];
        if (o == nullptr || o->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* i = static_cast<CInstance*>(o);
        if (t == nullptr || i->m_pObject == t) i->m_pObject = nullptr;
        if (t == nullptr || i->m_previousObject == t) i->m_previousObject = nullptr;
    }
}

void Object_InitTable()
{
    Object_FreeTable();
    g_ObjectHash = new CHash<CObjectType>(512);
}

void Object_FreeTable()
{
    if (g_ObjectHash) {
        // Instances the collector still holds outlive their types: they must
        // not reach back into a freed type when they are swept.
        DetachInstances(nullptr);
        g_ObjectHash->Clear(CHASH_RELEASE_DELETE);
        delete g_ObjectHash;
        g_ObjectHash = nullptr;
    }
    ++g_ObjectTableStamp;
    for (CEvent* e : s_allEvents) delete e;
    s_allEvents.clear();
    s_allEvents.shrink_to_fit();
    for (char* name : s_retiredNames) MEM_FREE(name);
    s_retiredNames.clear();
    s_retiredNames.shrink_to_fit();
    g_ObjectCount = 0;
    g_InternalObjectIndex = -1;
    g_HasManagedObjects = false;
    s_objectNames.Invalidate();
    Event_ClearDescriptionCache();  // (the collision texts name the objects)
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

int32_t Object_FindByName(const char* name)
{
    return s_objectNames.Find(name, [](auto visit) {
        Object_ForEach([&](CObjectType* t) { visit(t->m_name, t->m_index); });
    });
}

const char* Object_GetName(int32_t index)
{
    CObjectType* t = Object_FindByIndex(index);
    return t ? t->m_name : "<undefined>";
}

bool Object_Prepare()
{
    DebugConsole_Output("Preparing %d objects:\n", g_ObjectCount);
    return true;
}

static char* InternalObjectName(int32_t index)
{
    std::string name = "__ZBInternalObject__" + std::to_string(index);
    return String_Duplicate(name.c_str());
}

int32_t Object_Add()
{
    if (g_ObjectHash == nullptr) g_ObjectHash = new CHash<CObjectType>(512);
    int32_t index = g_ObjectCount;
    CObjectType* t = new CObjectType(index);
    t->AdoptName(InternalObjectName(index));
    g_ObjectHash->Insert(index, t);
    ++g_ObjectCount;
    s_objectNames.Invalidate();
    return index;
}

bool Object_Delete(int32_t index)
{
    if (g_ObjectHash == nullptr) return true;
    CObjectType* t = g_ObjectHash->Delete(index);
    if (t == nullptr) return true;
    ++g_ObjectTableStamp;
    s_objectNames.Invalidate();
    // Nothing may keep pointing at the type: its instances lose it, its
    // children lose their parent pointer, and both its own instances and its
    // descendants' leave the ancestors' lists (the descendants' would stay
    // there, out of reach of their own type's removals, and outlive them).
    t->LeaveAncestorsLists();
    DetachInstances(t);
    for (auto& c : t->m_children) c.value->m_parent = nullptr;
    if (t->m_parent) t->m_parent->m_children.Delete(index);
    if (t->m_name) s_retiredNames.push_back(t->m_name);
    t->m_name = nullptr;
    delete t;
    return true;
}

void Object_ClearAllInstanceLists()
{
    Object_ForEach([](CObjectType* t) { t->ClearInstanceLists(); });
}

std::vector<CObjectType*> Object_TypesByIndex()
{
    std::vector<CObjectType*> byIndex(g_ObjectCount > 0 ? g_ObjectCount : 0, nullptr);
    Object_ForEach([&byIndex](CObjectType* t) {
        if (t->m_index < 0) return;
        if (static_cast<size_t>(t->m_index) >= byIndex.size()) byIndex.resize(t->m_index + 1, nullptr);
        if (byIndex[t->m_index] == nullptr) byIndex[t->m_index] = t;
    });
    return byIndex;
}

// The types whose parent link the load drops (by object index): in each cycle
// of parent indices, the type the table walk meets first. Dropping it ends
// that cycle and no other, so it is the type a check of each type in table
// order finds on a cycle. Each type is judged once: its line of parent
// indices is followed until a type already judged, or around a cycle.
static std::vector<bool> CycleBreaks(const std::vector<CObjectType*>& byIndex)
{
    const size_t n = byIndex.size();
    std::vector<int32_t> tableOrder(n, 0);
    int32_t order = 0;
    Object_ForEach([&](CObjectType* t) {
        if (t->m_index >= 0 && byIndex[t->m_index] == t) tableOrder[t->m_index] = order++;
    });
    const auto parentOf = [&byIndex, n](int32_t i) {
        const int32_t p = byIndex[i]->m_parentIndex;
        return (p >= 0 && static_cast<size_t>(p) < n && byIndex[p]) ? p : -1;
    };
    enum : uint8_t { UNSEEN, ON_LINE, JUDGED };
    std::vector<uint8_t> state(n, UNSEEN);
    std::vector<bool> breaks(n, false);
    std::vector<int32_t> line;
    for (size_t start = 0; start < n; ++start) {
        if (byIndex[start] == nullptr || state[start] != UNSEEN) continue;
        line.clear();
        int32_t i = static_cast<int32_t>(start);
        for (; i >= 0 && state[i] == UNSEEN; i = parentOf(i)) {
            state[i] = ON_LINE;
            line.push_back(i);
        }
        if (i >= 0 && state[i] == ON_LINE) {
            // The line came back to i: the cycle is i and the types after it.
            size_t at = line.size();
            while (line[at - 1] != i) --at;
            int32_t first = i;
            for (size_t k = at - 1; k < line.size(); ++k)
                if (tableOrder[line[k]] < tableOrder[first]) first = line[k];
            breaks[first] = true;
        }
        for (int32_t k : line) state[k] = JUDGED;
    }
    return breaks;
}

void Object_LinkParents()
{
    const std::vector<CObjectType*> byIndex = Object_TypesByIndex();
    const std::vector<bool> breaks = CycleBreaks(byIndex);
    Object_ForEach([&byIndex, &breaks](CObjectType* t) {
        int32_t p = t->m_parentIndex;
        if (p < 0 || p > 99999) return;
        CObjectType* parent = static_cast<size_t>(p) < byIndex.size() ? byIndex[p] : nullptr;
        if (parent == nullptr) return;
        if (breaks[t->m_index]) {
            ErrorConsole_Output("Object %s (%d): parent %d makes a cycle in the parent relation; ignored\n",
                                t->m_name ? t->m_name : "", t->m_index, p);
            t->m_parentIndex = -1;
            return;
        }
        t->m_parent = parent;
        parent->m_children.Insert(t->m_index, t);
    });
    int64_t start = Timing_Time();
    // Each type's ancestors take their events before it, the topmost first, so
    // that every type takes its parent's map once, which then holds the events
    // of all its ancestors (the nearest definition winning); a type already
    // done ends the climb.
    std::vector<bool> inherited(byIndex.size(), false);
    std::vector<CObjectType*> climb;
    Object_ForEach([&inherited, &climb](CObjectType* t) {
        climb.clear();
        for (CObjectType* a = t; a && !inherited[a->m_index]; a = a->m_parent) climb.push_back(a);
        for (auto a = climb.rbegin(); a != climb.rend(); ++a) {
            if ((*a)->m_parent) (*a)->InheritEventsOf((*a)->m_parent);
            inherited[(*a)->m_index] = true;
        }
    });
    Object_ForEach([](CObjectType* t) { t->ExpandCollisionEvents(); });
    ReleaseConsole_Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - start));
}

// ---------------------------------------------------------------------------
// The "OBJT" chunk. Offsets are absolute; every read is checked against the file.

namespace {

struct ClassReader {
    const WadChunk& chunk;
    WadSpan file = Wad_FileSpan();
    bool ok = true;

    int32_t I32(uint64_t at)
    {
        int32_t v = 0;
        if (ok && !file.Read(at, v)) ok = Wad_ChunkError(chunk, "record field at %llu lies outside the file",
                                                          static_cast<unsigned long long>(at));
        return v;
    }
    uint32_t U32(uint64_t at) { return static_cast<uint32_t>(I32(at)); }
    float F32(uint64_t at)
    {
        float v = 0;
        if (ok && !file.Read(at, v)) ok = Wad_ChunkError(chunk, "record field at %llu lies outside the file",
                                                          static_cast<unsigned long long>(at));
        return v;
    }
    bool Fail(const char* what, uint64_t at)
    {
        if (ok) ok = Wad_ChunkError(chunk, "%s at %llu", what, static_cast<unsigned long long>(at));
        return false;
    }
};

// A count followed by that many u32 offsets; false when they do not fit.
bool ReadOffsetList(ClassReader& r, uint64_t at, int32_t& count, const char* what)
{
    count = r.I32(at);
    if (!r.ok) return false;
    if (count < 0 || !r.file.Has(at + 4, static_cast<uint64_t>(count) * 4)) return r.Fail(what, at);
    return true;
}

bool LoadEvents(ClassReader& r, CObjectType* t, uint64_t at)
{
    int32_t types = 0;
    if (!ReadOffsetList(r, at, types, "event-type table does not fit")) return false;
    for (int32_t ty = 0; ty < types; ++ty) {
        uint32_t listAt = r.U32(at + 4 + 4ull * ty);
        int32_t events = 0;
        if (!ReadOffsetList(r, listAt, events, "event list does not fit")) return false;
        for (int32_t i = 0; i < events; ++i) {
            uint32_t recordAt = r.U32(listAt + 4 + 4ull * i);
            int32_t sub = r.I32(recordAt);
            int32_t actions = 0;
            if (!ReadOffsetList(r, recordAt + 4, actions, "event record does not fit")) return false;
            if (sub < 0) return r.Fail("event record with a negative sub-kind", recordAt);
            int32_t code = -1;
            if (actions > 0) {
                uint32_t actionAt = r.U32(recordAt + 8);
                code = r.I32(static_cast<uint64_t>(actionAt) + 0x20);
                if (!r.ok) return false;
                if (code < 0 || (g_CodeChunkSeen && static_cast<size_t>(code) >= g_CodeEntries.size()))
                    return r.Fail("event names a code entry that does not exist", actionAt);
            }
            t->m_events.Insert(Event_Key(ty, sub), NewEvent(code, t->m_index, sub));
        }
    }
    return r.ok;
}

bool LoadFromChunk(ClassReader& r, CObjectType* t, uint32_t at, const char*& name)
{
    t->Reset();
    uint8_t version = g_GameHeader.bytecodeVersion;
    if (!Wad_String(r.U32(at), name)) return r.Fail("object name lies outside the file", at);
    int32_t sprite = r.I32(at + 0x04);
    if ((static_cast<uint32_t>(sprite) & 0x70000000u) == 0) sprite &= 0x7FFFFFFF;
    t->m_spriteIndex = sprite;
    int32_t flags = OBJECT_DEFAULT_FLAGS & ~OBJECT_VISIBLE;
    if (r.I32(at + 0x08)) flags |= OBJECT_VISIBLE;
    if (r.I32(at + 0x0C)) {
        flags |= OBJECT_MANAGED;
        g_HasManagedObjects = true;
    }
    if (r.I32(at + 0x10)) flags |= OBJECT_SOLID;
    t->m_depth = r.I32(at + 0x14);
    if (r.I32(at + 0x18)) flags |= OBJECT_PERSISTENT;
    t->m_flags = flags;
    t->m_parentIndex = r.I32(at + 0x1C);
    t->m_maskIndex = r.I32(at + 0x20);
    uint64_t next = at + 0x24ull;
    if (version >= 6) {
        t->m_usesPhysics = r.I32(at + 0x24) != 0;
        t->m_physicsSensor = r.I32(at + 0x28) != 0;
        t->m_physicsShape = r.I32(at + 0x2C);
        t->m_physicsDensity = r.F32(at + 0x30);
        t->m_physicsRestitution = r.F32(at + 0x34);
        t->m_physicsGroup = r.I32(at + 0x38);
        t->m_physicsLinearDamping = r.F32(at + 0x3C);
        t->m_physicsAngularDamping = r.F32(at + 0x40);
        int32_t vertices = r.I32(at + 0x44);
        if (version >= 9) {
            t->m_physicsFriction = r.F32(at + 0x48);
            t->m_physicsAwake = r.I32(at + 0x4C) != 0;
            t->m_physicsKinematic = r.I32(at + 0x50) != 0;
            next = at + 0x54ull;
        } else {
            t->m_physicsFriction = 0.2f;
            t->m_physicsAwake = true;
            t->m_physicsKinematic = false;
            next = at + 0x48ull;
        }
        if (!r.ok) return false;
        if (vertices < 0 || !r.file.Has(next, static_cast<uint64_t>(vertices) * sizeof(PhysicsVertex)))
            return r.Fail("physics vertices do not fit", next);
        free(t->m_physicsVertices);
        t->m_physicsVertices = nullptr;
        t->m_physicsVertexCount = vertices;
        if (vertices > 0) {
            t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(sizeof(PhysicsVertex) * vertices));
            memcpy(t->m_physicsVertices, r.file.data + next, sizeof(PhysicsVertex) * vertices);
        }
        next += static_cast<uint64_t>(vertices) * sizeof(PhysicsVertex);
    }
    if (!r.ok) return false;
    return LoadEvents(r, t, next);
}

}  // namespace

bool Object_LoadChunk(const WadChunk& chunk)
{
    WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "object")) return false;
    if (count > 99999) return Wad_ChunkError(chunk, "%u objects is more than object indices allow", count);
    // A second chunk (a damaged or spliced file) describes the objects anew:
    // read over the first one's table, the types it leaves would keep links
    // to the types it replaces, and its internal object an index of the new.
    if (g_ObjectHash == nullptr || g_ObjectCount > 0) Object_InitTable();
    ClassReader r{chunk};
    g_ObjectCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;
        CObjectType* t = new CObjectType(static_cast<int32_t>(i));
        const char* name = nullptr;
        if (!LoadFromChunk(r, t, at, name)) {
            delete t;
            return false;
        }
        t->SetName(name);
        g_ObjectHash->Insert(static_cast<int32_t>(i), t);
        s_objectNames.Invalidate();
    }
    Object_LinkParents();
    g_InternalObjectIndex = Object_Add();
    return true;
}

void Object_RegisterChunkLoader() { Form_RegisterChunkLoader("OBJT", Object_LoadChunk); }
