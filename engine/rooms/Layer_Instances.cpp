// Instances on layers (adding, removing, re-layering on depth changes,
// re-ordering on activation changes), the run-time objects of elements while
// their room runs, room start and end, the per-step layer update, and the
// hooks through which the room and instance code below reach all of it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GC.h"
#include "core/VM_Trunc.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Steps.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Instance_Variables.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Data.h"
#include "rooms/Room_Backgrounds.h"
#include "rooms/Tilemap_Collision.h"

LayerRuntimeHooks g_LayerRuntimeHooks;

namespace {

CLayerInstanceElement* InstanceElementOf(CRoom* room, int32_t instanceId)
{
    CLayerElementBase* const* e = room->m_layers.instanceMap.FindValue(instanceId);
    return e ? static_cast<CLayerInstanceElement*>(*e) : nullptr;
}

// Moves an element to the end (or head) of a layer's list.
void MoveElement(CLayer* to, CLayerElementBase* e, bool atEnd)
{
    Layer_UnlinkElement(e->m_layer, e);
    e->m_layer = to;
    if (atEnd) {
        e->m_prev = to->m_elementsTail;
        if (to->m_elementsTail) to->m_elementsTail->m_next = e;
        else to->m_elementsHead = e;
        to->m_elementsTail = e;
    } else {
        e->m_next = to->m_elementsHead;
        if (to->m_elementsHead) to->m_elementsHead->m_prev = e;
        else to->m_elementsTail = e;
        to->m_elementsHead = e;
    }
    ++to->m_elementCount;
}

// Moves an element of layer l to just after `after` (null: to the head).
void MoveElementAfter(CLayer* l, CLayerElementBase* after, CLayerElementBase* e)
{
    Layer_UnlinkElement(l, e);
    e->m_prev = after;
    e->m_next = after ? after->m_next : l->m_elementsHead;
    if (e->m_next) e->m_next->m_prev = e;
    else l->m_elementsTail = e;
    if (after) after->m_next = e;
    else l->m_elementsHead = e;
    ++l->m_elementCount;
}

// Whether element e, of id `id`, is still on layer l: game code may have
// removed it, and its record may already hold another element.
bool StillOnLayer(CRoom* room, const CLayer* l, const CLayerElementBase* e, int32_t id)
{
    return Room_FindElement(room, id, nullptr) == e && e->m_layer == l;
}

// The room's layers in their order at the start, by id.
std::vector<int32_t> LayerIdsInOrder(const CRoom* room)
{
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(std::max(room->m_layers.count, 0)));
    for (const CLayer* l = room->m_layers.first; l; l = l->m_next) ids.push_back(l->m_id);
    return ids;
}

// Visits every element of every layer where visit runs game code, which may
// remove elements and layers or move a layer to another depth and so to
// another place in the list: the layers are taken by id in their order at
// the start, and each element walk goes on from what is still there (when
// the element and the one after it both went, from the next of the layer's
// elements at the start of its walk that is still on it).
template <typename Visit>
void ForEachElementById(CRoom* room, Visit visit)
{
    std::vector<int32_t> elementIds;
    for (const int32_t layerId : LayerIdsInOrder(room)) {
        CLayer* const l = Room_FindLayer(room, layerId);
        if (l == nullptr) continue;
        elementIds.clear();
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) elementIds.push_back(e->m_id);
        size_t at = 0;
        for (CLayerElementBase* e = l->m_elementsHead; e;) {
            CLayerElementBase* const next = e->m_next;
            const int32_t id = e->m_id, nextId = next ? next->m_id : -1;
            for (size_t k = at; k < elementIds.size(); ++k)
                if (elementIds[k] == id) {
                    at = k;
                    break;
                }
            visit(l, e);
            if (Room_FindLayer(room, layerId) != l) break;
            if (StillOnLayer(room, l, e, id)) {
                e = e->m_next;
            } else if (next && StillOnLayer(room, l, next, nextId)) {
                e = next;
            } else {
                e = nullptr;
                for (size_t k = at + 1; k < elementIds.size() && e == nullptr; ++k) {
                    CLayerElementBase* o = Room_FindElement(room, elementIds[k], nullptr);
                    if (o && o->m_layer == l) e = o;
                }
            }
        }
    }
}

