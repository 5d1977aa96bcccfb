#include "objects/Function_ObjectAssets.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Command_Collision.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/Console.h"

void Run_MarkSpriteUsersDirty(int32_t sprite)
{
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    for (RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext)
            if (i->m_spriteIndex == sprite || i->m_maskIndex == sprite) {
                i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
                i->UpdateCollisionTree();
            }
}

int32_t ObjAsset_StoredIndexArg(RValue* args, int32_t i)
{
    int32_t index = -1;
    double whole = 0;
    ZBGetInt32InRange(args, i, &index, &whole);
    return std::isnan(whole) ? -1 : index;
}

namespace {

// What an event type or sub-kind reads as when it names no event.
constexpr int32_t OBJASSET_NO_EVENT = -1;

// Checked against the table's count only: a type deleted at run time leaves
// its index inside the table, a missing type (the getters' default, the
// built-ins' own refusals), not an invalid reference.
int32_t ObjAsset_Arg(RValue* args, int32_t i, bool quiet = false)
{
    return ZBGetRef(args, i, REFTYPE_OBJECT, g_ObjectCount, nullptr, quiet);
}

CObjectType* ObjAsset_TypeOfArg(RValue* args, int32_t i) { return Object_FindByIndex(ObjAsset_Arg(args, i)); }

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetBool(&result, Object_Exists(ObjAsset_Arg(args, 0, true)));
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CObjectType* t = Object_FindByIndex(ObjAsset_Arg(args, 0, true));
    RValue_SetString(&result, t && t->m_name ? t->m_name : "<undefined>");
}

// A getter of one field; the default when there is no such object type.
template <typename Get>
void ObjAsset_Getter(RValue& result, RValue* args, double fallback, Get get)
{
    CObjectType* t = ObjAsset_TypeOfArg(args, 0);
    RValue_SetReal(&result, t ? get(t) : fallback);
}

void F_ObjectGetSprite(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, -1, [](CObjectType* t) { return t->m_spriteIndex; });
}
void F_ObjectGetMask(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, -1, [](CObjectType* t) { return t->m_maskIndex; });
}
void F_ObjectGetParent(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, -1, [](CObjectType* t) { return t->m_parentIndex; });
}
void F_ObjectGetSolid(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, 0, [](CObjectType* t) { return t->IsSolid() ? 1 : 0; });
}
void F_ObjectGetVisible(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, 0, [](CObjectType* t) { return t->IsVisible() ? 1 : 0; });
}
void F_ObjectGetPersistent(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, 0, [](CObjectType* t) { return t->IsPersistent() ? 1 : 0; });
}
void F_ObjectGetPhysics(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    ObjAsset_Getter(r, a, 0, [](CObjectType* t) { return t->m_usesPhysics ? 1 : 0; });
}

// True when `ancestor` is among the parents, grandparents, ... of `object`.
bool ObjAsset_IsAncestor(int32_t object, int32_t ancestor)
{
    CObjectType* t = Object_FindByIndex(object);
    for (int32_t steps = 0; t && steps <= g_ObjectCount; ++steps) {
        if (t->m_parentIndex == ancestor) return true;
        t = Object_FindByIndex(t->m_parentIndex);
    }
    return false;
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t object = ObjAsset_Arg(args, 0), ancestor = ObjAsset_Arg(args, 1);
    RValue_SetReal(&result, ObjAsset_IsAncestor(object, ancestor) ? 1 : 0);
}

// The value is read before the type is looked up: its conversion may run
// game code that deletes the type. A sprite number past the int32 range or
// NaN names no sprite, not one of its low word or sprite 0.
void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t object = ObjAsset_Arg(args, 0), sprite = ObjAsset_StoredIndexArg(args, 1);
    if (CObjectType* t = Object_FindByIndex(object)) t->m_spriteIndex = sprite;
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t object = ObjAsset_Arg(args, 0), mask = ObjAsset_StoredIndexArg(args, 1);
    if (CObjectType* t = Object_FindByIndex(object)) t->m_maskIndex = mask;
}

void ObjAsset_SetFlag(RValue* args, int32_t flag)
{
    CObjectType* t = ObjAsset_TypeOfArg(args, 0);
    if (t == nullptr) return;
    if (ZBGetBool(args, 1)) t->m_flags |= flag;
    else t->m_flags &= ~flag;
}

