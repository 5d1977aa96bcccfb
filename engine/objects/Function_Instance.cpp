// The instance built-ins: creation, copying, changing and destroying
// instances, finding and counting them, and deactivation and activation by
// target or region.
#include "objects/Function_Instance.h"
#include "objects/Game_Builtins.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Instance_Variables.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"

// The rollback session's restriction on managed objects (kept by the variable layer).
extern int32_t g_ManagedLockDepth;
extern const char* g_ManagedLockReason;

InstanceBuiltinServices g_InstanceBuiltinServices;

namespace {


inline bool Live(const CInstance* i) { return !i->IsSkipped(); }
inline bool Gone(const CInstance* i) { return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) != 0; }
// Destroyed, deactivated and pending-destroy bits are the deactivated bit alone.
inline bool OnlyDeactivated(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_SKIP_MASK) == INSTANCE_DEACTIVATED; }

void SetInstanceRef(RValue& result, int32_t id)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, id);
}


bool RestrictedManaged(const CInstance* i)
{
    return i->m_pObject && i->m_pObject->IsManaged() && g_ManagedLockDepth > 0;
}

// The optional fifth argument of the creation built-ins.
ZBObjectBase* StructArgument(int32_t argc, RValue* args)
{
    if (argc < 5) return nullptr;
    if ((args[4].kind & KIND_MASK) != VALUE_STRUCT || args[4].pObj == nullptr) {
        Error_Report("argument 5 needs to be a struct");
        return nullptr;
    }
    return args[4].pObj;
}

// ---------------------------------------------------------------------------
// The cached lists and the region filters

List<CInstance*> s_activeList;
List<CInstance*> s_deactivatedList;

struct Region {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool inside = false;
} s_regionBox;

bool BoxOutside(CInstance* i)
{
    Instance_FreshBoundingBox(i);
    return i->m_bboxTop > s_regionBox.bottom || s_regionBox.top > i->m_bboxBottom || i->m_bboxLeft > s_regionBox.right ||
           s_regionBox.left > i->m_bboxRight;
}

void DeactivateRegionFilter(CInstance* i)
{
    if (!Live(i)) return;
    if (BoxOutside(i) != s_regionBox.inside) i->Deactivate();
}

void ActivateRegionFilter(CInstance* i)
{
    bool shaped = (g_pSpriteExists && (g_pSpriteExists(i->m_spriteIndex) || g_pSpriteExists(i->m_maskIndex)));
    bool outside = shaped ? BoxOutside(i)
                          : (i->m_y > s_regionBox.bottom || s_regionBox.top > i->m_y || i->m_x > s_regionBox.right ||
                             i->m_x < s_regionBox.left);
    if (outside != s_regionBox.inside && (i->m_instanceFlags & INSTANCE_DEACTIVATED) && !Gone(i)) {
        g_ActivationChangeList.AddUnique(i);
        i->SetActive(false);
    }
}

void Collect(List<CInstance*>& list, CInstance* i, InstanceListFilter filter)
{
    list.Add(i);
    if (filter) filter(i);
}

// Stores the region; false, with a line, when an edge is no number (a
// coordinate or size that is none, or an infinite one added to its opposite):
// such a region covers no place, but the outside test's comparisons with it
// are all false, so every instance read as touching it.
bool SetRegion(const char* name, RValue* args)
{
    float left = ZBGetFloat(args, 0), top = ZBGetFloat(args, 1);
    s_regionBox.left = left;
    s_regionBox.top = top;
    s_regionBox.right = left + ZBGetFloat(args, 2);
    s_regionBox.bottom = top + ZBGetFloat(args, 3);
    s_regionBox.inside = ZBGetBool(args, 4);
    const Region& r = s_regionBox;
    if (!std::isnan(r.left) && !std::isnan(r.top) && !std::isnan(r.right) && !std::isnan(r.bottom)) return true;
    ErrorConsole_Output("%s :: region (%g, %g)-(%g, %g) is not a number, no instance changes\n", name,
                        static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
                        static_cast<double>(r.bottom));
    return false;
}

