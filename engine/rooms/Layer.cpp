#include "rooms/Layer.h"

#include <strings.h>

#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Error.h"
#include "core/GC.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

int32_t g_LayerIdCounter = 0;
int32_t g_LastDataLayerId = 0;
int32_t g_ElementIdCounter = 0;
int32_t g_LayerTargetRoomIndex = -1;
CInstance* g_LayerScriptInstance = nullptr;
bool g_LayerForceDepth = false;
uint32_t g_LayerDepthMoves = 0;
float g_LayerForcedDepth = 0;
uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;
CRoom* (*g_pLayerRoomByIndex)(int32_t index) = nullptr;

namespace {

// The instance id of an element whose instance outlives the element's removal.
constexpr int32_t INSTANCE_ID_NOT_DESTROYED = -14;

// A free list of records of one kind: taking from an empty pool makes
// `refill` fresh records and doubles the refill size; last in, first out.
template <typename T>
class LayerRecordPool {
public:
    explicit LayerRecordPool(int32_t refill) : m_refill(refill) {}
    T* Take()
    {
        if (m_free.empty()) {
            T* block = new T[static_cast<size_t>(m_refill)];
            m_blocks.push_back(block);
            for (int32_t i = m_refill - 1; i >= 0; --i) m_free.push_back(&block[i]);
            m_made += m_refill;
            m_refill *= 2;
        }
        T* t = m_free.back();
        m_free.pop_back();
        return t;
    }
    void Give(T* t)
    {
        t->~T();
        new (t) T();
        m_free.push_back(t);
    }
    int32_t FreeCount() const { return static_cast<int32_t>(m_free.size()); }

private:
    std::vector<T*> m_free;
    std::vector<T*> m_blocks;  // kept for the whole run
    int32_t m_refill;
    int32_t m_made = 0;
};

struct LayerPools {
    LayerRecordPool<CLayer> layers{32};
    LayerRecordPool<CLayerBackgroundElement> backgrounds{32};
    LayerRecordPool<CLayerInstanceElement> instances{256};
    LayerRecordPool<CLayerOldTilemapElement> oldTilemaps{32};
    LayerRecordPool<CLayerSpriteElement> sprites{64};
    LayerRecordPool<CLayerTilemapElement> tilemaps{32};
    LayerRecordPool<CLayerParticleElement> particles{32};
    LayerRecordPool<CLayerTileElement> tiles{1024};
    LayerRecordPool<CLayerSequenceElement> sequences{32};
    LayerRecordPool<CLayerOldTileBlock> blocks{32};
};

// The module's state: the record pools.
struct LayerModuleState {
    // Made once and kept to the process's end (rooms may outlive static storage).
    LayerPools* pools = nullptr;
};
LayerModuleState s_layerState;

LayerPools& Pools()
{
    if (s_layerState.pools == nullptr) s_layerState.pools = new LayerPools();
    return *s_layerState.pools;
}

void LayerFreeName(CLayer* layer)
{
    if (layer->m_ownsName) MEM_FREE(const_cast<char*>(layer->m_name));
    layer->m_name = nullptr;
    layer->m_ownsName = false;
}

// Stores a script or effect value into a layer slot under the layer's proxy.
void LayerStoreValue(CLayer* layer, RValue* slot, const RValue* value)
{
    const uint32_t kind = KindOf(value);
    if (layer->m_proxy == nullptr && (kind == VALUE_STRUCT || kind == VALUE_ARRAY || kind == VALUE_ACCESSOR))
        layer->m_proxy = new Layer_GCProxy(layer);
    if (layer->m_proxy) GC_PushContainer(layer->m_proxy);
    RValue_Assign(slot, value);
    if (layer->m_proxy) GC_PopContainers(1);
}

// A number (real, int32, int64, bool), a script reference or a method;
// anything else is reported.
void LayerCheckScriptRef(const RValue* value, const char* name)
{
    const uint32_t kind = KindOf(value);
    if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) return;
    int32_t id;
    if (Callable_IdOfScriptRef(value, &id)) return;
    if (kind == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_METHOD) return;
    Error_Report("%s :: invalid script reference", name);
}