void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { ObjAsset_SetFlag(args, OBJECT_SOLID); }
void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ObjAsset_SetFlag(args, OBJECT_VISIBLE);
}
void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ObjAsset_SetFlag(args, OBJECT_PERSISTENT);
}

// The type and its descendants, each before its children (children-map order).
std::vector<CObjectType*> ObjAsset_Subtree(CObjectType* top)
{
    std::vector<CObjectType*> out;
    Object_WalkSubtree(top, true, [&out](CObjectType* t) {
        out.push_back(t);
        return true;
    });
    return out;
}

// The inherited events of the type and of its descendants, taken again
// through the chain of parents as it now stands: the type before its
// children, which inherit what it now has. A parent taken again already
// holds every key of the maps further up, so a descendant whose parent is
// done takes the parent's map alone: what the walk up would add.
void ObjAsset_Reinherit(CObjectType* t)
{
    std::unordered_set<const CObjectType*> done;
    for (CObjectType* d : ObjAsset_Subtree(t)) {
        d->DropInheritedEvents();
        const CObjectType* parent = Object_FindByIndex(d->m_parentIndex);
        if (parent && parent == d->m_parent && done.count(parent)) d->InheritEventsOf(parent);
        else d->InheritParentEvents();
        done.insert(d);
    }
}

// The collision event that `t` answers `other` with: its definition for the
// nearest of other and other's ancestors that it has one for (a collision
// event with an object answers for the object's descendants too), else null.
CEvent* ObjAsset_NearestCollision(const CObjectType* t, const CObjectType* other)
{
    int32_t steps = 0;
    for (const CObjectType* a = other; a && steps <= g_ObjectCount; a = a->m_parent, ++steps) {
        CEvent* e = t->GetEvent(EVENT_COLLISION, a->m_index);
        if (e && e->m_definedSub == a->m_index) return e;
    }
    return nullptr;
}

// Every type's collision events with the moved types (a type given another
// parent and its descendants), taken again through their chain of parents as
// it now stands: the expansion the load made of a collision event with an
// object to the object's descendants would otherwise keep answering for the
// types that left it and never for those that joined. A type's own
// definition for a moved type stays.
void ObjAsset_ReexpandCollisions(CObjectType* moved)
{
    const std::vector<CObjectType*> others = ObjAsset_Subtree(moved);
    // Each one's parent's place among them, when it comes before it (not so
    // for the moved type's parent, which is not one of them).
    std::unordered_map<const CObjectType*, size_t> place;
    std::vector<size_t> parentAt(others.size(), SIZE_MAX);
    for (size_t k = 0; k < others.size(); ++k) {
        if (auto p = place.find(others[k]->m_parent); p != place.end()) parentAt[k] = p->second;
        place.emplace(others[k], k);
    }
    std::vector<CEvent*> nearest(others.size(), nullptr);
    Object_ForEach([&](CObjectType* t) {
        // A type with no collision event has none to take or drop.
        bool collides = false;
        for (auto& e : t->m_events) collides = collides || Event_KeyType(e.key) == EVENT_COLLISION;
        if (!collides) return;
        for (size_t k = 0; k < others.size(); ++k) {
            const CObjectType* other = others[k];
            const int64_t key = Event_Key(EVENT_COLLISION, other->m_index);
            CEvent* const* held = t->m_events.FindValue(key);
            const bool own = held && *held && (*held)->m_definedSub == other->m_index;
            // The nearest definition: its own, else its parent's nearest
            // (the walk up taken once, for the moved type's parent).
            nearest[k] = own                       ? *held
                         : parentAt[k] == SIZE_MAX ? ObjAsset_NearestCollision(t, other->m_parent)
                                                   : nearest[parentAt[k]];
            if (own) continue;
            CEvent* e = nearest[k];
            if (held) t->m_events.Delete(key);
            if (e) t->m_events.Insert(key, e);
        }
    });
}

