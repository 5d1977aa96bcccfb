// Object types: the class of a game instance with its flags, sprite, depth,
// parent, physics settings and event map, and the object table that holds
// them by object index. Events are keyed (type << 32 | sub-kind); an
// inherited event is the ancestor's own CEvent entered in the child's map.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/Event_Kinds.h"
#include "platform/CHashMap.h"
#include "platform/Hash.h"
#include "platform/SLinkedList.h"

class CInstance;
class CObjectType;

// Object type flags.
enum : int32_t {
    OBJECT_SOLID = 0x01,
    OBJECT_VISIBLE = 0x02,
    OBJECT_PERSISTENT = 0x04,
    OBJECT_COLLISION_EVENTS = 0x08,
    OBJECT_COLLISION_ELIGIBLE = 0x10,
    OBJECT_COLLISION_TRACKED = 0x20,
    OBJECT_COLLISIONS_EXPANDED = 0x40,
    OBJECT_MANAGED = 0x80,
    OBJECT_DEFAULT_FLAGS = OBJECT_VISIBLE | OBJECT_COLLISION_ELIGIBLE,
};

inline int64_t Event_Key(int32_t type, int32_t sub)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(sub));
}
inline int32_t Event_KeyType(int64_t key) { return static_cast<int32_t>(static_cast<uint64_t>(key) >> 32); }
inline int32_t Event_KeySub(int64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

// The event map's hash: the high 32 bits of key * 0x9E3779B97F4A7C55, plus one.
inline uint32_t Hash_Int64(int64_t key)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
}
struct EventKeyTraits {
    static uint32_t Hash(int64_t k) { return Hash_Int64(k); }
    static bool Equal(int64_t a, int64_t b) { return a == b; }
};

// One event of an object type: the code entry it runs and the type whose
// record defined it.
class CEvent {
public:
    CEvent() = default;
    // The code entry (index into the "CODE" chunk; -1 none), the owner and
    // the sub-kind its record defines it for.
    void Load(int32_t codeIndex, int32_t ownerIndex, int32_t sub = -1);
    // Runs the code entry with self and other; true when it ran without a
    // report (a script exception passes through).
    bool Execute(CInstance* self, CInstance* other) const;

    int32_t m_codeIndex = -1;
    int32_t m_ownerIndex = -1;
    // The sub-kind of its record (-1 none): a collision event entered under
    // another object's key answers for a descendant of its own object.
    int32_t m_definedSub = -1;
};

struct PhysicsVertex {
    float x, y;
};

using EventMap = CHashMap<int64_t, CEvent*, EventKeyTraits>;

class CObjectType {
public:
    explicit CObjectType(int32_t index);
    ~CObjectType();
    CObjectType(const CObjectType&) = delete;
    CObjectType& operator=(const CObjectType&) = delete;

    void Reset();
    void SetName(const char* text);
    void AdoptName(char* text);

    CEvent* GetEvent(int32_t type, int32_t sub) const
    {
        CEvent* const* e = m_events.FindValue(Event_Key(type, sub));
        return e ? *e : nullptr;
    }
    CEvent* FindEvent(int32_t type, int32_t sub) const;
    bool HasEvent(int32_t type, int32_t sub) const { return m_events.Find(Event_Key(type, sub)) != nullptr; }
    bool HasAncestor(int32_t index) const;

    void InheritParentEvents();
    // Enters every event of the source's map whose key this type lacks.
    void InheritEventsOf(const CObjectType* source);
    void DropInheritedEvents();
    // Expands the unexpanded ancestors first, then the type itself.
    void ExpandCollisionEvents();
    void AddCollisionEventForDescendants(CEvent* event, CObjectType* other);

    void AddInstance(CInstance* instance);
    // True when the instance was on this type's own list.
    bool RemoveInstance(CInstance* instance);
    // The instances of this type and of its descendants leave (join) the
    // lists of its ancestors: before (after) its parent link changes.
    void LeaveAncestorsLists();
    void JoinAncestorsLists();
    void ClearInstanceLists();
    void MarkCollisionTracked();

