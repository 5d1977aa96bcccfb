#include "particles/Particle_Layer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/VM_Trunc.h"
#include "objects/Command_Instance.h"
#include "objects/Room.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Main.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"

namespace {

// Systems whose depth changed since the last event batch ended, no repeats.
std::vector<int32_t> s_partPendingDepth;
// Per system slot, the name of the layer a persistent system left at room
// end (none for a dynamic or unnamed layer).
std::vector<std::optional<std::string>> s_partRoomLayerNames;

// The system's element in the running room (and its layer), when it is one
// of ours and still names the system. An element the system lost (a game
// load builds the room's layers again without particle elements, and gives
// element ids out again from the saved count) may have left its id to the
// element of another system.
CLayerParticleElement* PartElementOf(int32_t id, const CParticleSystem* s, CLayer** layer)
{
    if (layer) *layer = nullptr;
    if (s == nullptr || s->elementId < 0 || g_RunRoom == nullptr) return nullptr;
    CLayer* found = nullptr;
    CLayerElementBase* e = Room_FindElement(g_RunRoom, s->elementId, &found);
    if (e == nullptr || e->m_type != eLayerElementType_ParticleSystem) return nullptr;
    auto* element = static_cast<CLayerParticleElement*>(e);
    if (element->m_systemId != id) return nullptr;
    if (layer) *layer = found;
    return element;
}

// The integer part of the system's depth, held at the integers' ends (NaN as
// 0): a depth of 3e9 sits behind everything, not wrapped round to the front.
int32_t PartWholeDepth(const CParticleSystem* s) { return VM_TruncHeld32(s->depth); }

void PartLink(int32_t id, CParticleSystem* s, CLayerParticleElement* e)
{
    e->m_systemId = id;
    s->elementId = e->m_id;
    s->elementLayerId = e->m_layer ? e->m_layer->m_id : -1;
    s->elementAsset = e->m_particleAsset;
    s->elementLook = {e->m_x, e->m_y, e->m_xscale, e->m_yscale, e->m_angle, e->m_blend, e->m_alpha};
}

// A new element at the depth on a dynamic layer of the running room (a new
// layer when there is none), linked with the system; false when it could not
// be placed.
bool PartPlaceAtDepth(int32_t id, CParticleSystem* s, int32_t depth)
{
    s->elementId = -1;
    if (g_RunRoom == nullptr) return false;
    CLayerParticleElement* e = Layer_AllocParticleElement();
    if (Layer_AddElementAtDepth(g_RunRoom, depth, e, true, true) < 0) {
        Layer_FreeElement(e);
        return false;
    }
    PartLink(id, s, e);
    return true;
}

bool PartPlaceOnLayer(int32_t id, CParticleSystem* s, CRoom* room, CLayer* layer)
{
    CLayerParticleElement* e = Layer_AllocParticleElement();
    if (Layer_AddNewElement(room, layer, e, true) < 0) {
        Layer_FreeElement(e);
        return false;
    }
    PartLink(id, s, e);
    return true;
}

void PartForgetPendingDepth(int32_t id)
{
    s_partPendingDepth.erase(std::remove(s_partPendingDepth.begin(), s_partPendingDepth.end(), id),
                             s_partPendingDepth.end());
}

void PartDropElement(int32_t id, CParticleSystem* s)
{
    if (PartElementOf(id, s, nullptr)) Room_DestroyElement(g_RunRoom, s->elementId, true, false);
    s->elementId = -1;
    s->elementLayerId = -1;
    s->elementAsset = -1;
}

// Set from Particle_NoteLayersBeforeLoad to Particle_RestoreAfterLoad: a
// load of the running room, whose systems stay.
bool s_partKeptThroughLoad = false;

// While the running room is loaded again, a room element the load puts back
// takes the system its element made before the load (on that layer first),
// one that lost its element, instead of making a second one.
bool PartAdoptKeptSystem(CLayer* layer, CLayerParticleElement* e)
{
    int32_t found = -1;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr || s->elementId < 0 || s->elementAsset != e->m_particleAsset || PartElementOf(id, s, nullptr))
            continue;
        if (found < 0 || (layer && s->elementLayerId == layer->m_id)) found = id;
        if (layer && s->elementLayerId == layer->m_id) break;
    }
    if (found < 0) return false;
    PartLink(found, ParticleSystem_Get(found), e);
    return true;
}