CInstance* Closest(float x, float y, int32_t target, bool nearest)
{
    if (g_RunRoom == nullptr || target == TARGET_SELF || target == TARGET_OTHER || target >= 100000 || target < -3)
        return nullptr;
    CInstance* best = nullptr;
    // Single precision throughout: which of two near-equal distances wins
    // follows the float comparison.
    float bestDistance = nearest ? FLT_MAX : -1.0f;
    auto consider = [&](CInstance* i) {
        if (!Live(i)) return;
        const float dx = i->m_x - x, dy = i->m_y - y;
        const float d = dx * dx + dy * dy;
        if (nearest ? d < bestDistance : d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    };
    if (target == TARGET_ALL) {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) consider(i);
    } else {
        // The instances of the object as instance_find meets them: one that
        // changed into it in this step too, none that changed away.
        InstanceIterator it;
        it.Start(target, nullptr, nullptr, false);
        for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next())
            if (ZBObject_IsInstance(o)) consider(static_cast<CInstance*>(o));
    }
    return best;
}

// ---------------------------------------------------------------------------
// The built-ins

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1), depth = ZBGetFloat(args, 2);
    int32_t obj = ZBGetIdHeld(args, 3, TARGET_NOONE);
    ZBObjectBase* variables = StructArgument(argc, args);
    CInstance* i = Command_Create(obj, x, y, depth, nullptr, variables);
    SetInstanceRef(result, i ? i->m_id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    int32_t obj = ZBGetIdHeld(args, 3, TARGET_NOONE);
    ZBObjectBase* variables = StructArgument(argc, args);
    // The object is tested before the layer is looked up.
    if (!Object_Exists(obj)) {
        Error_Report("Creating instance for non-existing object: %d", obj);
        SetInstanceRef(result, -4);
        return;
    }
    CInstance* made = nullptr;
    bool found = false;
    if ((args[2].kind & KIND_MASK) == VALUE_STRING) {
        const char* name = ZBGetString(args, 2);
        if (g_InstanceBuiltinServices.createOnLayerByName)
            made = g_InstanceBuiltinServices.createOnLayerByName(name, x, y, obj, variables, &found);
        if (!found) Error_Report("instance_create_layer :: specified layer \"%s\" does not exist", name);
    } else {
        int32_t layer = ZBGetIdHeld(args, 2, TARGET_NOONE);
        if (g_InstanceBuiltinServices.createOnLayer)
            made = g_InstanceBuiltinServices.createOnLayer(layer, x, y, obj, variables, &found);
        if (!found) ErrorConsole_Output("Specified layer does not exist\n");
    }
    SetInstanceRef(result, made ? made->m_id : -4);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    bool performEvent = ZBGetBool(args, 0);
    if (g_RunRoom == nullptr) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    if (!ZBObject_IsInstance(self)) {
        // Nothing is copied from a value that is not an instance.
        Error_Report("instance_copy : source is not an instance");
        RValue_SetReal(&result, -4.0);
        return;
    }
    int32_t id = Command_NextInstanceId();
    auto* copy = new CInstance(self->m_x, self->m_y, id, self->m_objectIndex, true);
    copy->CopyFrom(self, true);
    copy->m_id = id;
    copy->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    g_RunRoom->AddCopiedInstance(copy);
    // A depth set on the source in this step has not moved it yet: the copy
    // joined the layer the source stands on (taking that layer's depth) and
    // goes with the source to a layer of the depth the source was given.
    if (g_DepthChangeList.IndexOf(self) >= 0) {
        copy->m_depth = self->m_depth;
        g_DepthChangeList.AddUnique(copy);
    }
    if (performEvent) {
        Perform_EventCatch(copy, copy, EVENT_PRECREATE, 0);
        Perform_EventCatch(copy, copy, EVENT_CREATE, 0);
        copy->m_instanceFlags |= INSTANCE_CREATED;
    }
    SetInstanceRef(result, copy->m_id);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    int32_t obj = ZBGetIdHeld(args, 0, TARGET_NOONE);
    bool performEvents = ZBGetBool(args, 1);
    ChangeInstance(self, obj, performEvents);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc <= 0) {
        Instance_DestroyTarget(self, other, TARGET_SELF, true, false);
        return;
    }
    int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    bool performEvent = argc >= 2 ? ZBGetBool(args, 1) : true;
    Instance_DestroyTarget(self, other, target, performEvent, false);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    uint32_t kind = args[0].kind & KIND_MASK;
    bool refused = kind == VALUE_UNDEFINED || kind == VALUE_ARRAY ||
                   (kind == VALUE_REF && static_cast<uint32_t>(args[0].v64 >> 32) != REFTYPE_INSTANCE &&
                    static_cast<uint32_t>(args[0].v64 >> 32) != REFTYPE_OBJECT);
    if (refused) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    InstanceIterator it;
    it.Start(target, self, other, false);
    for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next()) {
        if (ZBObject_IsInstance(o) && Live(static_cast<CInstance*>(o))) {
            RValue_SetReal(&result, 1.0);
            return;
        }
    }
    RValue_SetReal(&result, 0.0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    if (target == TARGET_OTHER || target == TARGET_SELF) {
        CInstance* i = target == TARGET_OTHER ? other : self;
        RValue_SetReal(&result, ZBObject_IsInstance(i) && Live(i) ? 1.0 : 0.0);
        return;
    }
    RValue_SetReal(&result, Instance_CountTarget(target));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    // A position past the int32 range is past every instance (2^32 is not
    // the first one), and one of no number names none (NaN is not the first).
    int32_t n = ZBGetIdHeld(args, 1, -1);
    InstanceIterator it;
    it.Start(target, self, other, false);
    int32_t count = 0;
    for (ZBObjectBase* o = it.Next(); o && n >= 0; it.Advance(), o = it.Next()) {
        if (!ZBObject_IsInstance(o) || !Live(static_cast<CInstance*>(o))) continue;
        if (count == n) {
            SetInstanceRef(result, static_cast<CInstance*>(o)->m_id);
            return;
        }
        ++count;
    }
    RValue_SetReal(&result, TARGET_NOONE);
}

