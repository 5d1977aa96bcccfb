#include "rooms/Room_Save.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/GC.h"
#include "core/SaveValues.h"
#include "core/VM_Trunc.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Data.h"
#include "rooms/Room_Backgrounds.h"

namespace {

constexpr int32_t kSavedBackgroundBytes = 13 * 4;
constexpr int32_t kSavedViewBytes = 17 * 4;
constexpr int32_t kSavedTileBytes = 14 * 4;
// A saved layer takes at least its 12 four-byte fields, its 4 element counts
// and a one-byte name.
constexpr int32_t kSavedLayerLeast = 16 * 4 + 1;
// A saved instance takes well over 64 bytes.
constexpr int32_t kSavedInstanceLeast = 64;

// The saved record, read and checked; applied only when whole.
struct SavedRoom {
    std::string caption;
    bool hasCaption = false;
    int32_t width = 0, height = 0, speed = 0, persistent = 0;
    uint32_t colour = 0;
    int32_t showColour = 0;
    RoomBackground backgrounds[ROOM_BACKGROUND_SLOTS];
    int32_t viewsEnabled = 0;
    RoomView views[8];
    std::vector<SavedLayer*> layers;
    std::vector<CInstance*> active, inactive;

    ~SavedRoom()
    {
        for (SavedLayer* l : layers) Room_FreeSavedLayer(l);
        for (CInstance* i : active) DeleteLoose(i);
        for (CInstance* i : inactive) DeleteLoose(i);
    }
    // Read instances never join their type's lists (they are read with
    // addToTypeLists false): they go without a search through those lists,
    // which hold every running instance of the type.
    static void DeleteLoose(CInstance* i)
    {
        i->m_pObject = nullptr;
        delete i;
    }
};

bool RoomSaveRefuse(const char* what, IBuffer* buffer)
{
    ErrorConsole_Output("Saved room record refused: %s (byte %d)\n", what, buffer->Position());
    return false;
}

bool ReadInstances(SaveReader& r, IBuffer* buffer, std::vector<CInstance*>& out)
{
    const int32_t n = r.Count(kSavedInstanceLeast);
    if (!r.ok) return RoomSaveRefuse("bad instance count", buffer);
    for (int32_t k = 0; k < n; ++k) {
        auto* i = new CInstance(0, 0, 0, -1, false);
        if (!i->Deserialise(buffer, false)) {
            SavedRoom::DeleteLoose(i);
            return RoomSaveRefuse("an instance record is damaged", buffer);
        }
        out.push_back(i);
    }
    return true;
}

// A room's layer ids are unique (the layer map finds each by its id): of two
// with one id the map holds one only, and the other, still drawn, is out of
// reach of every layer built-in. Only the room's data may give it such
// layers (a layer made while the game runs takes a new id), so a record
// with more layers of one id than the room's definition has is damaged.
bool LayerIdsAsTheGameGives(std::vector<int32_t> ids, const CRoom* definition, IBuffer* buffer)
{
    std::sort(ids.begin(), ids.end());
    for (size_t k = 1; k < ids.size(); ++k) {
        if (ids[k] != ids[k - 1]) continue;
        const int32_t id = ids[k];
        const auto saved = std::count(ids.begin(), ids.end(), id);
        int32_t given = 0;
        for (const CLayer* l = definition ? definition->m_layers.first : nullptr; l; l = l->m_next)
            if (l->m_id == id) ++given;
        if (saved > given) {
            ErrorConsole_Output("Saved room record refused: %d layers have the id %d (byte %d)\n",
                                static_cast<int32_t>(saved), id, buffer->Position());
            return false;
        }
    }
    return true;
}

bool ParseRoom(IBuffer* buffer, SavedRoom& s, const CRoom* definition)
{
    SaveReader r{buffer};
    s.caption = r.Text();
    s.hasCaption = s.caption != "\x04";
    s.width = r.S32();
    s.height = r.S32();
    s.speed = r.S32();
    s.persistent = r.S32();
    s.colour = r.U32();
    s.showColour = r.S32();
    r.Text();  // the creation code text: rooms keep their code from the definition
    if (!r.ok || r.Left() < ROOM_BACKGROUND_SLOTS * kSavedBackgroundBytes + 4 + 8 * kSavedViewBytes)
        return RoomSaveRefuse("the record ends early", buffer);
    for (RoomBackground& b : s.backgrounds) {
        b.visible = r.S32() != 0;
        b.foreground = r.S32() != 0;
        b.index = r.S32();
        b.x = r.F32();
        b.y = r.F32();
        b.htiled = r.S32() != 0;
        b.vtiled = r.S32() != 0;
        b.hspeed = r.F32();
        b.vspeed = r.F32();
        b.xscale = r.F32();
        b.yscale = r.F32();
        b.blend = r.S32();
        b.alpha = r.F32();
    }
    s.viewsEnabled = r.S32();
    for (RoomView& v : s.views) {
        v.visible = r.S32() != 0;
        v.x = static_cast<float>(r.S32());
        v.y = static_cast<float>(r.S32());
        v.width = static_cast<float>(r.S32());
        v.height = static_cast<float>(r.S32());
        v.portX = r.S32();
        v.portY = r.S32();
        v.portWidth = r.S32();
        v.portHeight = r.S32();
        v.angle = r.F32();
        v.hborder = r.S32();
        v.vborder = r.S32();
        v.hspeed = r.S32();
        v.vspeed = r.S32();
        v.followObject = r.S32();
        v.surfaceId = r.S32();
        v.cameraId = r.S32();
    }
    // Legacy tiles: this runner keeps none in its rooms; the records are read past.
    const int32_t tiles = r.Count(kSavedTileBytes);
    for (int32_t k = 0; k < tiles * 14 && r.ok; ++k) r.S32();
    const int32_t layers = r.Count(kSavedLayerLeast);
    if (!r.ok) return RoomSaveRefuse("bad tile or layer count", buffer);
    std::vector<int32_t> layerIds;
    for (int32_t k = 0; k < layers; ++k) {
        SavedLayer* l = Room_ReadSavedLayer(buffer);
        if (l == nullptr) return RoomSaveRefuse("a layer record is damaged", buffer);
        s.layers.push_back(l);
        layerIds.push_back(Room_SavedLayerId(l));
    }
    if (!LayerIdsAsTheGameGives(layerIds, definition, buffer)) return false;
    return ReadInstances(r, buffer, s.active) && ReadInstances(r, buffer, s.inactive);
}

// The record holds no instance elements: the active instances go back on
// their layers in the order the running game gives them. Each joins the
// head of its layer, so those the room's definition places on that layer go
// first, in the order the room's start copies them from the definition (each
// to the head as well), and then the others in list order (the one made last
// at the head, as made at run time). Added in list order alone, the placed
// ones came back reversed and drew the other way round.
// A restored tilemap's frame taken into its tile set's frames, as
// tilemap_tileset takes it, and up from below 0: the room update only ever
// adds to it and wraps it with fmod, so a NaN, an infinite or a negative
// frame from the record (and any frame past a still set's) kept the map
// from drawing for good.
void MendTilemapFrames(CLayer* layer)
{
    for (CLayerElementBase* e = layer ? layer->m_elementsHead : nullptr; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Tilemap) continue;
        auto* t = static_cast<CLayerTilemapElement*>(e);
        const CBackground* set = Background_Get(t->m_tileset);
        const float frames = set && set->m_framesPerTile > 0 ? static_cast<float>(set->m_framesPerTile) : 0.0f;
        if (!std::isfinite(t->m_frame)) t->m_frame = 0;
        if (frames > 0) t->m_frame = std::fmod(t->m_frame, frames);
        if (t->m_frame < 0) t->m_frame = frames > 0 ? std::fmod(t->m_frame + frames, frames) : 0.0f;
    }
}

