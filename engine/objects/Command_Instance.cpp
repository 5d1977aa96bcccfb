#include "objects/Command_Instance.h"

#include <climits>
#include <exception>
#include <vector>

#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Variable.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Profiler.h"
#include "platform/StaticInit.h"

ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<CInstance*> g_ActivationChangeList;
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<CInstance*> g_ObjectChangeList;
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<CInstance*> g_OldObjectChangeList;
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<CInstance*> g_DepthChangeList;

// Instance ids are 100000 and up (below are object indices and the special
// targets); the counter holds the last id handed out, 100000 until the header
// gives one.
constexpr int32_t kFirstInstanceId = 100000;
int32_t g_InstanceIdCounter = kFirstInstanceId;
void (*g_pRelayerInstance)(CInstance* instance) = nullptr;
void (*g_pApplyParticleDepths)() = nullptr;

// Set once the count has passed the largest id and started again.
static bool s_instanceIdsWrapped = false;

int32_t Command_NextInstanceId()
{
    // Past the largest id (a damaged header or saved game, or ids used up)
    // the count starts again from the first instance id, as the start-up does
    // for a header past the ids: counted on, it would overflow into negative
    // ids that name no instance. From then on an id a live instance holds is
    // passed over.
    if (g_InstanceIdCounter == INT32_MAX) [[unlikely]] {
        ErrorConsole_Output("Instance ids ran out at %d; new instances count again from %d.\n", INT32_MAX,
                            kFirstInstanceId);
        g_InstanceIdCounter = kFirstInstanceId;
        s_instanceIdsWrapped = true;
    }
    ++g_InstanceIdCounter;
    if (s_instanceIdsWrapped) [[unlikely]]
        while (Instance_FindById(g_InstanceIdCounter) && g_InstanceIdCounter < INT32_MAX) ++g_InstanceIdCounter;
    return g_InstanceIdCounter;
}

void Command_SetInstanceIdCounter(int32_t lastId)
{
    // A lower last id (a damaged header or saved game) would hand out ids
    // that targets read as object indices or as self, other and all: the id
    // of the first new instance would name every instance of object 1.
    if (lastId < kFirstInstanceId - 1) {
        ErrorConsole_Output("The last instance id %d is below the instance ids; new instances start after %d.\n",
                            lastId, kFirstInstanceId);
        lastId = kFirstInstanceId;
    }
    g_InstanceIdCounter = lastId;
    s_instanceIdsWrapped = false;
}

void Command_RewindInstanceIdCounter(int32_t lastId)
{
    if (lastId < kFirstInstanceId - 1) return;
    g_InstanceIdCounter = lastId;
}

void UpdateActiveLists()
{
    PROFILER_SCOPE(UpdateActiveLists);
    if (g_ActivationChangeList.Count() > 0) {
        if (g_RunRoom) g_RunRoom->ApplyActivation();
        g_ActivationChangeList.Clear();
    }
    if (g_ObjectChangeList.Count() > 0) {
        for (CInstance* i : g_ObjectChangeList) {
            i->UpdateTypeLists();
            i->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
        }
        g_ObjectChangeList.Clear();
    }
    g_OldObjectChangeList.Clear();
    if (g_DepthChangeList.Count() > 0) {
        if (g_pRelayerInstance)
            for (CInstance* i : g_DepthChangeList) g_pRelayerInstance(i);
        g_DepthChangeList.Clear();
    }
    if (g_pApplyParticleDepths) g_pApplyParticleDepths();
}

void RemoveFromActiveLists(CInstance* instance)
{
    g_ActivationChangeList.Remove(instance);
    g_ObjectChangeList.Remove(instance);
    g_OldObjectChangeList.Remove(instance);
    // A freed instance must not stay behind on the depth list either.
    g_DepthChangeList.Remove(instance);
}