void ClosestBuiltin(RValue& result, RValue* args, bool nearest)
{
    float x = ZBGetFloat(args, 0), y = ZBGetFloat(args, 1);
    int32_t target = ZBGetIdHeld(args, 2, TARGET_NOONE);
    CInstance* i = Closest(x, y, target, nearest);
    if (i) SetInstanceRef(result, i->m_id);
    else RValue_SetReal(&result, TARGET_NOONE);
}
void F_InstanceNearest(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { ClosestBuiltin(r, a, true); }
void F_InstanceFurthest(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { ClosestBuiltin(r, a, false); }

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t n = ZBGetIdHeld(args, 0, -1);  // (as for instance_find)
    if (g_RunRoom && n >= 0 && n < g_RunRoom->m_active.count) {
        CInstance* i = g_RunRoom->m_active.first;
        for (int32_t k = 0; k < n && i; ++k) i = i->m_roomNext;
        if (i) {
            RValue_SetReal(&result, i->m_id);
            return;
        }
    }
    RValue_SetReal(&result, TARGET_NOONE);
}

void ReactivateSelf(CInstance* self)
{
    if (ZBObject_IsInstance(self) && !Gone(self)) self->Activate();
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    bool notme = ZBGetBool(args, 0);
    List<CInstance*>& active = Instance_GetActiveList(nullptr);
    for (int32_t k = 0; k < active.Count(); ++k)
        if (Live(active[k])) active[k]->Deactivate();
    if (notme) ReactivateSelf(self);
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE);
    InstanceIterator it;
    it.Start(target, self, other, false);
    std::vector<CInstance*> found;  // deactivation changes the lists being walked
    for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next())
        if (ZBObject_IsInstance(o) && Live(static_cast<CInstance*>(o))) found.push_back(static_cast<CInstance*>(o));
    for (CInstance* i : found) i->Deactivate();
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const bool numbers = SetRegion("instance_deactivate_region", args);
    bool notme = ZBGetBool(args, 5);
    if (!numbers) return;
    Instance_GetActiveList(DeactivateRegionFilter);
    if (notme && ZBObject_IsInstance(self) && !Gone(self) && (self->m_instanceFlags & INSTANCE_DEACTIVATED)) self->Activate();
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    List<CInstance*>& list = Instance_GetDeactivatedList(nullptr);
    for (int32_t k = 0; k < list.Count(); ++k) {
        CInstance* i = list[k];
        if (!OnlyDeactivated(i)) continue;
        g_ActivationChangeList.AddUnique(i);
        i->SetActive(false);
    }
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    Instance_ActivateTarget(self, other, ZBGetIdHeld(args, 0, TARGET_NOONE));
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (SetRegion("instance_activate_region", args)) Instance_GetDeactivatedList(ActivateRegionFilter);
}

}  // namespace