// Whether the instance stands at its layer's depth: its depth truncated is
// the layer's, or it is the float nearest to the layer's depth (past 2^24 a
// float holds not every int32, and an instance put on such a layer takes the
// nearest one).
bool InstanceAtLayerDepth(const CInstance* instance, const CLayer* layer)
{
    return VM_TruncHeld32(instance->m_depth) == layer->m_depth ||
           instance->m_depth == static_cast<float>(layer->m_depth);
}

// Wraps an image index once into 0 .. n.
float WrapIndex(float index, int32_t n)
{
    if (index >= static_cast<float>(n)) return index - static_cast<float>(n);
    if (index < 0) return index + static_cast<float>(n);
    return index;
}

}  // namespace

int32_t Layer_SpriteFrames(int32_t sprite)
{
    if (g_pSpriteExists && g_pSpriteExists(sprite) && g_pSpriteFrameCount) return g_pSpriteFrameCount(sprite);
    return 0;
}

namespace {

// Instance hooks of the room and instance code.
void HookRemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr) return;
    CLayerInstanceElement* e = InstanceElementOf(room, instance->m_id);
    if (e && e->m_instance == instance && !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) {
        e->m_instance = nullptr;
        e->m_instantiated = false;
        return;
    }
    const bool held = e && e->m_instance == instance;
    // An instance that has been on a layer may be held under another id (a
    // load changed it): then the layers are searched so that no element keeps it.
    const bool maybeHeld = (instance->m_instanceFlags & INSTANCE_ON_LAYER) || instance->m_layerId != -1;
    Room_RemoveInstanceFromLayer(room, instance);
    if (!maybeHeld) return;
    if (held) {
        // Still there when its layer id named another layer.
        e = InstanceElementOf(room, instance->m_id);
        if (e && e->m_instance == instance) {
            e->m_instance = nullptr;
            e->m_instantiated = false;
        }
        return;
    }
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        for (CLayerElementBase* o = l->m_elementsHead; o; o = o->m_next) {
            if (o->m_type != eLayerElementType_Instance) continue;
            auto* ie = static_cast<CLayerInstanceElement*>(o);
            if (ie->m_instance != instance) continue;
            ie->m_instance = nullptr;
            ie->m_instantiated = false;
        }
}

void HookPlaceInstance(CRoom* room, CInstance* instance)
{
    Layer_AddInstance(room, Room_FindLayer(room, Room_GetInstanceLayerId(room, instance->m_id)), instance);
}

void HookRelayer(CInstance* instance) { Room_RelayerInstance(g_RunRoom, instance); }

int32_t HookLayerKind(int32_t layerId)
{
    CLayer* l = Room_FindLayer(g_RunRoom, layerId);
    return l == nullptr ? 0 : (l->m_dynamic ? 2 : 1);
}

void HookLayerRemove(CInstance* instance, int32_t nextLayerId)
{
    Room_RemoveInstanceKeepingLayer(g_RunRoom, instance, Room_FindLayer(g_RunRoom, nextLayerId));
}

void HookLayerAdd(int32_t layerId, CInstance* instance)
{
    CLayer* layer = Room_FindLayer(g_RunRoom, layerId);
    // A layer being destroyed (from a Destroy event its destruction runs)
    // would take the instance with it: it goes on the layer of its depth.
    if (layer && layer->m_destroying) {
        Room_AddInstanceToLayer(g_RunRoom, instance);
        return;
    }
    Layer_AddInstance(g_RunRoom, layer, instance);
}