void PlaceActiveInstances(CRoom* room, CRoom* definition, const std::vector<CInstance*>& active)
{
    if (!Layer_InUse()) return;
    std::unordered_map<int32_t, CInstance*> byId;
    for (CInstance* i : active) byId.emplace(i->m_id, i);
    std::unordered_set<const CInstance*> placed;
    for (CLayer* l = definition ? definition->m_layers.first : nullptr; l; l = l->m_next)
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_Instance) continue;
            const auto found = byId.find(static_cast<const CLayerInstanceElement*>(e)->m_instanceId);
            if (found == byId.end() || found->second->m_layerId != l->m_id || !placed.insert(found->second).second)
                continue;
            Room_AddInstanceToLayer(room, found->second);
        }
    for (CInstance* i : active)
        if (!placed.count(i)) Room_AddInstanceToLayer(room, i);
}

// A room loaded while another runs: its instances are put on the layers
// they name in the same order and let go again keeping their layer ids, as
// a persistent room left by the game holds them. The room's next start then
// finds each on its element, in that order; left off, they would join their
// layers one by one in list order and the placed ones draw reversed. One
// whose layer the room lacks is left to that start, which makes its layer.
void KeepActiveInstanceOrder(CRoom* room, CRoom* definition, const std::vector<CInstance*>& active)
{
    if (!Layer_InUse()) return;
    std::vector<CInstance*> onLayers;
    for (CInstance* i : active) {
        const CLayer* l = Room_FindLayer(room, i->m_layerId);
        if (l && !l->m_destroying) onLayers.push_back(i);
    }
    PlaceActiveInstances(room, definition, onLayers);
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_Instance || !e->m_instantiated) continue;
            CInstance* kept = static_cast<CLayerInstanceElement*>(e)->m_instance;
            Layer_ReleaseElementRuntime(room, e);
            if (kept) kept->m_layerId = l->m_id;
        }
}

