// Sequences in the running room: the instances of sequence elements made and
// released with their elements, the elements' per-frame update, the event
// members run before the instances' step events, and broadcast messages
// delivered to instances. With no sequence instance alive every entry point
// and hook returns at its first test.
#include "animation/Sequence_Room.h"

#include <vector>

#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "data/Wad.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "objects/Event_Walk.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Layer.h"

namespace {

int32_t SeqRoom_CreateInstance(CRoom*, CLayerSequenceElement* element)
{
    CSequenceInstance* inst = SequenceInstance_Create();
    if (inst == nullptr) return -1;
    inst->sequenceIndex = element->m_sequence;
    inst->headPosition = element->m_headPosition;
    inst->elementId = element->m_id;
    if (Sequence_Exists(inst->sequenceIndex)) inst->speedScale = element->m_speed;
    const int32_t index = inst->index;
    // event_create already finds its element by the instance (elementID,
    // layer_sequence_get_instance).
    element->m_instanceId = index;
    Sequence_DispatchInstanceEvent(inst, EVENT_CREATE, 0);
    return index;
}

void SeqRoom_DestroyInstance(int32_t index)
{
    CSequenceInstance* inst = SequenceInstance_Get(index);
    if (inst == nullptr) return;
    Sequence_DispatchInstanceEvent(inst, EVENT_CLEANUP, 0);
    SequenceInstance_Destroy(SequenceInstance_Get(index));
}

void SeqRoom_Broadcast(const char* eventType, int32_t elementId, const char* message)
{
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddStringLocked(map, "event_type", eventType);
    DsMap_AddRealLocked(map, "element_id", elementId);
    DsMap_AddStringLocked(map, "message", message);
    g_EventDataMap = map;
    const uint32_t serial = DsMap_SlotSerial(map);
    SequenceRoom_DispatchObjectEvent(g_RunRoom, EVENT_OTHER, OTHER_BROADCAST_MESSAGE);
    const int64_t stamp = Event_TakeStamp();
    Event_ForEachListed(EVENT_OTHER, OTHER_BROADCAST_MESSAGE, stamp,
                        [](CInstance* i) { Perform_EventCatch(i, i, EVENT_OTHER, OTHER_BROADCAST_MESSAGE); });
    // Event code may have destroyed event_data and made a map of its own in
    // the slot it freed: that one is not for the broadcast to destroy.
    DsMap_DestroyIfSerial(map, serial);
    g_EventDataMap = -1;
}

// The room record's sequence list: a count and that many sequence indices.
// One layer "Sequence" at depth 0 holds an element per index that names a
// sequence; the elements are made uninstantiated, like the room's others.
bool SeqRoom_LoadSequences(CRoom* room, uint32_t listOffset)
{
    if (room == nullptr || listOffset == 0) return true;
    const WadSpan file = Wad_FileSpan();
    int32_t count = 0;
    if (!file.Read(listOffset, count)) {
        ErrorConsole_Output("Bad ROOM sequence list at %u: it does not lie inside the file\n", listOffset);
        return false;
    }
    if (count <= 0) return true;
    if (!file.Has(uint64_t(listOffset) + 4, uint64_t(count) * 4)) {
        ErrorConsole_Output("Bad ROOM sequence list at %u: %d entries leave the file\n", listOffset, count);
        return false;
    }
    CLayer* layer = Layer_CreateInRoom(room, 0, "Sequence");
    if (layer == nullptr) return false;
    if (g_LastDataLayerId < layer->m_id) g_LastDataLayerId = layer->m_id;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = -1;
        file.Read(uint64_t(listOffset) + 4 + uint64_t(i) * 4, index);
        if (!Sequence_Exists(index)) continue;
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = index;
        Layer_AddNewElement(room, layer, e, false);
    }
    return true;
}

}  // namespace

CLayerSequenceElement* SequenceRoom_FindElement(CRoom* room, int32_t id)
{
    CLayerElementBase* e = Room_FindElement(room, id, nullptr);
    return (e && e->m_type == eLayerElementType_Sequence) ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}