// ---------------------------------------------------------------------------
// Changing an instance's object

void ChangeInstance(CInstance* self, int32_t obj, bool performEvents)
{
    // Refused, not only reported: with reports suppressed the lock still holds.
    if (ZBObject_IsInstance(self) && RestrictedManaged(self)) {
        Error_Report("Unable to change managed object: %s", g_ManagedLockReason);
        return;
    }
    if (!Object_Exists(obj)) {
        Error_Report("Asking to change into non-existing object: %d", obj);
        return;
    }
    if (!ZBObject_IsInstance(self)) {
        Error_Report("not an instance");
        return;
    }
    if (self->m_objectIndex == obj) return;
    if (performEvents) {
        // An event that throws does not stop the change half-way: the throw
        // goes on once the new object's Create has run.
        std::exception_ptr thrown;
        if (!(self->m_instanceFlags & INSTANCE_DESTROY_STARTED)) {
            // The CleanUp is of the object left, as the Destroy was: one that
            // Destroy event changed the instance into never made what its
            // CleanUp frees.
            const int32_t left = self->m_objectIndex;
            Command_PerformInSequence(self, left, EVENT_DESTROY, thrown);
            // Destroyed from that Destroy event, the instance has had its
            // CleanUp: a second would free what it held twice.
            if (!(self->m_instanceFlags & INSTANCE_DESTROY_STARTED))
                Command_PerformInSequence(self, left, EVENT_CLEANUP, thrown);
        }
        self->ChangeObject(obj);
        Command_NoteRecreated(self);
        Command_PerformInSequence(self, self->m_objectIndex, EVENT_PRECREATE, thrown);
        Command_PerformInSequence(self, self->m_objectIndex, EVENT_CREATE, thrown);
        if (thrown) std::rethrow_exception(thrown);
    } else {
        self->ChangeObject(obj);
    }
}

// ---------------------------------------------------------------------------

List<CInstance*>& Instance_GetActiveList(InstanceListFilter filter)
{
    // Rebuilt on every call: creation and freeing change the room's lists
    // without raising the dirty flags, and a stale list would hold freed
    // instances.
    s_activeList.Clear();
    g_RoomActiveListDirty = false;
    if (g_RunRoom == nullptr) return s_activeList;
    for (CInstance* i = g_RunRoom->m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        if (Live(i)) Collect(s_activeList, i, filter);
        i = next;
    }
    if (g_ActivationChangeList.Count() > 0)
        for (CInstance* i = g_RunRoom->m_inactive.first; i;) {
            CInstance* next = i->m_roomNext;
            if (Live(i)) Collect(s_activeList, i, filter);
            i = next;
        }
    return s_activeList;
}