bool LayerHasScript(const RValue& v)
{
    const uint32_t kind = KindOf(&v);
    if (kind == VALUE_STRUCT) return v.pObj && v.pObj->m_kind == OBJECT_KIND_METHOD;
    if (kind == VALUE_NUMBER) return v.val >= 0;
    if (kind == VALUE_INT32) return v.v32 >= 0;
    if (kind == VALUE_INT64) return v.v64 >= 0;
    if (kind == VALUE_BOOL) return v.val != 0;
    return false;
}

// Stores a begin or end script. The layer draw, the save and the room copy
// read a script as a number: a script reference (holding the script's id or
// its bare index) is kept as the id of the script it names, as a save gives
// it back.
void LayerStoreScript(CLayer* layer, RValue* slot, const RValue* value, const char* name)
{
    LayerCheckScriptRef(value, name);
    RValue number;
    int32_t id;
    if (Callable_IdOfScriptRef(value, &id)) {
        RValue_InitReal(&number, id);
        value = &number;
    }
    LayerStoreValue(layer, slot, value);
}

void LayerMarkValue(const RValue& v, uint32_t* bitmap, int32_t bitmapBits)
{
    const uint32_t k = KindOf(&v);
    if (k == VALUE_ARRAY && v.pRefArray && v.pRefArray->thing) v.pRefArray->thing->Mark(bitmap, bitmapBits);
    else if ((k == VALUE_STRUCT || k == VALUE_ACCESSOR) && v.pObj) v.pObj->Mark(bitmap, bitmapBits);
}

// Insert element after `after` (null: at the head).
void LayerInsertAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* e)
{
    e->m_prev = after;
    e->m_next = after ? after->m_next : layer->m_elementsHead;
    if (e->m_next) e->m_next->m_prev = e;
    else layer->m_elementsTail = e;
    if (after) after->m_next = e;
    else layer->m_elementsHead = e;
    ++layer->m_elementCount;
}

// The counter's id, counting on. Ids run from 0 to the largest int32 and
// then from 0 again: only a damaged saved game puts the counter near the top
// or below 0, and -1 is no element's id (the built-ins' "none").
int32_t LayerTakeElementId()
{
    if (g_ElementIdCounter < 0) g_ElementIdCounter = 0;
    const int32_t id = g_ElementIdCounter;
    g_ElementIdCounter = id == INT32_MAX ? 0 : id + 1;
    return id;
}

bool LayerIsInstanceWith(const CLayerElementBase* e, bool inactiveListed)
{
    if (e->m_type != eLayerElementType_Instance) return false;
    const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
    if (i == nullptr) return false;
    return ((i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) != 0) == inactiveListed;
}