// Gives the type its new parent (-1 none): the links both ways, the events
// inherited through the new chain (by its descendants too), the collision
// events other types answer it and its descendants with, the per-event
// lists.
void ObjAsset_Reparent(CObjectType* t, int32_t parent)
{
    // The instances move from the old ancestors' lists (one kept there would
    // outlive its instance) to the new ones'.
    t->LeaveAncestorsLists();
    if (t->m_parent) t->m_parent->m_children.Delete(t->m_index);
    t->m_parent = nullptr;
    t->m_parentIndex = parent < 0 ? -1 : parent;
    if (parent >= 0 && parent < 1000000) {
        if (CObjectType* p = Object_FindByIndex(parent)) {
            t->m_parent = p;
            p->m_children.Insert(t->m_index, t);
        }
    }
    t->JoinAncestorsLists();
    ObjAsset_Reinherit(t);
    ObjAsset_ReexpandCollisions(t);
    Object_RebuildEventLists();
    Command_TrackReparentedType(t);
}

void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t object = ObjAsset_Arg(args, 0);
    // The parent is converted once: a struct's valueOf is game code, run a
    // second time by a second reading. A number -1 (no parent) is not
    // reported; any other is checked as the object reference it names. A
    // number that no int32 holds names no object: it is reported as invalid
    // (the held end of the range stands for it), neither object 0 nor none.
    int32_t parent = -1;
    if (KindOf(&args[1]) == VALUE_REF) {
        parent = ObjAsset_Arg(args, 1);
    } else if (const int32_t value = ZBGetIdHeld(args, 1, INT32_MIN); value != -1) {
        RValue read[2];
        RValue_InitUndefined(&read[0]);
        RValue_InitReal(&read[1], value);
        parent = ObjAsset_Arg(read, 1);
    }
    if (object == parent) return;
    CObjectType* t = Object_FindByIndex(object);
    if (t == nullptr) return;
    // Refusals come before anything changes: the report may throw.
    if (parent >= 0 && !Object_Exists(parent)) {
        Error_Report("Setting a non-existing parent.");
        return;
    }
    if (parent >= 0 && ObjAsset_IsAncestor(parent, object)) {
        Error_Report("Creating a cycle in the parent relation.");
        return;
    }
    ObjAsset_Reparent(t, parent);
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_OBJECT, Object_Add());
}

void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Asset_DeleteBuiltin(result, ObjAsset_Arg(args, 0), ASSET_OBJECT, Object_Exists, Object_Delete,
                        "Trying to delete non-existing object.");
}

// Whether the event held under `key` is the cleared one's: its own key or,
// for a collision event (which also answers the other object's descendants
// under their keys), a key of a descendant of the cleared other object. A
// collision event with an object stays when only a child's key is cleared.
bool ObjAsset_ClearedKey(int64_t key, int32_t type, int32_t sub)
{
    if (key == Event_Key(type, sub)) return true;
    if (type != EVENT_COLLISION || Event_KeyType(key) != EVENT_COLLISION) return false;
    const CObjectType* other = Object_FindByIndex(Event_KeySub(key));
    return other && other->HasAncestor(sub);
}

// Removes the type's own event: from its map and from every type that took
// the same event by inheritance, which then inherit again what shows through.
void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // An event type or sub-kind that no int32 holds (NaN, 2^32 + 3) names no
    // event, not the create event or the one of its low word.
    const int32_t object = ObjAsset_Arg(args, 0), type = ZBGetIdHeld(args, 1, OBJASSET_NO_EVENT),
                  sub = ZBGetIdHeld(args, 2, OBJASSET_NO_EVENT);
    CObjectType* t = Object_FindByIndex(object);  // after the conversions, which may delete it
    if (t == nullptr) return;
    CEvent* e = t->FindEvent(type, sub);
    if (e == nullptr) return;
    Object_ForEach([e, type, sub](CObjectType* o) {
        std::vector<int64_t> keys;
        for (auto& entry : o->m_events)
            if (entry.value == e && ObjAsset_ClearedKey(entry.key, type, sub)) keys.push_back(entry.key);
        for (int64_t k : keys) o->m_events.Delete(k);
    });
    Object_ForEach([](CObjectType* o) { o->InheritParentEvents(); });
    Object_RebuildEventLists();
}

void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ErrorConsole_Output("object_event_add :: deprecated function\n");
}

const BuiltinFunctionRow kObjectAssetFunctions[] = {
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
};

}  // namespace

void ObjectAssets_RegisterBuiltins() { Function_Attach(kObjectAssetFunctions); }