CInstance* CreateOn(CLayer* layer, float x, float y, int32_t obj, ZBObjectBase* variables, bool* found)
{
    *found = layer != nullptr;
    if (layer == nullptr) return nullptr;
    return Command_Create(obj, x, y, static_cast<float>(layer->m_depth), nullptr, variables, layer->m_id);
}

CInstance* HookCreateOnLayer(int32_t layerId, float x, float y, int32_t obj, ZBObjectBase* variables, bool* found)
{
    return CreateOn(Room_FindLayer(g_RunRoom, layerId), x, y, obj, variables, found);
}

CInstance* HookCreateOnLayerByName(const char* name, float x, float y, int32_t obj, ZBObjectBase* variables,
                                   bool* found)
{
    return CreateOn(Room_FindLayerByName(g_RunRoom, name), x, y, obj, variables, found);
}

void FreeRoom(CRoom* room)
{
    Room_DestroyAllLayers(room);
    Room_ForgetBackgrounds(room);
}

}  // namespace

void Room_InstallHooks()
{
    g_pRoomFreeHook = FreeRoom;
    g_RoomLayerHooks.loadLayers = Room_LoadLayersAt;
    g_RoomLayerHooks.copyLayers = Room_CopyLayers;
    g_RoomLayerHooks.loadBackground = Room_LoadBackground;
    g_RoomLayerHooks.copyBackgrounds = Room_CopyBackgrounds;
    g_RoomLayerHooks.placeInstance = HookPlaceInstance;
    g_RoomLayerHooks.addInstance = Room_AddInstanceToLayer;
    g_RoomLayerHooks.removeInstance = HookRemoveInstance;
    g_RoomLayerHooks.reorderInstance = Layer_ReorderInstanceElement;
    g_pRelayerInstance = HookRelayer;
    g_InstanceVariableServices.layerKind = HookLayerKind;
    g_InstanceVariableServices.layerRemoveInstance = HookLayerRemove;
    g_InstanceVariableServices.layerAddInstance = HookLayerAdd;
    g_InstanceBuiltinServices.createOnLayer = HookCreateOnLayer;
    g_InstanceBuiltinServices.createOnLayerByName = HookCreateOnLayerByName;
    Tilemap_InstallCollision();
}

// ---------------------------------------------------------------------------
// Instances on layers

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if (instance->m_instanceFlags & INSTANCE_ON_LAYER) return;
    CLayerInstanceElement* e = InstanceElementOf(room, instance->m_id);
    const bool fresh = e == nullptr;
    if (e && e->m_instance) {
        ErrorConsole_Output("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
        return;
    }
    if (fresh) {
        e = Layer_AllocInstanceElement();
        e->m_id = Layer_NextElementId(room);
        e->m_instanceId = instance->m_id;
    }
    e->m_instance = instance;
    e->m_instantiated = true;
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    instance->m_layerId = layer->m_id;
    instance->m_depth = static_cast<float>(layer->m_depth);
    if (fresh) {
        Room_LinkLayerElement(room, layer, e, (instance->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) != 0);
    } else if (e->m_layer && e->m_layer != layer) {
        // An element left for this id on another layer (made while its room
        // was not running) goes with the instance: else the instance would
        // name one layer and be drawn and listed on another.
        CLayer* const old = e->m_layer;
        MoveElement(layer, e,
                    (instance->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST)) != 0);
        if (old->m_dynamic && old->m_elementCount == 0) Room_DestroyLayer(room, old->m_id);
    } else if (e->m_layer && (instance->m_instanceFlags & INSTANCE_DEACTIVATED)) {
        MoveElement(e->m_layer, e, true);
    }
}

void Room_AddInstanceToLayer(CRoom* room, CInstance* instance)
{
    if (!Layer_InUse() || room == nullptr || instance == nullptr) return;
    if (instance->m_instanceFlags & INSTANCE_ON_LAYER) return;
    CLayer* layer = Room_FindLayer(room, instance->m_layerId);
    if (layer && layer->m_destroying) layer = nullptr;  // it would take the instance with it
    if (layer == nullptr) {
        // Held: a depth past the int32 range stays at its end (1e10 is behind
        // everything, not the most negative depth in front).
        const int32_t depth = VM_TruncHeld32(instance->m_depth);
        layer = Room_FindLayerAtDepth(room, depth, true);
        if (layer == nullptr) layer = Layer_CreateAtDepth(room, depth);
    }
    Layer_AddInstance(room, layer, instance);
}