// Merges `from` into `target` (both dynamic, equal depth), then frees `from`.
void LayerMerge(CRoom* room, CLayer* from, CLayer* target)
{
    // Runs of the moved list: A to its last active-instance element, C from
    // its first inactive-listed instance element, B between.
    CLayerElementBase* lastActive = nullptr;
    CLayerElementBase* firstInactive = nullptr;
    for (CLayerElementBase* e = from->m_elementsHead; e; e = e->m_next) {
        e->m_layer = target;
        if (e->m_type == eLayerElementType_Instance) {
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
            if (i) i->m_layerId = target->m_id;
        }
        if (firstInactive == nullptr && LayerIsInstanceWith(e, true)) firstInactive = e;
    }
    for (CLayerElementBase* e = from->m_elementsHead; e && e != firstInactive; e = e->m_next)
        if (LayerIsInstanceWith(e, false)) lastActive = e;
    std::vector<CLayerElementBase*> runA, runB, runC;
    {
        bool inA = lastActive != nullptr;
        bool inC = false;
        for (CLayerElementBase* e = from->m_elementsHead; e; e = e->m_next) {
            if (e == firstInactive) inC = true;
            if (inC) runC.push_back(e);
            else if (inA) runA.push_back(e);
            else runB.push_back(e);
            if (e == lastActive) inA = false;
        }
    }
    // Places in the target's former list.
    CLayerElementBase* h = nullptr;
    for (CLayerElementBase* e = target->m_elementsHead; e; e = e->m_next)
        if (LayerIsInstanceWith(e, true)) {
            h = e;
            break;
        }
    CLayerElementBase* g = nullptr;
    for (CLayerElementBase* e = target->m_elementsHead; e && e != h; e = e->m_next)
        if (LayerIsInstanceWith(e, false)) g = e;
    CLayerElementBase* formerFirst = target->m_elementsHead;
    from->m_elementsHead = from->m_elementsTail = nullptr;
    from->m_elementCount = 0;

    CLayerElementBase* at = nullptr;  // A goes to the front
    for (CLayerElementBase* e : runA) {
        LayerInsertAfter(target, at, e);
        at = e;
    }
    if (g) at = g;
    else at = formerFirst ? formerFirst->m_prev : at;
    for (CLayerElementBase* e : runB) {
        LayerInsertAfter(target, at, e);
        at = e;
    }
    at = h ? h->m_prev : target->m_elementsTail;
    for (CLayerElementBase* e : runC) {
        LayerInsertAfter(target, at, e);
        at = e;
    }
    Room_UnlinkLayer(room, from);
    room->m_layers.layerMap.Delete(from->m_id);
    Layer_Free(from);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

CLayer::CLayer()
{
    RValue_InitReal(&m_beginScript, -1);
    RValue_InitReal(&m_endScript, -1);
    RValue_InitUndefined(&m_effect);
}

void CLayer::SetBeginScript(const RValue* value) { LayerStoreScript(this, &m_beginScript, value, "layer_script_begin"); }
void CLayer::SetEndScript(const RValue* value) { LayerStoreScript(this, &m_endScript, value, "layer_script_end"); }

bool CLayer::HasBeginScript() const { return LayerHasScript(m_beginScript); }
bool CLayer::HasEndScript() const { return LayerHasScript(m_endScript); }

void Layer_SetEffect(CLayer* layer, const RValue* value)
{
    if (layer) LayerStoreValue(layer, &layer->m_effect, value);
}

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZBObjectBase(0, VALUE_UNSET), m_layer(layer)
{
    Register(OBJECT_KIND_CONTAINER);
    GC_AddRoot(this);
}

void Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    if (m_layer == nullptr) return;
    LayerMarkValue(m_layer->m_beginScript, bitmap, bitmapBits);
    LayerMarkValue(m_layer->m_endScript, bitmap, bitmapBits);
    LayerMarkValue(m_layer->m_effect, bitmap, bitmapBits);
}

// Freed while still attached only by the game's last collection, which
// clears every root: the layer (a room definition's, freed after it) must not
// reach it again.
Layer_GCProxy::~Layer_GCProxy()
{
    if (m_layer) m_layer->m_proxy = nullptr;
}

void Layer_GCProxy::Free(bool keepSmallMap)
{
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

void Layer_GCProxy::Detach()
{
    m_layer = nullptr;
    GC_RemoveRoot(this);
}

void Layer_EnsureScriptInstance()
{
    if (g_LayerScriptInstance) return;
    g_LayerScriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    // Only this pointer refers to it: unrooted, the collector would take it
    // between two layer scripts.
    GC_AddRoot(g_LayerScriptInstance);
}

void Layer_DropScriptInstance()
{
    CInstance* i = g_LayerScriptInstance;
    if (i == nullptr) return;
    g_LayerScriptInstance = nullptr;
    GC_RemoveRoot(i);
    if (!g_GCEnabled) delete i;
}

CLayerEffectInfo* LayerEffectInfo_Copy(const CLayerEffectInfo* source)
{
    if (source == nullptr) return nullptr;
    auto* info = new CLayerEffectInfo();
    info->type = String_Duplicate(source->type);
    info->affectsSingleLayer = source->affectsSingleLayer;
    info->paramCount = source->paramCount;
    info->params = source->paramCount > 0 ? new CLayerEffectParam[static_cast<size_t>(source->paramCount)] : nullptr;
    for (int32_t p = 0; p < source->paramCount; ++p) {
        const CLayerEffectParam& from = source->params[p];
        CLayerEffectParam& to = info->params[p];
        to.name = String_Duplicate(from.name);
        to.kind = from.kind;
        to.count = from.count;
        if (from.count <= 0 || from.values == nullptr) continue;
        if (from.kind == 4) {
            auto** texts = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * static_cast<size_t>(from.count)));
            for (int32_t v = 0; v < from.count; ++v) texts[v] = String_Duplicate(static_cast<char**>(from.values)[v]);
            to.values = texts;
        } else {
            const size_t width = from.kind == 3 ? 1 : 4;
            to.values = MEM_ALLOC(width * static_cast<size_t>(from.count));
            memcpy(to.values, from.values, width * static_cast<size_t>(from.count));
        }
    }
    return info;
}

