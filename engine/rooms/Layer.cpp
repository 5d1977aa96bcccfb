#include "rooms/Layer.h"

#include <unordered_map>

#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "rooms/Room_Backgrounds.h"
#include "rooms/Tilemap_Collision.h"

uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;
CRoom* g_LayerTargetRoom = nullptr;

namespace {

// The layers of each room, first (smallest depth) to last, and the maps from
// ids to layers and elements.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    std::unordered_map<int32_t, CLayer*> layers;
    std::unordered_map<int32_t, CLayerElementBase*> elements;
};

std::unordered_map<const CRoom*, RoomLayers> s_roomLayers;
int32_t s_nextLayerId = 0;
int32_t s_nextElementId = 0;

void FreeRoom(CRoom* room)
{
    Room_FreeLayers(room);
    Room_ForgetBackgrounds(room);
}

}  // namespace

void Room_InstallHooks()
{
    g_pRoomFreeHook = FreeRoom;
    Tilemap_InstallCollision();
}

CLayerTilemapElement::~CLayerTilemapElement()
{
    if (m_ownsCells) MEM_FREE(m_cells);
}

CLayer::~CLayer()
{
    for (CLayerElementBase* e = m_elementsHead; e != nullptr;) {
        CLayerElementBase* next = e->m_next;
        delete e;
        e = next;
    }
}

CRoom* Room_GetTargetRoom() { return g_LayerTargetRoom ? g_LayerTargetRoom : g_RunRoom; }

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    if (room == nullptr) return nullptr;
    Room_InstallHooks();
    RoomLayers& rl = s_roomLayers[room];
    auto* layer = new CLayer();
    layer->m_id = s_nextLayerId++;
    layer->m_depth = depth;
    layer->m_name = name;
    CLayer* after = nullptr;
    for (CLayer* l = rl.first; l != nullptr && l->m_depth <= depth; l = l->m_next) after = l;
    layer->m_prev = after;
    layer->m_next = after ? after->m_next : rl.first;
    if (layer->m_next) layer->m_next->m_prev = layer;
    else rl.last = layer;
    if (after) after->m_next = layer;
    else rl.first = layer;
    rl.layers[layer->m_id] = layer;
    return layer;
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    element->m_id = s_nextElementId++;
    element->m_layer = layer;
    element->m_prev = layer->m_elementsTail;
    element->m_next = nullptr;
    if (layer->m_elementsTail) layer->m_elementsTail->m_next = element;
    else layer->m_elementsHead = element;
    layer->m_elementsTail = element;
    ++layer->m_elementCount;
    s_roomLayers[room].elements[element->m_id] = element;
    return element->m_id;
}

CLayerTilemapElement* Layer_AddTilemap(CRoom* room, CLayer* layer, int32_t tileset, float x, float y, int32_t width,
                                       int32_t height)
{
    if (room == nullptr || layer == nullptr || width < 0 || height < 0) return nullptr;
    auto* t = new CLayerTilemapElement();
    t->m_tileset = tileset;
    t->m_x = x;
    t->m_y = y;
    t->m_width = width;
    t->m_height = height;
    const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (n > 0) {
        t->m_cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(n * sizeof(uint32_t)));
        t->m_ownsCells = true;
    }
    Layer_AddElement(room, layer, t);
    return t;
}

CLayer* Room_FindLayer(CRoom* room, int32_t layerId)
{
    if (room == nullptr) return nullptr;
    auto r = s_roomLayers.find(room);
    if (r == s_roomLayers.end()) return nullptr;
    auto l = r->second.layers.find(layerId);
    return l == r->second.layers.end() ? nullptr : l->second;
}

CLayerElementBase* Room_FindElement(CRoom* room, int32_t elementId, CLayer** layer)
{
    if (layer) *layer = nullptr;
    if (room == nullptr) return nullptr;
    auto r = s_roomLayers.find(room);
    if (r == s_roomLayers.end()) return nullptr;
    auto e = r->second.elements.find(elementId);
    if (e == r->second.elements.end()) return nullptr;
    if (layer) *layer = e->second->m_layer;
    return e->second;
}

void Room_FreeLayers(CRoom* room)
{
    auto r = s_roomLayers.find(room);
    if (r == s_roomLayers.end()) return;
    for (CLayer* l = r->second.first; l != nullptr;) {
        CLayer* next = l->m_next;
        delete l;
        l = next;
    }
    s_roomLayers.erase(r);
}