// A room element that names a particle system asset gets its system when the
// room's layers are built; an asset the data does not have counts as none.
void PartCreateForElement(CRoom*, CLayer* layer, CLayerParticleElement* e)
{
    if (ParticleSystemAsset_Get(e->m_particleAsset) == nullptr) return;
    if (s_partKeptThroughLoad && PartAdoptKeptSystem(layer, e)) {
        // The element joins its layer after this hook.
        if (layer) ParticleSystem_Get(e->m_systemId)->elementLayerId = layer->m_id;
        return;
    }
    const int32_t id = ParticleSystem_Create(e->m_particleAsset, layer ? layer->m_id : -1, false, e);
    // The element joins its layer after this hook.
    if (CParticleSystem* s = ParticleSystem_Get(id); s && layer) s->elementLayerId = layer->m_id;
}

// Elements of the room that name a system no longer theirs: code run while a
// persistent room was let go (a sequence's clean-up event, after the room
// end) placed its new system in that room, and the next room placed it
// again. Left, such an element would draw the system a second time when the
// room comes back, or whatever system took its slot. One made for a script's
// system goes; the room's own element is unlinked and gets its system.
void PartDropStaleElements(CRoom* room)
{
    std::vector<int32_t> stale;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_ParticleSystem) continue;
            auto* element = static_cast<CLayerParticleElement*>(e);
            const CParticleSystem* s = ParticleSystem_Get(element->m_systemId);
            if (element->m_systemId == -1 || (s && s->elementId == element->m_id)) continue;
            if (element->m_particleAsset == -1) {
                stale.push_back(element->m_id);
                continue;
            }
            element->m_systemId = -1;
            PartCreateForElement(room, l, element);
        }
    for (int32_t id : stale) Room_DestroyElement(room, id, true, false);
}

}  // namespace

int32_t ParticleSystem_NewInstanceOn(int32_t layerId, bool persistent, CLayerParticleElement* element)
{
    const int32_t id = ParticleSystem_NewInstance(persistent);
    CParticleSystem* s = ParticleSystem_Get(id);
    if (Layer_InUse() && element) {
        PartLink(id, s, element);
        if (layerId != -1 && element->m_layer) s->depth = static_cast<float>(element->m_layer->m_depth);
    }
    return id;
}

int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent)
{
    CRoom* run = g_RunRoom;
    if (!Layer_InUse() || run == nullptr) return -1;
    CLayerParticleElement* e = Layer_AllocParticleElement();
    CRoom* target = Room_GetTargetRoom();
    // A layer being destroyed (from a Destroy event its destruction runs)
    // counts as none: the new element would go with it at once.
    CLayer* layer = layerId == -1 ? nullptr : LayerArg_NewElementLayer(target, layerId);
    if (layerId != -1 && layer == nullptr) {
        Layer_FreeElement(e);
        return -1;
    }
    const bool placed = (layer && target == run) ? Layer_AddNewElement(run, layer, e, true) >= 0
                                                 : Layer_AddElementAtDepth(run, 0, e, true, true) >= 0;
    if (!placed) {
        Layer_FreeElement(e);
        return -1;
    }
    return ParticleSystem_NewInstanceOn(layerId, persistent, e);
}

int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, CLayerParticleElement* element)
{
    const int32_t id = element ? ParticleSystem_NewInstanceOn(-1, persistent, element)
                               : ParticleSystem_CreateOnLayer(layerId, persistent);
    if (id < 0) return -1;
    ParticleSystem_ApplyAsset(id, asset);
    return id;
}