void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayerInstanceElement* e = InstanceElementOf(room, instance->m_id);
    if (e == nullptr || e->m_layer == nullptr) return;
    if (e->m_layer != layer) {
        ErrorConsole_Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->m_id,
                            layer->m_id);
        return;
    }
    Room_ForgetElement(room, e);
    room->m_layers.instanceMap.Delete(instance->m_id);
    Layer_UnlinkElement(layer, e);
    Layer_FreeElement(e);
    instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    instance->m_layerId = -1;
    if (layer->m_dynamic && layer->m_elementCount == 0) Room_DestroyLayer(room, layer->m_id);
}

void Room_RemoveInstanceFromLayer(CRoom* room, CInstance* instance)
{
    if (instance == nullptr || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = Room_FindLayer(room, instance->m_layerId);
    if (layer) {
        Layer_RemoveInstance(room, layer, instance);
        return;
    }
    instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    instance->m_layerId = -1;
}

void Room_RemoveInstanceKeepingLayer(CRoom* room, CInstance* instance, CLayer* keep)
{
    const bool dynamic = keep != nullptr && keep->m_dynamic;
    if (dynamic) keep->m_dynamic = false;
    Room_RemoveInstanceFromLayer(room, instance);
    if (dynamic) keep->m_dynamic = true;
}

void Room_RelayerInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = Room_FindLayer(room, instance->m_layerId);
    if (layer == nullptr) return;
    if (InstanceAtLayerDepth(instance, layer)) return;
    const int32_t depth = VM_TruncHeld32(instance->m_depth);
    CLayerInstanceElement* e = InstanceElementOf(room, instance->m_id);
    if (std::fabs(instance->m_depth - static_cast<float>(layer->m_depth)) < 20.0f && layer->m_dynamic &&
        layer->m_elementCount == 1 && layer->m_elementsHead == e) {
        Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, layer, instance);
    instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    instance->m_layerId = -1;
    Room_AddInstanceToLayer(room, instance);
}

void Room_DestroyElementKeepingInstance(CRoom* room, int32_t elementId)
{
    if (room == nullptr) return;
    int32_t keptId = -1;
    if (room == g_RunRoom)
        if (CLayerElementBase* e = Room_FindElement(room, elementId, nullptr);
            e && e->m_type == eLayerElementType_Instance)
            if (const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance) keptId = i->m_id;
    Room_DestroyElement(room, elementId, true, false);
    if (keptId < 0 || room != g_RunRoom) return;
    CInstance* kept = Instance_FindById(keptId);
    if (kept == nullptr || (kept->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_ON_LAYER))) return;
    kept->m_layerId = -1;
    Room_AddInstanceToLayer(room, kept);
}