// The record keeps a layer's effect as a number only: an effect (a struct)
// is saved as -1, as no effect is, and every effect the room's data gives
// its layers was gone after a load. A data layer saved so takes its
// definition's effect back as the room's start gives it (the same effect,
// its definition and enabled state), and the room lists it among its effect
// layers again. (One that game code cleared comes back too: the record
// cannot tell the two apart.)
void RestoreDataLayerEffects(CRoom* room, CRoom* definition)
{
    if (definition == nullptr) return;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next) {
        const bool savedNone = KindOf(&l->m_effect) == VALUE_INT32 && l->m_effect.v32 == -1;
        if (l->m_dynamic || l->m_id > g_LastDataLayerId || !savedNone) continue;
        const CLayer* from = Room_FindLayer(definition, l->m_id);
        if (from == nullptr || KindOf(&from->m_effect) != VALUE_STRUCT) continue;
        Layer_SetEffect(l, &from->m_effect);
        LayerEffectInfo_Free(l->m_effectInfo);
        l->m_effectInfo = LayerEffectInfo_Copy(from->m_effectInfo);
        l->m_effectActive = from->m_effectActive;
        l->m_effectEnabled = from->m_effectEnabled;
    }
    std::vector<int32_t>& ids = room->m_layers.effectLayerIds;
    for (int32_t id : definition->m_layers.effectLayerIds) {
        const CLayer* l = Room_FindLayer(room, id);
        if (l && KindOf(&l->m_effect) == VALUE_STRUCT && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
}

// The record holds no particle or sequence elements: every particle system
// and sequence the room's data places on its layers was gone after a load,
// in the loaded room and, for a persistent room, on every later visit. A
// data layer saved so gets its definition's elements of those kinds back as
// the room's start gives them, each making its system or sequence instance
// when the room runs. A particle element of the running room makes its
// system at once; its sequence elements are left uninstantiated (making
// their instances runs game code, which must not run in the middle of a
// load: the load makes them once it is whole). (An element whose system or
// sequence game code removed comes back too: the record cannot tell the two
// apart.)
CLayerElementBase* CopyDataElement(const CLayerElementBase* e)
{
    if (e->m_type == eLayerElementType_ParticleSystem) {
        const auto* placed = static_cast<const CLayerParticleElement*>(e);
        if (placed->m_particleAsset == -1) return nullptr;
        CLayerParticleElement* c = Layer_AllocParticleElement();
        *c = *placed;
        c->m_systemId = -1;
        return c;
    }
    if (e->m_type == eLayerElementType_Sequence) {
        CLayerSequenceElement* c = Layer_AllocSequenceElement();
        *c = *static_cast<const CLayerSequenceElement*>(e);
        c->m_instanceId = -1;
        c->m_dirty = 0;
        return c;
    }
    return nullptr;
}

void RestoreDataRoomElements(CRoom* room, CRoom* definition, bool running)
{
    if (definition == nullptr) return;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next) {
        if (l->m_dynamic || l->m_id > g_LastDataLayerId) continue;
        const CLayer* from = Room_FindLayer(definition, l->m_id);
        for (const CLayerElementBase* e = from ? from->m_elementsTail : nullptr; e; e = e->m_prev) {
            CLayerElementBase* c = CopyDataElement(e);
            if (c == nullptr) continue;
            c->m_instantiated = false;
            c->m_layer = nullptr;
            c->m_next = c->m_prev = nullptr;
            c->m_id = Layer_NextElementId(room);
            Room_LinkLayerElement(room, l, c, true);
            if (running && c->m_type != eLayerElementType_Sequence) Layer_InstantiateElement(room, l, c);
        }
    }
}