void LayerEffectInfo_Free(CLayerEffectInfo* info)
{
    if (info == nullptr) return;
    for (int32_t p = 0; p < info->paramCount; ++p) {
        CLayerEffectParam& param = info->params[p];
        if (param.kind == 4 && param.values)
            for (int32_t v = 0; v < param.count; ++v) MEM_FREE(static_cast<char**>(param.values)[v]);
        MEM_FREE(param.values);
        MEM_FREE(param.name);
    }
    delete[] info->params;
    MEM_FREE(info->type);
    delete info;
}

// ---------------------------------------------------------------------------
// Pools

bool Layer_InUse() { return g_GameHeader.version2; }

void Layer_InitPools()
{
    if (s_layerState.pools) return;
    Pools();
    Layer_DropScriptInstance();
    g_TilemapGlobalMask = 0x7FFFFFFF;
}

bool Layer_PoolsExist() { return s_layerState.pools != nullptr; }
CLayer* Layer_AllocLayer() { return Pools().layers.Take(); }
CLayerBackgroundElement* Layer_AllocBackgroundElement() { return Pools().backgrounds.Take(); }
CLayerInstanceElement* Layer_AllocInstanceElement() { return Pools().instances.Take(); }
CLayerOldTilemapElement* Layer_AllocOldTilemapElement() { return Pools().oldTilemaps.Take(); }
CLayerSpriteElement* Layer_AllocSpriteElement() { return Pools().sprites.Take(); }
CLayerTilemapElement* Layer_AllocTilemapElement() { return Pools().tilemaps.Take(); }
CLayerParticleElement* Layer_AllocParticleElement() { return Pools().particles.Take(); }
CLayerTileElement* Layer_AllocTileElement() { return Pools().tiles.Take(); }
CLayerSequenceElement* Layer_AllocSequenceElement() { return Pools().sequences.Take(); }
CLayerOldTileBlock* Layer_AllocOldTileBlock() { return Pools().blocks.Take(); }
void Layer_FreeOldTileBlock(CLayerOldTileBlock* block) { Pools().blocks.Give(block); }

void Layer_FreeElement(CLayerElementBase* e)
{
    LayerPools& p = Pools();
    switch (e->m_type) {
    case eLayerElementType_Background: p.backgrounds.Give(static_cast<CLayerBackgroundElement*>(e)); break;
    case eLayerElementType_Instance: p.instances.Give(static_cast<CLayerInstanceElement*>(e)); break;
    case eLayerElementType_OldTilemap: p.oldTilemaps.Give(static_cast<CLayerOldTilemapElement*>(e)); break;
    case eLayerElementType_Sprite: p.sprites.Give(static_cast<CLayerSpriteElement*>(e)); break;
    case eLayerElementType_Tilemap: p.tilemaps.Give(static_cast<CLayerTilemapElement*>(e)); break;
    case eLayerElementType_ParticleSystem: p.particles.Give(static_cast<CLayerParticleElement*>(e)); break;
    case eLayerElementType_Tile: p.tiles.Give(static_cast<CLayerTileElement*>(e)); break;
    case eLayerElementType_Sequence: p.sequences.Give(static_cast<CLayerSequenceElement*>(e)); break;
    default: break;
    }
}

int32_t Layer_PoolFreeCount(uint32_t type)
{
    LayerPools& p = Pools();
    switch (type) {
    case eLayerElementType_Background: return p.backgrounds.FreeCount();
    case eLayerElementType_Instance: return p.instances.FreeCount();
    case eLayerElementType_OldTilemap: return p.oldTilemaps.FreeCount();
    case eLayerElementType_Sprite: return p.sprites.FreeCount();
    case eLayerElementType_Tilemap: return p.tilemaps.FreeCount();
    case eLayerElementType_ParticleSystem: return p.particles.FreeCount();
    case eLayerElementType_Tile: return p.tiles.FreeCount();
    case eLayerElementType_Sequence: return p.sequences.FreeCount();
    default: return p.layers.FreeCount();
    }
}

bool Layer_InGameData(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b && g_WadFile.data && b >= g_WadFile.data && b < g_WadFile.data + g_WadFile.size;
}

// ---------------------------------------------------------------------------
// Lookups

CRoom* Room_GetTargetRoom()
{
    if (g_LayerTargetRoomIndex == -1) return g_RunRoom;
    CRoom* room = g_pLayerRoomByIndex ? g_pLayerRoomByIndex(g_LayerTargetRoomIndex) : nullptr;
    return room ? room : g_RunRoom;
}