void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance)
{
    if (!Layer_InUse() || room == nullptr || instance == nullptr) return;
    if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return;
    CLayerInstanceElement* e = InstanceElementOf(room, instance->m_id);
    if (e == nullptr || e->m_layer == nullptr) return;
    CLayer* target = Room_FindLayer(room, instance->m_layerId);
    MoveElement(target ? target : e->m_layer, e, (instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0);
}

// ---------------------------------------------------------------------------
// Element run-time objects

void Layer_BuildOldTileBlocks(CRoom*, CLayer*, CLayerOldTilemapElement* element)
{
    element->m_tileCount = element->m_tiles ? element->m_tileCount : 0;
    for (int32_t i = 0; i < element->m_tileCount; ++i) {
        if (i % 32 == 0) {
            CLayerOldTileBlock* b = Layer_AllocOldTileBlock();
            b->prev = element->m_blocksTail;
            if (element->m_blocksTail) element->m_blocksTail->next = b;
            else element->m_blocksHead = b;
            element->m_blocksTail = b;
            ++element->m_blockCount;
        }
        const LegacyTileRecord& t = element->m_tiles[i];
        CLayerOldTileBlock::Slot& s = element->m_blocksTail->slots[i % 32];
        s = {static_cast<float>(t.x), static_cast<float>(t.y), t.background, t.left, t.top, t.width, t.height,
             static_cast<float>(t.depth), t.id, t.xscale, t.yscale, t.colour & 0xFFFFFFu,
             static_cast<float>(t.colour >> 24) / 255.0f, true};
        ++element->m_blocksTail->used;
    }
}

void Layer_InstantiateElement(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->m_instantiated) return;
    if (element->m_type < eLayerElementType_Background || element->m_type > eLayerElementType_Sequence) return;
    switch (element->m_type) {
    case eLayerElementType_Instance: {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (e->m_instanceId < 0) return;
        CInstance* instance = Instance_FindById(e->m_instanceId);
        if (instance == nullptr) return;
        if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layerId >= 0) {
            if (CLayer* other = Room_FindLayer(room, instance->m_layerId)) {
                for (CLayerElementBase* o = other->m_elementsHead; o; o = o->m_next) {
                    if (o == e || o->m_type != eLayerElementType_Instance) continue;
                    if (static_cast<CLayerInstanceElement*>(o)->m_instance != instance) continue;
                    Layer_UnlinkElement(other, o);
                    Room_ForgetElement(room, o);
                    Layer_FreeElement(o);
                    break;
                }
            }
        }
        room->m_layers.instanceMap.Insert(e->m_instanceId, e);
        e->m_instance = instance;
        instance->m_instanceFlags |= INSTANCE_ON_LAYER;
        instance->m_layerId = layer->m_id;
        // As an instance put on a layer does: the layer may have moved, or
        // the element gone to another layer, while its room was not running.
        // One at the layer's depth already keeps its fraction (a layer made
        // for it follows it so), as it does through a save.
        if (VM_TruncHeld32(instance->m_depth) != layer->m_depth) instance->m_depth = static_cast<float>(layer->m_depth);
        break;
    }
    case eLayerElementType_OldTilemap:
        Layer_BuildOldTileBlocks(room, layer, static_cast<CLayerOldTilemapElement*>(element));
        break;
    case eLayerElementType_ParticleSystem: {
        auto* e = static_cast<CLayerParticleElement*>(element);
        if (e->m_particleAsset != -1 && e->m_systemId == -1 && g_LayerRuntimeHooks.createParticleSystem)
            g_LayerRuntimeHooks.createParticleSystem(room, layer, e);
        break;
    }
    case eLayerElementType_Sequence: {
        // The element is listed and counts as instantiated before the new
        // instance's event_create runs: code there that removes the element
        // (or its layer) then releases the instance with it, and the element,
        // back in its pool, is not touched again here.
        auto* e = static_cast<CLayerSequenceElement*>(element);
        const int32_t elementId = e->m_id;
        std::vector<int32_t>& ids = room->m_layers.sequenceElementIds;
        ids.push_back(elementId);
        e->m_instantiated = true;
        const int32_t id =
            g_LayerRuntimeHooks.createSequenceInstance ? g_LayerRuntimeHooks.createSequenceInstance(room, e) : -1;
        if (Room_FindElement(room, elementId, nullptr) != e) return;
        if (id < 0) {
            if (auto at = std::find(ids.begin(), ids.end(), elementId); at != ids.end()) ids.erase(at);
            e->m_instantiated = false;
            ErrorConsole_Output("Couldn't create new sequence instance for layer element\n");
            return;
        }
        e->m_instanceId = id;
        return;
    }
    default: break;
    }
    element->m_instantiated = true;
}