// Writes the members of the variables struct into the instance; a method
// bound to the struct is rebound to the instance. The members are those the
// struct has as the copy begins: a write may run game code (a value's
// valueOf) that adds or removes members, which would grow the map under a
// walk of it and skip members or meet them twice. A write that throws (a
// valueOf that throws) leaves that member out and the others still go in:
// the first throw is kept in `thrown`, for the caller to pass on once the
// instance is whole.
static void CopyVariables(CInstance* instance, ZBObjectBase* variables, std::exception_ptr& thrown)
{
    if (variables == nullptr || variables->m_slotMap == nullptr) return;
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(variables->m_slotMap->Count()));
    variables->m_slotMap->ForEach([&](int32_t id, RValue*) { ids.push_back(id); });
    GCContainerScope scope(instance);
    for (int32_t id : ids) {
        RValue* value = variables->m_slotMap ? variables->m_slotMap->Find(id) : nullptr;
        if (value == nullptr) continue;  // taken off by an earlier write
        if ((value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_METHOD) {
            auto* method = static_cast<CScriptRef*>(value->pObj);
            if ((method->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT && method->m_boundSelf.pObj == variables) {
                method->m_boundSelf.pObj = instance;
                GC_WriteBarrier(method, instance);
            }
        }
        // Through the variable layer: a member named like a built-in
        // variable (x, speed, sprite_index...) sets that variable.
        Command_ActInWalk([&] { Variable_SetValue(instance, id, NO_ARRAY_INDEX, value); }, [] { return true; }, thrown);
    }
}

CInstance* Command_Create(int32_t obj, float x, float y, float depth, ZBObjectBase* owner, ZBObjectBase* variables,
                          int32_t layerId)
{
    if (g_RunRoom == nullptr) return nullptr;
    if (!Object_Exists(obj)) {
        Error_Report("Creating instance for non-existing object: %d", obj);
        return nullptr;
    }
    CInstance* instance = Instance_MakeAtDepth(g_RunRoom, x, y, depth, obj, layerId);
    // The instance is in the room already: a throw from its report or from
    // the copy goes on to the caller only once its Create has run.
    std::exception_ptr thrown;
    Command_ActInWalk([&] { Instance_ReportLockedManaged(instance); }, [] { return true; }, thrown);
    if (owner) {
        instance->m_instanceFlags |= INSTANCE_SEQUENCE_A | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_B;
        instance->m_sequenceInstance = owner;
        GC_WriteBarrier(instance, owner);
    }
    Perform_EventCatch(instance, instance, EVENT_PRECREATE, 0);
    CopyVariables(instance, variables, thrown);
    Perform_EventCatch(instance, instance, EVENT_CREATE, 0);
    instance->m_instanceFlags |= INSTANCE_CREATED;
    if (thrown) std::rethrow_exception(thrown);
    return instance;
}

namespace {

// A destruction in progress: the instance, and whether its Destroy event
// changed its object with events (the new object's Create then ran).
struct DestroyRun;
DestroyRun* s_destroyRuns = nullptr;

struct DestroyRun {
    explicit DestroyRun(CInstance* i) : instance(i), outer(s_destroyRuns) { s_destroyRuns = this; }
    ~DestroyRun() { s_destroyRuns = outer; }
    DestroyRun(const DestroyRun&) = delete;
    DestroyRun& operator=(const DestroyRun&) = delete;
    CInstance* instance;
    bool recreated = false;
    DestroyRun* outer;
};

}  // namespace

void Command_NoteRecreated(CInstance* instance)
{
    for (DestroyRun* run = s_destroyRuns; run; run = run->outer)
        if (run->instance == instance) run->recreated = true;
}

void Command_PerformInSequence(CInstance* instance, int32_t objectIndex, int32_t type, std::exception_ptr& thrown)
{
    Command_ActInWalk([&] { PerformEvent(instance, instance, objectIndex, type, 0); }, [] { return true; }, thrown);
}

void Command_Destroy(ZBObjectBase* object)
{
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) {
        Error_Report("not an instance");
        return;
    }
    auto* instance = static_cast<CInstance*>(object);
    if (instance->m_instanceFlags & INSTANCE_DESTROY_STARTED) return;
    instance->m_instanceFlags |= INSTANCE_DESTROY_STARTED;
    // A throw from either event goes on to the caller, but only once the
    // other event has run and the instance is marked: with the started flag
    // already set, it could never be destroyed again.
    std::exception_ptr thrown;
    // A Destroy event that changes the instance's object without events
    // leaves the CleanUp to the object destroyed: the new object's Create
    // never made what its CleanUp frees. Changed with events, the CleanUp is
    // the new object's, whose Create ran.
    const int32_t destroyed = instance->m_objectIndex;
    DestroyRun run(instance);
    for (int32_t event : {EVENT_DESTROY, EVENT_CLEANUP}) {
        const int32_t of = event == EVENT_CLEANUP && !run.recreated ? destroyed : instance->m_objectIndex;
        Command_PerformInSequence(instance, of, event, thrown);
    }
    instance->m_instanceFlags |= INSTANCE_DESTROYED;
    if (g_RunRoom) ++g_RunRoom->m_destroyedCount;
    if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) g_RoomInactiveListDirty = true;
    else g_RoomActiveListDirty = true;
    if (thrown) std::rethrow_exception(thrown);
}