// Putting an instance on its layer gives it the layer's depth; the saved
// depth is what the instance had. One set by game code in the saving step
// (its move to that depth still queued) takes the move at the next list
// update in the running room, as it would have in the saving game; one
// alone on the layer made for it keeps its fraction (the move is none).
void RestoreSavedDepths(const std::vector<CInstance*>& list, const std::vector<float>& depths, bool running)
{
    for (size_t k = 0; k < list.size(); ++k) {
        CInstance* i = list[k];
        if (i->m_depth == depths[k]) continue;
        i->m_depth = depths[k];
        if (running) g_DepthChangeList.AddUnique(i);
    }
}

void WriteInstances(IBuffer* b, const RoomInstanceList& list, const std::vector<CInstance*>& also = {})
{
    SaveI32(b, list.count + static_cast<int32_t>(also.size()));
    for (CInstance* i = list.first; i; i = i->m_roomNext) i->Serialise(b);
    for (CInstance* i : also) i->Serialise(b);
}

}  // namespace

void Room_Serialise(CRoom* room, IBuffer* b, const std::vector<CInstance*>& alsoActive)
{
    SaveText(b, room->m_caption);
    SaveI32(b, room->m_width);
    SaveI32(b, room->m_height);
    SaveI32(b, room->m_speed);
    SaveI32(b, room->m_persistent ? 1 : 0);
    SaveU32(b, room->m_backgroundColour);
    SaveI32(b, room->m_showBackgroundColour ? 1 : 0);
    SaveText(b, nullptr);  // no creation code text
    const RoomBackground* backgrounds = Room_GetBackgrounds(room);
    for (int32_t k = 0; k < ROOM_BACKGROUND_SLOTS; ++k) {
        const RoomBackground& bg = backgrounds[k];
        SaveI32(b, bg.visible);
        SaveI32(b, bg.foreground);
        SaveI32(b, bg.index);
        SaveF32(b, bg.x);
        SaveF32(b, bg.y);
        SaveI32(b, bg.htiled);
        SaveI32(b, bg.vtiled);
        SaveF32(b, bg.hspeed);
        SaveF32(b, bg.vspeed);
        SaveF32(b, bg.xscale);
        SaveF32(b, bg.yscale);
        SaveI32(b, bg.blend);
        SaveF32(b, bg.alpha);
    }
    SaveI32(b, room->m_viewsEnabled ? 1 : 0);
    for (const RoomView& v : room->m_views) {
        SaveI32(b, v.visible);
        // Game code may put a view anywhere (NaN too): truncated the engine's way.
        SaveI32(b, VM_Trunc32(v.x));
        SaveI32(b, VM_Trunc32(v.y));
        SaveI32(b, VM_Trunc32(v.width));
        SaveI32(b, VM_Trunc32(v.height));
        SaveI32(b, v.portX);
        SaveI32(b, v.portY);
        SaveI32(b, v.portWidth);
        SaveI32(b, v.portHeight);
        SaveF32(b, v.angle);
        SaveI32(b, v.hborder);
        SaveI32(b, v.vborder);
        SaveI32(b, v.hspeed);
        SaveI32(b, v.vspeed);
        SaveI32(b, v.followObject);
        SaveI32(b, v.surfaceId);
        SaveI32(b, v.cameraId);
    }
    SaveI32(b, 0);  // legacy tiles
    SaveI32(b, room->m_layers.count);
    for (CLayer* l = room->m_layers.first; l; l = l->m_next) Room_SerialiseLayer(l, b);
    WriteInstances(b, room->m_active, alsoActive);
    WriteInstances(b, room->m_inactive);
}