void Layer_ReleaseElementRuntime(CRoom* room, CLayerElementBase* element)
{
    if (element == nullptr || !element->m_instantiated) return;
    switch (element->m_type) {
    case eLayerElementType_Instance: {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        // The instance it holds (an instance leaving the room first clears this).
        if (CInstance* i = e->m_instance) {
            i->m_instanceFlags &= ~INSTANCE_ON_LAYER;
            i->m_layerId = -1;
        }
        e->m_instance = nullptr;
        break;
    }
    case eLayerElementType_OldTilemap: {
        auto* e = static_cast<CLayerOldTilemapElement*>(element);
        while (CLayerOldTileBlock* b = e->m_blocksHead) {
            e->m_blocksHead = b->next;
            Layer_FreeOldTileBlock(b);
        }
        e->m_blocksTail = nullptr;
        e->m_blockCount = 0;
        break;
    }
    case eLayerElementType_Sequence: {
        auto* e = static_cast<CLayerSequenceElement*>(element);
        if (room) {
            std::vector<int32_t>& ids = room->m_layers.sequenceElementIds;
            for (size_t k = 0; k < ids.size(); ++k) {
                if (ids[k] != e->m_id) continue;
                ids[k] = ids.back();
                ids.pop_back();
                break;
            }
        }
        // The clean-up event runs game code that may remove this element (or
        // its layer): the element counts as released before it runs, so that
        // a removal does not release it twice, and is not touched after.
        e->m_instantiated = false;
        if (g_LayerRuntimeHooks.destroySequenceInstance) g_LayerRuntimeHooks.destroySequenceInstance(e->m_instanceId);
        return;
    }
    default: break;
    }
    element->m_instantiated = false;
}

void Room_StartLayers(CRoom* room)
{
    if (!Layer_InUse() || room == nullptr) return;
    // The instance layer scripts run on went at the last room end; a copied
    // room's layers made it again, but a persistent room that comes back
    // still holds its scripts and must have it too (without it the draw
    // passes other than Draw skip the layer walk that runs them).
    for (const CLayer* l = room->m_layers.first; l; l = l->m_next)
        if (l->HasBeginScript() || l->HasEndScript()) {
            Layer_EnsureScriptInstance();
            break;
        }
    // Instantiation runs game code (a sequence's event_create).
    ForEachElementById(room, [room](CLayer* l, CLayerElementBase* e) { Layer_InstantiateElement(room, l, e); });
    for (RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext)
            if (!(i->m_instanceFlags & INSTANCE_ON_LAYER)) Room_AddInstanceToLayer(room, i);
    for (CLayer* l = room->m_layers.first; l; l = l->m_next) {
        for (CLayerElementBase* e = l->m_elementsTail; e;) {
            CLayerElementBase* prev = e->m_prev;
            if (e->m_type == eLayerElementType_Instance) {
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
                if (i && (i->m_instanceFlags & INSTANCE_DEACTIVATED) && e != l->m_elementsTail) MoveElement(l, e, true);
            }
            e = prev;
        }
        // The active instances' elements go to the head, in their order:
        // elements added while the room was not running stand before them
        // (an element of a room without its instances goes to the head), and
        // the walks of the draw events, which end at the first element that
        // is not an instance's, would never reach those instances.
        CLayerElementBase* placed = nullptr;  // the last of the head's run
        for (CLayerElementBase* e = l->m_elementsHead; e;) {
            CLayerElementBase* const next = e->m_next;
            const CInstance* i =
                e->m_type == eLayerElementType_Instance ? static_cast<CLayerInstanceElement*>(e)->m_instance : nullptr;
            if (i && !(i->m_instanceFlags & INSTANCE_DEACTIVATED)) {
                if (e->m_prev != placed) MoveElementAfter(l, placed, e);
                placed = e;
            }
            e = next;
        }
    }
}