void ParticleSystem_ClearRelayer(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    ParticleSystem_Clear(id);
    if (!Layer_InUse() || g_RunRoom == nullptr) return;
    CLayer* layer = nullptr;
    if (PartElementOf(id, s, &layer) && layer && layer->m_depth == 0) return;
    PartDropElement(id, s);
    PartPlaceAtDepth(id, s, 0);
}

void ParticleSystem_SetDepth(int32_t id, float depth)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    s->depth = depth;
    if (std::find(s_partPendingDepth.begin(), s_partPendingDepth.end(), id) == s_partPendingDepth.end()) {
        if (s_partPendingDepth.capacity() == 0) s_partPendingDepth.reserve(32);
        s_partPendingDepth.push_back(id);
    }
}

void Particle_NoteLayersBeforeLoad()
{
    if (!Layer_InUse() || g_RunRoom == nullptr) return;
    s_partKeptThroughLoad = true;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        CLayer* layer = nullptr;
        if (PartElementOf(id, s, &layer) && layer) s->elementLayerId = layer->m_id;
        // An element a script removed stays removed through the load.
        else if (s) s->elementLayerId = -1;
    }
}

void Particle_RestoreAfterLoad()
{
    s_partKeptThroughLoad = false;
    if (!Layer_InUse() || g_RunRoom == nullptr) return;
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr || s->elementId < 0 || s->elementLayerId < 0 || PartElementOf(id, s, nullptr)) continue;
        // A layer made after the save does not come back: the system goes to
        // its depth, as into a room it enters.
        CLayer* layer = Room_FindLayer(g_RunRoom, s->elementLayerId);
        const auto look = s->elementLook;
        const int32_t asset = s->elementAsset;
        s->elementId = -1;
        const bool onLayer = layer && PartPlaceOnLayer(id, s, g_RunRoom, layer);
        if (!onLayer) PartPlaceAtDepth(id, s, PartWholeDepth(s));
        if (CLayerParticleElement* e = PartElementOf(id, s, nullptr)) {
            e->m_x = look.x, e->m_y = look.y, e->m_xscale = look.xscale, e->m_yscale = look.yscale;
            e->m_angle = look.angle, e->m_blend = look.colour, e->m_alpha = look.alpha;
            s->elementLook = look;
            // The room's own element (the load dropped it) names its asset
            // again: a persistent room left keeps it, and makes its system
            // from it when it comes back.
            if (onLayer) e->m_particleAsset = s->elementAsset = asset;
        }
    }
}

void ParticleSystem_ApplyDepth(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr || !Layer_InUse() || g_RunRoom == nullptr) return;
    const int32_t depth = PartWholeDepth(s);
    // Already on a dynamic layer at that depth: taking the element off would
    // remove the emptied layer just to make another in its place (its id, which
    // the script may hold, gone).
    CLayer* layer = nullptr;
    if (PartElementOf(id, s, &layer) && layer && layer->m_dynamic && layer->m_depth == depth) return;
    PartDropElement(id, s);
    PartPlaceAtDepth(id, s, depth);
}

void ParticleSystem_ApplyPendingDepths()
{
    if (s_partPendingDepth.empty()) return;
    std::vector<int32_t> ids;
    ids.swap(s_partPendingDepth);
    for (int32_t id : ids) ParticleSystem_ApplyDepth(id);
}

void ParticleSystem_SetLayer(int32_t id, int32_t layerId)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr || !Layer_InUse() || g_RunRoom == nullptr) return;
    // The layer asked for last wins over a depth change still waiting for the
    // end of the event batch, which would move the system off that layer.
    PartForgetPendingDepth(id);
    CRoom* target = Room_GetTargetRoom();
    // A layer being destroyed takes no system: it stays at its depth instead
    // of going with the layer's elements.
    CLayer* layer = LayerArg_NewElementLayer(target, layerId);
    // Already on that layer: it stays there. Taken off, a dynamic layer that
    // holds only this system would be removed before it could be put back.
    CLayer* current = nullptr;
    if (layer && target == g_RunRoom && PartElementOf(id, s, &current) && current == layer) {
        s->depth = static_cast<float>(layer->m_depth);
        return;
    }
    PartDropElement(id, s);
    layer = LayerArg_NewElementLayer(target, layerId);
    if (layer && target == g_RunRoom && PartPlaceOnLayer(id, s, g_RunRoom, layer))
        s->depth = static_cast<float>(layer->m_depth);
    // A layer of another room cannot hold it while that room is not running:
    // the system stays drawable at its depth in the running room.
    if (s->elementId == -1) PartPlaceAtDepth(id, s, PartWholeDepth(s));
}