bool Room_CheckSaved(IBuffer* buffer, bool (*shaderExists)(int32_t index), const CRoom* definition)
{
    if (buffer == nullptr) return false;
    SavedRoom s;
    if (!ParseRoom(buffer, s, definition)) return false;
    for (const SavedLayer* l : s.layers) {
        const int32_t shader = Room_SavedLayerShader(l);
        if (shader != -1 && shaderExists && !shaderExists(shader))
            return RoomSaveRefuse("a layer names a shader the game does not have", buffer);
    }
    return true;
}

bool Room_Deserialise(CRoom* room, IBuffer* buffer, bool running, CRoom* definition)
{
    if (room == nullptr || buffer == nullptr) return false;
    SavedRoom s;
    if (!ParseRoom(buffer, s, definition)) return false;

    room->ClearActiveInstances();
    room->ClearInactiveInstances();
    Room_DestroyAllLayers(room);
    MEM_FREE(room->m_caption);
    room->m_caption = nullptr;
    if (s.hasCaption) {
        room->m_caption = static_cast<char*>(MEM_ALLOC(s.caption.size() + 1));
        memcpy(room->m_caption, s.caption.c_str(), s.caption.size() + 1);
    }
    room->m_width = s.width;
    room->m_height = s.height;
    room->m_speed = s.speed;
    room->m_persistent = s.persistent != 0;
    room->m_backgroundColour = s.colour;
    room->m_showBackgroundColour = s.showColour != 0;
    RoomBackground* backgrounds = Room_GetBackgrounds(room);
    for (int32_t k = 0; k < ROOM_BACKGROUND_SLOTS; ++k) backgrounds[k] = s.backgrounds[k];
    room->m_viewsEnabled = s.viewsEnabled != 0;
    for (int32_t v = 0; v < 8; ++v) room->m_views[v] = s.views[v];
    for (SavedLayer*& l : s.layers) {
        MendTilemapFrames(Room_ApplySavedLayer(room, l, running));
        l = nullptr;
    }
    s.layers.clear();
    RestoreDataRoomElements(room, definition, running);
    RestoreDataLayerEffects(room, definition);
    for (std::vector<CInstance*>* list : {&s.active, &s.inactive}) {
        const bool inactive = list == &s.inactive;
        std::vector<float> depths;
        for (const CInstance* i : *list) depths.push_back(i->m_depth);
        for (CInstance* i : *list) {
            if (g_GCEnabled) GC_AddRoot(i);
            if (inactive) {
                i->m_instanceFlags |= INSTANCE_ON_INACTIVE_LIST;
                room->m_inactive.Append(i);
            } else {
                room->m_active.Append(i);
            }
            // Setting its object queued a solid or colliding instance for
            // the collision tree: one of a room that is not running takes no
            // entry in the running room's tree (where every search would
            // pass it over). Its room's start enters it.
            if (!running) {
                i->RemoveFromCollisionTree();
                continue;
            }
            // Saved in the step that changed its activation: the list it was
            // on says the old state, its flag the new one; the next list
            // update moves it, as it would have.
            if (inactive != ((i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)) g_ActivationChangeList.AddUnique(i);
            if (!inactive && i->m_pObject) i->m_pObject->AddInstance(i);
            Instance_AddToIdMap(i);
            i->m_instanceFlags &= ~INSTANCE_ON_LAYER;
            if (inactive) Room_AddInstanceToLayer(room, i);
        }
        if (!inactive && running) PlaceActiveInstances(room, definition, *list);
        else if (!inactive && room->m_persistent) KeepActiveInstanceOrder(room, definition, *list);
        RestoreSavedDepths(*list, depths, running);
        list->clear();
    }
    return true;
}