List<CInstance*>& Instance_GetDeactivatedList(InstanceListFilter filter)
{
    s_deactivatedList.Clear();
    g_RoomInactiveListDirty = false;
    if (g_RunRoom == nullptr) return s_deactivatedList;
    if (g_ActivationChangeList.Count() > 0)
        for (CInstance* i = g_RunRoom->m_active.first; i;) {
            CInstance* next = i->m_roomNext;
            if (OnlyDeactivated(i)) Collect(s_deactivatedList, i, filter);
            i = next;
        }
    for (CInstance* i = g_RunRoom->m_inactive.first; i;) {
        CInstance* next = i->m_roomNext;
        if (OnlyDeactivated(i)) Collect(s_deactivatedList, i, filter);
        i = next;
    }
    return s_deactivatedList;
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target)
{
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* i = target == TARGET_SELF ? self : other;
        if (ZBObject_IsInstance(i) && !Gone(i)) i->Activate();
        return;
    }
    if (target >= 100000) {
        CInstance* i = Instance_FindById(target);
        if (i && OnlyDeactivated(i)) i->Activate();
        return;
    }
    if (target != TARGET_ALL && target < 0) return;
    List<CInstance*>& list = Instance_GetDeactivatedList(nullptr);
    for (int32_t k = 0; k < list.Count(); ++k) {
        CInstance* i = list[k];
        if (!OnlyDeactivated(i)) continue;
        if (target == TARGET_ALL || Instance_MatchesObject(i, target)) i->Activate();
    }
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvent, bool immediate)
{
    InstanceIterator it;
    it.Start(target, self, other, false);
    std::vector<CInstance*> found;  // the events below may change the lists being walked
    for (ZBObjectBase* o = it.Next(); o; it.Advance(), o = it.Next()) {
        if (ZBObject_IsInstance(o)) {
            found.push_back(static_cast<CInstance*>(o));
            continue;
        }
        // Self, other or global that is no instance (a struct in a
        // with-statement): an error, as the destroy with events and the
        // CleanUp run without them say, not a call that did nothing.
        if (performEvent) Error_Report("not an instance");
        else Error_Report("Attempt to dispatch event on non-instance object");
        return;
    }
    // A throw from an instance's events comes once it is marked destroyed:
    // the others of the target are destroyed before it goes on. A report
    // (an instance refused) still ends the walk where it is made, passing on
    // the first throw.
    std::exception_ptr thrown;
    for (CInstance* i : found) {
        const bool wasDestroyed = (i->m_instanceFlags & INSTANCE_DESTROYED) != 0;
        Command_ActInWalk([&] { Instance_DestroyOne(i, performEvent, immediate); },
                          [&] { return !wasDestroyed && (i->m_instanceFlags & INSTANCE_DESTROYED) != 0; }, thrown);
    }
    if (thrown) std::rethrow_exception(thrown);
}

void Instance_DestroyOne(CInstance* i, bool performEvent, bool immediate)
{
    if (RestrictedManaged(i)) {
        Error_Report("Unable to destroy managed object during draw or destroy event and before the rollback "
                     "start event.");
        return;
    }
    if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) return;
    bool rollback = g_InstanceBuiltinServices.rollbackActive && g_InstanceBuiltinServices.rollbackActive();
    if (!immediate && (i->m_instanceFlags & INSTANCE_MANAGED) && rollback) {
        if (!(i->m_instanceFlags & INSTANCE_DESTROY_PENDING)) {
            i->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
            if (g_RunRoom) ++g_RunRoom->m_pendingDestroyCount;
            i->m_destroyFrame =
                g_InstanceBuiltinServices.rollbackFrame ? g_InstanceBuiltinServices.rollbackFrame() : 0;
            if (performEvent) i->m_instanceFlags |= INSTANCE_DESTROY_WITH_EVENT;
            else i->m_instanceFlags &= ~INSTANCE_DESTROY_WITH_EVENT;
        }
    } else if (performEvent) {
        Command_Destroy(i);
    } else if (!(i->m_instanceFlags & INSTANCE_DESTROY_STARTED)) {
        // Marked first, as Command_Destroy does: asked again from its own
        // Destroy or CleanUp event, the instance is not cleaned up twice.
        i->m_instanceFlags |= INSTANCE_DESTROY_STARTED;
        Perform_EventCatch(i, i, EVENT_CLEANUP, 0);
        i->m_instanceFlags |= INSTANCE_DESTROYED;
        if (g_RunRoom) ++g_RunRoom->m_destroyedCount;
    }
}