CLayer* Room_FindLayer(CRoom* room, int32_t layerId)
{
    if (room == nullptr) return nullptr;
    CLayer* const* l = room->m_layers.layerMap.FindValue(layerId);
    return l ? *l : nullptr;
}

CLayer* Room_FindLayerByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        if (l->m_name && strcasecmp(l->m_name, name) == 0) return l;
    return nullptr;
}

CLayer* Room_FindLayerAtDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (room == nullptr) return nullptr;
    // A layer being destroyed takes nothing new: what joined it would go with it.
    for (CLayer* l = room->m_layers.first; l && l->m_depth <= depth; l = l->m_next)
        if (l->m_depth == depth && (!dynamicOnly || l->m_dynamic) && !l->m_destroying) return l;
    return nullptr;
}

CLayerElementBase* Room_FindElement(CRoom* room, int32_t elementId, CLayer** layer)
{
    if (layer) *layer = nullptr;
    if (room == nullptr) return nullptr;
    RoomLayers& rl = room->m_layers;
    CLayerElementBase* e = rl.elementCache;
    if (e == nullptr || e->m_id != elementId) {
        CLayerElementBase* const* found = rl.elementMap.FindValue(elementId);
        if (found == nullptr) return nullptr;
        e = *found;
        rl.elementCache = e;
    }
    if (layer) *layer = e->m_layer;
    return e;
}

int32_t Room_GetInstanceLayerId(CRoom* room, int32_t instanceId)
{
    if (room == nullptr) return -1;
    CLayerElementBase* const* e = room->m_layers.instanceMap.FindValue(instanceId);
    return (e && (*e)->m_layer) ? (*e)->m_layer->m_id : -1;
}

// ---------------------------------------------------------------------------
// Layers

int32_t Layer_NextId(const CRoom* room)
{
    // Past the largest id the count goes round to the first id after the
    // data's (a game that made layers for long enough, or loaded a save of
    // layers near the top, gets there), passing over the ids the room's
    // layers still hold: id + 1 would overflow.
    int32_t id = g_LayerIdCounter > g_LastDataLayerId ? g_LayerIdCounter : g_LastDataLayerId;
    do {
        // (A data file whose own ids reach the top starts again at 1.)
        const int32_t first = g_LastDataLayerId > 0 && g_LastDataLayerId < INT32_MAX ? g_LastDataLayerId + 1 : 1;
        id = id == INT32_MAX ? first : id + 1;
    } while (room && room->m_layers.layerMap.FindValue(id));
    g_LayerIdCounter = id;
    return id;
}

void Room_InsertLayer(CRoom* room, CLayer* layer)
{
    RoomLayers& rl = room->m_layers;
    CLayer* before = rl.first;
    while (before && before->m_depth <= layer->m_depth) before = before->m_next;
    layer->m_next = before;
    layer->m_prev = before ? before->m_prev : rl.last;
    if (layer->m_prev) layer->m_prev->m_next = layer;
    else rl.first = layer;
    if (before) before->m_prev = layer;
    else rl.last = layer;
    ++rl.count;
    rl.layerMap.Insert(layer->m_id, layer);
}

void Room_UnlinkLayer(CRoom* room, CLayer* layer)
{
    RoomLayers& rl = room->m_layers;
    if (layer->m_prev) layer->m_prev->m_next = layer->m_next;
    else if (rl.first == layer) rl.first = layer->m_next;
    if (layer->m_next) layer->m_next->m_prev = layer->m_prev;
    else if (rl.last == layer) rl.last = layer->m_prev;
    layer->m_next = layer->m_prev = nullptr;
    --rl.count;
}

CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth)
{
    CLayer* layer = Layer_AllocLayer();
    layer->m_id = Layer_NextId(room);
    layer->m_depth = depth;
    layer->m_dynamic = true;
    if (room) Room_InsertLayer(room, layer);
    return layer;
}