int32_t ParticleSystem_GetLayer(int32_t id)
{
    CLayer* layer = nullptr;
    return PartElementOf(id, ParticleSystem_Get(id), &layer) && layer ? layer->m_id : -1;
}

void ParticleSystem_RemoveElement(int32_t id)
{
    PartForgetPendingDepth(id);
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    if (Layer_InUse()) PartDropElement(id, s);
    s->elementId = -1;
}

void ParticleSystem_Destroy(int32_t id)
{
    if (!ParticleSystem_Exists(id)) return;
    ParticleSystem_Clear(id);
    ParticleSystem_RemoveElement(id);
    ParticleSystem_FreeSlot(id);
    // A system made in the slot before the next room starts (by the CleanUp
    // events of a room left) does not take the layer this one remembered.
    if (static_cast<size_t>(id) < s_partRoomLayerNames.size()) s_partRoomLayerNames[id].reset();
}

void ParticleSystem_DestroyAll()
{
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) ParticleSystem_Destroy(i);
    ParticleSystem_FreeTable();
}

void Particle_RoomEnd()
{
    if (!Layer_InUse()) return;
    s_partRoomLayerNames.assign(static_cast<size_t>(ParticleSystem_Count()), std::nullopt);
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr) continue;
        CLayer* layer = nullptr;
        CLayerParticleElement* e = PartElementOf(id, s, &layer);
        if (!s->destroyAtRoomEnd) {
            if (e && layer && layer->m_name && !layer->m_dynamic) s_partRoomLayerNames[id] = std::string(layer->m_name);
            PartDropElement(id, s);
            continue;
        }
        // A room layer keeps its own element (placed in the room's data, it
        // names the asset it makes its system from again); only the system
        // goes. An element made for a script's system goes with it: kept, it
        // would name nothing, and a persistent room would gain one for every
        // visit.
        if (e && layer && !layer->m_dynamic && e->m_particleAsset != -1) {
            e->m_systemId = -1;
            s->elementId = -1;
        }
        ParticleSystem_Destroy(id);
    }
}

void Particle_RoomStart()
{
    CRoom* room = g_RunRoom;
    if (!Layer_InUse() || room == nullptr) return;
    if (s_partRoomLayerNames.size() < static_cast<size_t>(ParticleSystem_Count()))
        s_partRoomLayerNames.resize(static_cast<size_t>(ParticleSystem_Count()));
    PartDropStaleElements(room);
    for (int32_t id = 0; id < ParticleSystem_Count(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr || PartElementOf(id, s, nullptr)) continue;
        // Every system that goes with its room went at that room's end: one
        // still here was made for the room left while it was taken down (by
        // the CleanUp events of its instances) and goes with it, instead of
        // being drawn in this room.
        if (s->destroyAtRoomEnd) {
            ParticleSystem_Destroy(id);
            continue;
        }
        s->elementId = -1;
        const int32_t depth = PartWholeDepth(s);
        if (const std::optional<std::string>& name = s_partRoomLayerNames[id]) {
            CLayer* layer = Room_FindLayerByName(room, name->c_str());
            if (layer == nullptr) layer = Layer_CreateInRoom(room, depth, name->c_str());
            if (layer && PartPlaceOnLayer(id, s, room, layer)) continue;
        }
        PartPlaceAtDepth(id, s, depth);
    }
    s_partRoomLayerNames.clear();
}

void ParticleLayer_InstallHooks()
{
    g_LayerRuntimeHooks.createParticleSystem = PartCreateForElement;
    g_pApplyParticleDepths = ParticleSystem_ApplyPendingDepths;
}
