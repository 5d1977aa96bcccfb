// The instance commands behind the creation and destruction built-ins, the
// lists of changes deferred during an event batch, and UpdateActiveLists,
// which applies them after every batch.
#pragma once

#include <cstdint>
#include <exception>

#include "core/Error.h"
#include "platform/List.h"

class CInstance;
class ZBObjectBase;

// Deferred changes, read by the instance iterator while they are pending.
extern List<CInstance*> g_ActivationChangeList;  // activated or deactivated during the batch
extern List<CInstance*> g_ObjectChangeList;      // changed object during the batch
extern List<CInstance*> g_OldObjectChangeList;   // the same, for older data files
extern List<CInstance*> g_DepthChangeList;         // depth changed since the last UpdateActiveLists

// The instance-id counter: each new instance takes the next value.
extern int32_t g_InstanceIdCounter;
int32_t Command_NextInstanceId();
void Command_SetInstanceIdCounter(int32_t lastId);
// Takes the count back to a last id handed out before (a rewind to a saved
// frame): unlike the set above, ids that started again stay so, and those
// live instances hold are still passed over.
void Command_RewindInstanceIdCounter(int32_t lastId);

// Moving an instance whose depth changed to the matching layer; set by the
// layer module, nothing happens without it.
extern void (*g_pRelayerInstance)(CInstance* instance);
// Moving particle systems whose depth changed to their new layers; set by the
// particle module.
extern void (*g_pApplyParticleDepths)();

// Applies the deferred changes, emptying each list: activations, object
// changes (type lists), depth changes.
void UpdateActiveLists();
// Drops the instance from every pending list.
void RemoveFromActiveLists(CInstance* instance);

// Makes an instance of obj at (x, y) with that depth in the current room and
// performs PreCreate, copies the members of `variables` (a struct or null)
// and performs Create. Null without a room or for an unknown object (reported).
// With a layer id the instance goes onto that layer (and takes its depth).
CInstance* Command_Create(int32_t obj, float x, float y, float depth, ZBObjectBase* owner, ZBObjectBase* variables,
                          int32_t layerId = -1);
// Performs Destroy and CleanUp once and marks the instance destroyed.
void Command_Destroy(ZBObjectBase* instance);
// Called when an instance changes object with events: one being destroyed
// then has the CleanUp of its new object.
void Command_NoteRecreated(CInstance* instance);
// Performs one event of a sequence that must run whole (PerformEvent with
// self as other): a script exception the event throws is kept in `thrown`
// (the first one only), for the caller to pass on after the last event.
void Command_PerformInSequence(CInstance* instance, int32_t objectIndex, int32_t type, std::exception_ptr& thrown);
// One act of a walk over instances that must go on whole: a script exception
// the act throws is kept in `thrown` (the first one only) when done() says
// the act was made all the same, for the caller to pass on after the last;
// otherwise (a report refusing the act) the walk ends there, passing on the
// first throw.
template <typename Act, typename Done>
void Command_ActInWalk(Act act, Done done, std::exception_ptr& thrown)
{
    try {
        act();
    } catch (const ZBTXSException&) {
        if (!done()) {
            if (thrown) std::rethrow_exception(thrown);
            throw;
        }
        if (!thrown) thrown = std::current_exception();
    }
}