CLayer* Layer_CreateInRoom(CRoom* room, int32_t depth, const char* name)
{
    CLayer* layer = Layer_AllocLayer();
    layer->m_id = Layer_NextId(room);
    layer->m_depth = depth;
    layer->m_name = String_Duplicate(name);
    layer->m_ownsName = name != nullptr;
    if (room) Room_InsertLayer(room, layer);
    return layer;
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (room == nullptr || layer == nullptr || layer->m_depth == depth) return;
    ++g_LayerDepthMoves;
    const bool smaller = depth < layer->m_depth;
    layer->m_depth = depth;
    const bool merging = merge && layer->m_dynamic;
    RoomLayers& rl = room->m_layers;
    if (smaller) {
        for (CLayer* l = layer->m_prev;; l = l->m_prev) {
            if (l == nullptr) {
                Room_UnlinkLayer(room, layer);
                layer->m_next = rl.first;
                if (rl.first) rl.first->m_prev = layer;
                else rl.last = layer;
                rl.first = layer;
                ++rl.count;
                return;
            }
            if (merging && l->m_dynamic && l->m_depth == depth) {
                LayerMerge(room, layer, l);
                return;
            }
            if (l->m_depth < depth) {
                if (layer->m_prev == l) return;
                Room_UnlinkLayer(room, layer);
                layer->m_prev = l;
                layer->m_next = l->m_next;
                if (l->m_next) l->m_next->m_prev = layer;
                else rl.last = layer;
                l->m_next = layer;
                ++rl.count;
                return;
            }
        }
    }
    for (CLayer* l = layer->m_next;; l = l->m_next) {
        if (l == nullptr) {
            Room_UnlinkLayer(room, layer);
            layer->m_prev = rl.last;
            if (rl.last) rl.last->m_next = layer;
            else rl.first = layer;
            rl.last = layer;
            ++rl.count;
            return;
        }
        if (merging && l->m_dynamic && l->m_depth == depth) {
            LayerMerge(room, layer, l);
            return;
        }
        if (l->m_depth > depth) {
            if (layer->m_next == l) return;
            Room_UnlinkLayer(room, layer);
            layer->m_next = l;
            layer->m_prev = l->m_prev;
            if (l->m_prev) l->m_prev->m_next = layer;
            else rl.first = layer;
            l->m_prev = layer;
            ++rl.count;
            return;
        }
    }
}

void Layer_Free(CLayer* layer)
{
    if (layer == nullptr) return;
    LayerFreeName(layer);
    LayerEffectInfo_Free(layer->m_effectInfo);
    layer->m_effectInfo = nullptr;
    if (layer->m_proxy) layer->m_proxy->Detach();
    RValue_Release(&layer->m_beginScript);
    RValue_Release(&layer->m_endScript);
    RValue_Release(&layer->m_effect);
    Pools().layers.Give(layer);
}

void Layer_SetName(CLayer* layer, const char* name)
{
    LayerFreeName(layer);
    layer->m_name = String_Duplicate(name);
    layer->m_ownsName = name != nullptr;
}

void Room_DestroyLayer(CRoom* room, int32_t layerId)
{
    CLayer* layer = Room_FindLayer(room, layerId);
    if (layer == nullptr || layer->m_destroying) return;
    layer->m_destroying = true;
    // The instances the layer holds go with it; those a destroy does not
    // reach (deactivated ones) stay, and must not stay on no layer: else,
    // activated again, they would run and collide but never be drawn.
    std::vector<int32_t> held;
    // A Destroy event's script error that the calling code catches must not
    // leave the layer half gone and marked as going: never drawn nor
    // destroyed again. The layer goes whole, then the first error goes on.
    std::exception_ptr failed;
    while (CLayerElementBase* e = layer->m_elementsHead) {
        if (e->m_type == eLayerElementType_Instance)
            if (const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance) held.push_back(i->m_id);
        try {
            Room_RemoveLayerElement(room, layer, e, true);
        } catch (const ZBTXSException&) {
            if (!failed) failed = std::current_exception();
        }
    }
    Room_UnlinkLayer(room, layer);
    room->m_layers.layerMap.Delete(layer->m_id);
    // Off the list of effect layers too: a game that makes and destroys
    // them would grow it for good (each step and draw looks every id up).
    std::erase(room->m_layers.effectLayerIds, layerId);
    Layer_Free(layer);
    if (room == g_RunRoom) {
        for (const int32_t id : held) {
            CInstance* i = Instance_FindById(id);
            if (i == nullptr || (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_ON_LAYER))) continue;
            i->m_layerId = -1;
            Room_AddInstanceToLayer(room, i);
        }
    }
    if (failed) std::rethrow_exception(failed);
}