void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args)
{
    RValue values[2];
    int32_t n = argc < 0 ? 0 : (argc > 2 ? 2 : argc);
    for (int32_t k = 0; k < n; ++k) values[k] = *args[k];  // read only, never released
    RValue unused;
    RValue_InitUndefined(&unused);
    F_InstanceDestroy(unused, self, other, n, values);
}

int32_t Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == TARGET_OTHER) return ZBObject_IsInstance(other) && Live(other) ? 1 : 0;
    if (target == TARGET_SELF) return ZBObject_IsInstance(self) && Live(self) ? 1 : 0;
    return Instance_CountTarget(target);
}

int32_t Instance_CountTarget(int32_t target)
{
    if (target == TARGET_ALL) {
        // The room's active list alone, as the walks of all (instance_find,
        // with) go: one activated in this step joins it at the step's end.
        if (g_RunRoom == nullptr) return 0;
        int32_t count = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (Live(i)) ++count;
        return count;
    }
    if (target >= 100000) {
        CInstance* i = Instance_FindById(target);
        return i && Live(i) ? 1 : 0;
    }
    if (target < 0) return 0;
    CObjectType* t = Object_FindByIndex(target);
    if (t == nullptr) return 0;
    // An instance that changed object in this batch is still on its old
    // type's lists until UpdateActiveLists: it counts for its new object
    // (found on the change list) and no longer for its old one.
    int32_t count = 0;
    for (auto* n = t->m_instancesRecursive.First(); n && n->item; n = n->next)
        if (!(n->item->m_instanceFlags & (INSTANCE_SKIP_MASK | INSTANCE_OBJECT_CHANGED))) ++count;
    for (CInstance* i : g_ObjectChangeList)
        if (Live(i) && Instance_MatchesObject(i, target)) ++count;
    // (one activated and changed in this step is on both lists: counted once)
    for (CInstance* i : g_ActivationChangeList)
        if ((i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) && !(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED) &&
            Live(i) && Instance_MatchesObject(i, target))
            ++count;
    return count;
}

CInstance* Instance_NearestOf(float x, float y, int32_t target) { return Closest(x, y, target, true); }
CInstance* Instance_FurthestOf(float x, float y, int32_t target) { return Closest(x, y, target, false); }

void Instance_RegisterBuiltins()
{
    Instance_InstallVariableHooks();
    static const BuiltinFunctionRow kRows[] = {
        {"instance_create_depth", F_InstanceCreateDepth, 4},
        {"instance_create_layer", F_InstanceCreateLayer, 4},
        {"instance_copy", F_InstanceCopy, 1},
        {"instance_change", F_InstanceChange, 2},
        {"instance_destroy", F_InstanceDestroy, -1},
        {"instance_exists", F_InstanceExists, 1},
        {"instance_number", F_InstanceNumber, 1},
        {"instance_find", F_InstanceFind, 2},
        {"instance_nearest", F_InstanceNearest, 3},
        {"instance_furthest", F_InstanceFurthest, 3},
        {"instance_id_get", F_InstanceIdGet, 1},
        {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
        {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
        {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
        {"instance_activate_all", F_InstanceActivateAll, 0},
        {"instance_activate_object", F_InstanceActivateObject, 1},
        {"instance_activate_region", F_InstanceActivateRegion, 5},
    };
    Function_Attach(kRows);
}