bool SequenceRoom_UpdateElement(CLayerSequenceElement* e, bool drawOnly, double fps)
{
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    if (inst == nullptr) return true;
    SequenceInstanceHold hold;
    SequenceElementView view;
    view.id = e->m_id;
    view.changeBits = e->m_dirty;
    if (e->m_layer) {
        view.layerId = e->m_layer->m_id;
        view.layerX = e->m_layer->m_x;
        view.layerY = e->m_layer->m_y;
    }
    view.x = e->m_x;
    view.y = e->m_y;
    view.xscale = e->m_xscale;
    view.yscale = e->m_yscale;
    view.angle = e->m_angle;
    view.blend = e->m_blend;
    view.alpha = e->m_alpha;
    Sequence_StepInstance(inst, view, drawOnly, fps);
    // Releasing an element destroys its instance.
    if (!SequenceInstance_IsLive(inst)) return false;
    e->m_dirty = view.changeBits;
    return true;
}

void SequenceRoom_DispatchObjectEvent(CRoom* room, int32_t type, int32_t sub)
{
    if (room == nullptr || SequenceInstance_Count() == 0) return;
    // Each slot with the serial of its instance: an event may end an element
    // and place another whose instance takes the freed slot.
    std::vector<int32_t> order;
    std::vector<uint32_t> serials;
    for (int32_t id : room->m_layers.sequenceElementIds)
        if (CLayerSequenceElement* e = SequenceRoom_FindElement(room, id)) {
            const CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
            order.push_back(e->m_instanceId);
            serials.push_back(inst ? inst->serial : 0);
        }
    Sequence_DispatchEventToInstances(order.data(), static_cast<int32_t>(order.size()), type, sub, serials.data());
}

void SequenceRoom_Update(CRoom* room, double fps)
{
    if (room == nullptr || (SequenceInstance_Count() == 0 && !Sequence_AnyPendingKeys())) return;
    Sequence_ClearKeyLists();
    // A copy: an update may not change the list, but a delivery may.
    const std::vector<int32_t> ids = room->m_layers.sequenceElementIds;
    for (int32_t id : ids) {
        CLayerSequenceElement* e = SequenceRoom_FindElement(room, id);
        if (e == nullptr) continue;
        SequenceRoom_UpdateElement(e, false, fps);
    }
    Sequence_DeliverKeys();
}

bool SequenceRoom_ReleaseInstances(CRoom* room)
{
    if (room == nullptr) return false;
    // A copy: each release takes its id off the list, and its clean-up code
    // may remove other elements.
    const std::vector<int32_t> ids = room->m_layers.sequenceElementIds;
    bool any = false;
    for (int32_t id : ids)
        if (CLayerSequenceElement* e = SequenceRoom_FindElement(room, id); e && e->m_instantiated) {
            Layer_ReleaseElementRuntime(room, e);
            any = true;
        }
    return any;
}

void SequenceRoom_InstantiateElements(CRoom* room)
{
    if (room == nullptr) return;
    // Ids: event_create may remove elements and layers.
    std::vector<int32_t> ids;
    for (const CLayer* l = room->m_layers.first; l; l = l->m_next)
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
            if (e->m_type == eLayerElementType_Sequence && !e->m_instantiated) ids.push_back(e->m_id);
    for (int32_t id : ids)
        if (CLayerSequenceElement* e = SequenceRoom_FindElement(room, id); e && !e->m_instantiated)
            Layer_InstantiateElement(room, e->m_layer, e);
}

void SequenceRoom_DispatchMessages()
{
    if (Sequence_AnyPendingKeys()) Sequence_DispatchMessages();
}

void SequenceRoom_WireHooks()
{
    g_LayerRuntimeHooks.createSequenceInstance = SeqRoom_CreateInstance;
    g_LayerRuntimeHooks.destroySequenceInstance = SeqRoom_DestroyInstance;
    g_RoomLayerHooks.loadSequences = SeqRoom_LoadSequences;
    g_pSequenceDispatchObjectEvent = SequenceRoom_DispatchObjectEvent;
    g_pSequenceBroadcast = SeqRoom_Broadcast;
}