void Room_ReleaseLayerElements(CRoom* room)
{
    if (room == nullptr) return;
    // A sequence's clean-up event runs game code.
    ForEachElementById(room, [room](CLayer* l, CLayerElementBase* e) {
        // An instance of a persistent room stays in the room on its layer:
        // released, it keeps the layer's id, so that it returns to that layer
        // also when a saved game (which holds no instance elements) brings
        // the room back.
        CInstance* kept = nullptr;
        if (room->m_persistent && e->m_type == eLayerElementType_Instance && e->m_instantiated)
            kept = static_cast<CLayerInstanceElement*>(e)->m_instance;
        Layer_ReleaseElementRuntime(room, e);
        if (kept) kept->m_layerId = l->m_id;
    });
    Layer_DropScriptInstance();
}

void Room_UpdateLayers(CRoom* room, double fps)
{
    if (!Layer_InUse() || room == nullptr) return;
    const auto r = static_cast<float>(fps);
    // A sprite's own sequence dispatches the moments it crosses, whose code
    // may move layers in the list or destroy layers and elements: the layers
    // are taken by id in their order at the start, and the element walk goes
    // on from what is still there.
    // Every step: the list of ids keeps its storage from one step to the next.
    static std::vector<int32_t> s_layerIds;
    s_layerIds.clear();
    for (const CLayer* l = room->m_layers.first; l; l = l->m_next) s_layerIds.push_back(l->m_id);
    for (const int32_t layerId : s_layerIds) {
        CLayer* const l = Room_FindLayer(room, layerId);
        if (l == nullptr) continue;
        l->m_x += l->m_hspeed;
        l->m_y += l->m_vspeed;
        for (CLayerElementBase *e = l->m_elementsHead, *next = nullptr; e; e = next) {
            next = e->m_next;
            if (e->m_type == eLayerElementType_Background) {
                CLayerBackgroundData* d = static_cast<CLayerBackgroundElement*>(e)->m_data;
                if (d == nullptr) continue;
                if (d->speedType == 1) d->imageIndex += d->imageSpeed;
                else if (r != 0) d->imageIndex += d->imageSpeed / r;
                d->imageIndex = WrapIndex(d->imageIndex, Layer_SpriteFrames(d->sprite));
            } else if (e->m_type == eLayerElementType_Sprite) {
                auto* s = static_cast<CLayerSpriteElement*>(e);
                if (g_LayerRuntimeHooks.advanceSpriteSequence) {
                    const int32_t id = e->m_id, nextId = next ? next->m_id : -1;
                    const bool sequenced = g_LayerRuntimeHooks.advanceSpriteSequence(s, r);
                    if (Room_FindLayer(room, layerId) != l) break;
                    if (!StillOnLayer(room, l, e, id)) {
                        if (next && !StillOnLayer(room, l, next, nextId)) break;
                        continue;
                    }
                    next = e->m_next;
                    if (sequenced) continue;
                }
                float speed = 0;
                bool perFrame = false;
                if (r == 0 || g_LayerRuntimeHooks.spriteSpeed == nullptr ||
                    !g_LayerRuntimeHooks.spriteSpeed(s->m_sprite, &speed, &perFrame))
                    continue;
                s->m_imageIndex += speed / (perFrame ? 1.0f : r) * s->m_imageSpeed;
                s->m_imageIndex = WrapIndex(s->m_imageIndex, Layer_SpriteFrames(s->m_sprite));
            } else if (e->m_type == eLayerElementType_Tilemap) {
                auto* t = static_cast<CLayerTilemapElement*>(e);
                const CBackground* set = Background_Get(t->m_tileset);
                if (set == nullptr || set->m_frameLength <= 0 || set->m_framesPerTile <= 0 || r == 0) continue;
                t->m_frame += 1000000.0f / static_cast<float>(set->m_frameLength) / r;
                t->m_frame = std::fmod(t->m_frame, static_cast<float>(set->m_framesPerTile));
            } else if (e->m_type == eLayerElementType_Instance) {
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
                if (i && (i->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
            }
        }
    }
}