void Room_DestroyAllLayers(CRoom* room)
{
    if (room == nullptr) return;
    RoomLayers& rl = room->m_layers;
    while (CLayer* layer = rl.first) {
        // A sequence's clean-up event runs game code: a request there to
        // destroy this layer is ignored, as it is going already (destroyed
        // there, it would be unlinked and pooled a second time here).
        layer->m_destroying = true;
        while (CLayerElementBase* e = layer->m_elementsHead) Room_RemoveLayerElement(room, layer, e, false);
        Room_UnlinkLayer(room, layer);
        // Out of the map as it goes: game code run while the later layers are
        // cleared would find the pooled record by the id, and what it set
        // there would come with the next layer taken.
        rl.layerMap.Delete(layer->m_id);
        Layer_Free(layer);
    }
    rl.first = rl.last = nullptr;
    rl.count = 0;
    rl.layerMap.ClearWithCallback();
    rl.elementMap.ClearWithCallback();
    rl.instanceMap.ClearWithCallback();
    rl.elementCache = nullptr;
    rl.effectLayerIds.clear();
    rl.sequenceElementIds.clear();
}

// ---------------------------------------------------------------------------
// Elements

void Room_LinkLayerElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd)
{
    if (atEnd) {
        LayerInsertAfter(layer, layer->m_elementsTail, element);
    } else if (element->m_type == eLayerElementType_Instance) {
        LayerInsertAfter(layer, nullptr, element);
    } else {
        CLayerElementBase* after = nullptr;
        for (CLayerElementBase* e = layer->m_elementsHead; e && e->m_type == eLayerElementType_Instance; e = e->m_next) {
            const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
            if (i == nullptr || (i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) break;
            after = e;
        }
        LayerInsertAfter(layer, after, element);
    }
    element->m_layer = layer;
    if (room == nullptr) return;
    room->m_layers.elementMap.Insert(element->m_id, element);
    if (element->m_type == eLayerElementType_Instance)
        room->m_layers.instanceMap.Insert(static_cast<CLayerInstanceElement*>(element)->m_instanceId, element);
}

void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* e)
{
    if (e->m_prev) e->m_prev->m_next = e->m_next;
    else if (layer->m_elementsHead == e) layer->m_elementsHead = e->m_next;
    if (e->m_next) e->m_next->m_prev = e->m_prev;
    else if (layer->m_elementsTail == e) layer->m_elementsTail = e->m_prev;
    e->m_next = e->m_prev = nullptr;
    --layer->m_elementCount;
}

int32_t Layer_NextElementId(const CRoom* room)
{
    // A loaded game puts the counter back to its value at the save, while a
    // room the save does not replace (a room definition a script reached
    // through layer_set_target_room) keeps the elements it got since: an id
    // such a room holds already is passed over, else two of its elements
    // would answer to one id and the one made first could not be reached.
    int32_t id = LayerTakeElementId();
    if (room)
        while (room->m_layers.elementMap.FindValue(id)) id = LayerTakeElementId();
    return id;
}

int32_t Layer_AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    const int32_t id = Layer_NextElementId(room);
    element->m_id = id;
    Room_LinkLayerElement(room, layer, element, false);
    // Instantiation may run game code that removes the element again.
    if (instantiate) Layer_InstantiateElement(room, layer, element);
    return id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool instantiate,
                                bool createLayer)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* layer = Room_FindLayerAtDepth(room, depth, createLayer);
    if (layer == nullptr) {
        if (!createLayer) return -1;
        layer = Layer_CreateAtDepth(room, depth);
    }
    return Layer_AddNewElement(room, layer, element, instantiate);
}

void Room_ForgetElement(CRoom* room, CLayerElementBase* element)
{
    if (room == nullptr) return;
    room->m_layers.elementMap.Delete(element->m_id);
    if (room->m_layers.elementCache == element) room->m_layers.elementCache = nullptr;
}