    bool IsSolid() const { return (m_flags & OBJECT_SOLID) != 0; }
    bool IsVisible() const { return (m_flags & OBJECT_VISIBLE) != 0; }
    bool IsPersistent() const { return (m_flags & OBJECT_PERSISTENT) != 0; }
    bool IsManaged() const { return (m_flags & OBJECT_MANAGED) != 0; }

    char* m_name = nullptr;
    CObjectType* m_parent = nullptr;
    CHashMap<int32_t, CObjectType*> m_children{4};
    EventMap m_events{8};
    PhysicsVertex* m_physicsVertices = nullptr;  // C run-time memory
    bool m_usesPhysics = false;
    bool m_physicsSensor = false;
    bool m_physicsAwake = true;
    bool m_physicsKinematic = false;
    int32_t m_physicsShape = 0;
    int32_t m_physicsGroup = 0;
    float m_physicsDensity = 0;
    float m_physicsRestitution = 0;
    float m_physicsLinearDamping = 0;
    float m_physicsAngularDamping = 0;
    float m_physicsFriction = 0.2f;
    int32_t m_physicsVertexCount = 0;
    SLinkedList<CInstance*> m_instances;           // this type's instances, in creation order
    SLinkedList<CInstance*> m_instancesRecursive;  // ... and those of every descendant
    int32_t m_flags = OBJECT_DEFAULT_FLAGS;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;
    int32_t m_maskIndex = -1;
    int32_t m_index;

private:
    // The load-time expansion of this type alone, its parent done already.
    void ExpandOwnCollisionEvents();
};

// Walks `top` (with withTop) and its descendants, each type before its
// children and the children in children-map order; visit(type) answers
// whether to go on into that type's children. The walk keeps a stack of its
// own: a data file's line of descendants may be as long as the table.
template <typename Visit>
void Object_WalkSubtree(CObjectType* top, bool withTop, Visit visit)
{
    std::vector<CObjectType*> pending, children;
    const auto pushChildren = [&pending, &children](const CObjectType* o) {
        children.clear();
        for (auto& c : o->m_children) children.push_back(c.value);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    };
    if (withTop) pending.push_back(top);
    else pushChildren(top);
    while (!pending.empty()) {
        CObjectType* t = pending.back();
        pending.pop_back();
        if (visit(t)) pushChildren(t);
    }
}

// The object table (512 buckets by index AND 511).
extern CHash<CObjectType>* g_ObjectHash;
extern int32_t g_ObjectCount;          // one past the highest index used
extern int32_t g_InternalObjectIndex;  // the object of stand-alone engine instances; -1 before "OBJT"
extern bool g_HasManagedObjects;       // an "OBJT" record was managed
extern uint32_t g_ObjectTableStamp;    // advanced whenever a type leaves the table

void Object_InitTable();
// Destroys every type and the table (shut-down; tests use it to start over).
void Object_FreeTable();
bool Object_Exists(int32_t index);
inline CObjectType* Object_FindByIndex(int32_t index) { return g_ObjectHash ? g_ObjectHash->Find(index) : nullptr; }
int32_t Object_FindByName(const char* name);
const char* Object_GetName(int32_t index);
bool Object_Prepare();
int32_t Object_Add();
bool Object_Delete(int32_t index);
// At the end of "OBJT": the parent links (a link that closes a cycle of
// parents is dropped with a line), the inherited events, the collision events
// expanded to the descendants of their other objects.
void Object_LinkParents();
// The types by object index, null where an index has none (one walk of the
// table, for the walks that look up every index).
std::vector<CObjectType*> Object_TypesByIndex();
void Object_ClearAllInstanceLists();
// Visits every type in table order.
template <typename F>
void Object_ForEach(F&& f)
{
    if (!g_ObjectHash) return;
    for (int32_t b = 0; b < g_ObjectHash->BucketCount(); ++b)
        for (auto* n = g_ObjectHash->BucketAt(b).head; n; n = n->next)
            if (n->value) f(n->value);
}

// The "OBJT" reader, and its registration with the data-file reader.
bool Object_LoadChunk(const struct WadChunk& chunk);
void Object_RegisterChunkLoader();
