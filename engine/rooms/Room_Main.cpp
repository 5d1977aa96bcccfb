/*
 * Keeps a room's instances on two linked lists, active and inactive. New instances join the active
 * one; ApplyActivation and RemoveDestroyedInstances then act on flags already set on the
 * instances, moving them across or taking them out. The id map and the collector's roots follow:
 * creation enters an instance and leaving the room for good removes it.
 */
#include "rooms/Room_Main.h"

#include <climits>

#include "objects/Event_Dispatch.h"
#include "objects/GC.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Command.h"

CRoom* Run_Room = nullptr;
bool g_RoomActiveListDirty = false;
bool g_RoomInactiveListDirty = false;
// When set, it gives the frame that a pending destruction must precede to be carried out; null
// means no limit.
int64_t (*g_pRollbackConfirmedFrame)(bool ending) = nullptr;

void RoomInstanceList::Append(CInstance* instance)
{
    instance->m_roomPrev = last;
    instance->m_roomNext = nullptr;
    if (last) last->m_roomNext = instance;
    else first = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::Remove(CInstance* instance)
{
    // A missing neighbour is taken to mean an end of this list, so the instance must be on it: one
    // on no list, with null links, would clear both ends.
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

CRoom::~CRoom()
{
    ClearActiveInstances();
    ClearInactiveInstances();
    MEM_FREE(m_caption);
    if (Run_Room == this) Run_Room = nullptr;
}

// Takes a removed instance out of the id map and the collector's roots; the
// collector frees it once nothing refers to it.
static void ForgetInstance(CInstance* instance)
{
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
            // With a limit of 100, an instance marked at frame 99 goes now; one marked at 100
            // stays pending and counted for a later call.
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
            // Read before Remove, which clears the links.
            CInstance* next = i->m_roomNext;
            if (i->m_instanceFlags & INSTANCE_DESTROYED) {
                list->Remove(i);
                ForgetInstance(i);
            }
            i = next;
        }
    }
    m_destroyedCount = 0;
}

static void ClearList(RoomInstanceList& list)
{
    // Remove moves the head on, which ends the loop. The instances are deleted at once, not left
    // to the collector, and no clean-up event is performed here.
    while (CInstance* i = list.first) {
        list.Remove(i);
        Instance_RemoveFromIdMap(i);
        GC_RemoveRoot(i);
        delete i;
    }
}

void CRoom::ClearActiveInstances() { ClearList(m_active); }
void CRoom::ClearInactiveInstances() { ClearList(m_inactive); }

void CRoom::ApplyActivation()
{
    for (CInstance* i : g_ActivationChangeList) {
        // One flag is the wanted state, the other the list the instance is on; one switched off
        // and on again before this pass matches neither branch and stays put.
        bool inactive = (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) != 0;
        if ((i->m_instanceFlags & INSTANCE_DEACTIVATED) && !inactive) {
            m_active.Remove(i);
            m_inactive.Append(i);
            i->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
            if (i->m_pObject) i->m_pObject->RemoveInstance(i);
        } else if (!(i->m_instanceFlags & INSTANCE_DEACTIVATED) && inactive) {
            m_inactive.Remove(i);
            m_active.Append(i);
            i->m_instanceFlags &= ~INSTANCE_ON_INACTIVE_LIST;
            if (i->m_pObject) i->m_pObject->AddInstance(i);
        }
    }
}

CInstance* Instance_CreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex)
{
    CInstance* instance = new CInstance(x, y, Run_NextInstanceId(), objectIndex, true);
    instance->m_depth = depth;
    if (g_GCEnabled) GC_AddRoot(instance);
    // Without a room the instance joins no list but still enters the id map.
    if (room) room->m_active.Append(instance);
    Instance_AddToIdMap(instance);
    return instance;
}