void Room_RemoveLayerElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance)
{
    if (layer == nullptr || element == nullptr) return;
    // Elements of a kind that is not ours are left untouched.
    if (element->m_type < eLayerElementType_Background || element->m_type > eLayerElementType_Sequence) return;
    Room_ForgetElement(room, element);
    // Whether an instance element holds its instance: releasing it below forgets the instance.
    const bool holdsInstance = element->m_type == eLayerElementType_Instance &&
                               static_cast<CLayerInstanceElement*>(element)->m_instance != nullptr;
    // Off the layer before its run-time object goes: a sequence's clean-up
    // event runs game code, which may destroy this layer and must then find
    // the element no longer on it (else it would be freed twice).
    Layer_UnlinkElement(layer, element);
    Layer_ReleaseElementRuntime(room, element);
    bool destroy = false;
    int32_t destroyId = 0;
    switch (element->m_type) {
    case eLayerElementType_Background: {
        auto* b = static_cast<CLayerBackgroundElement*>(element);
        delete b->m_data;
        b->m_data = nullptr;
        break;
    }
    case eLayerElementType_Instance: {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        if (room) {
            CLayerElementBase* const* mapped = room->m_layers.instanceMap.FindValue(ie->m_instanceId);
            if (mapped && *mapped == element) room->m_layers.instanceMap.Delete(ie->m_instanceId);
        }
        CInstance* i = ie->m_instance;
        if (i && (i->m_instanceFlags & INSTANCE_ON_LAYER) && i->m_layerId == layer->m_id) {
            i->m_instanceFlags &= ~INSTANCE_ON_LAYER;
            i->m_layerId = -1;
        }
        // Only an instance the element holds goes, and only in the running
        // room. The id an element holds without its instance (any number
        // layer_add_instance was given for a room that was not running, an
        // object index or keyword too, kept when that room runs) would name
        // other instances of the running room: every instance of an object,
        // or all of them.
        destroy = destroyInstance && room != nullptr && room == g_RunRoom && holdsInstance &&
                  ie->m_instanceId != INSTANCE_ID_NOT_DESTROYED;
        destroyId = ie->m_instanceId;
        break;
    }
    case eLayerElementType_OldTilemap: {
        auto* o = static_cast<CLayerOldTilemapElement*>(element);
        MEM_FREE(o->m_tiles);
        while (CLayerOldTileBlock* b = o->m_blocksHead) {
            o->m_blocksHead = b->next;
            Layer_FreeOldTileBlock(b);
        }
        o->m_blocksTail = nullptr;
        break;
    }
    case eLayerElementType_Tilemap: {
        auto* t = static_cast<CLayerTilemapElement*>(element);
        if (t->m_ownsCells) MEM_FREE(t->m_cells);
        t->m_cells = nullptr;
        break;
    }
    case eLayerElementType_Sprite:
    case eLayerElementType_ParticleSystem:
    case eLayerElementType_Tile:
    case eLayerElementType_Sequence: break;
    default: break;
    }
    Layer_FreeElement(element);
    // The Destroy event runs last: its code may change this layer (remove its
    // elements, destroy it), which must then no longer hold this element.
    if (destroy) Instance_DestroyTarget(nullptr, nullptr, destroyId, true, false);
}

void Room_DestroyElement(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElementBase* e = Room_FindElement(room, elementId, &layer);
    if (e == nullptr) return;
    const int32_t layerId = layer ? layer->m_id : -1;
    Room_RemoveLayerElement(room, layer, e, destroyInstance);
    // A Destroy event may have destroyed the layer already.
    if (destroyEmptyLayer && layer && Room_FindLayer(room, layerId) == layer && layer->m_dynamic &&
        layer->m_elementCount == 0)
        Room_DestroyLayer(room, layerId);
}

// ---------------------------------------------------------------------------
// The tilemap callers' helpers

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    if (room == nullptr) return nullptr;
    Room_InstallHooks();
    return Layer_CreateInRoom(room, depth, name);
}

CLayerTilemapElement* Layer_AddTilemap(CRoom* room, CLayer* layer, int32_t tileset, float x, float y, int32_t width,
                                       int32_t height, bool instantiate)
{
    if (room == nullptr || layer == nullptr || !Tilemap_SizeFits(width, height)) return nullptr;
    // The cells first: a failed allocation (reported by the memory manager) takes no element.
    const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint32_t* cells = nullptr;
    if (n > 0 && (cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(n * sizeof(uint32_t)))) == nullptr) return nullptr;
    CLayerTilemapElement* t = Layer_AllocTilemapElement();
    t->m_tileset = tileset;
    t->m_x = x;
    t->m_y = y;
    t->m_width = width;
    t->m_height = height;
    t->m_cells = cells;
    Layer_AddNewElement(room, layer, t, instantiate);
    return t;
}

void Room_FreeLayers(CRoom* room) { Room_DestroyAllLayers(room); }
