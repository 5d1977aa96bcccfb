// Layers of a room and their elements, as far as the engine reads them so
// far: the layer record, the element head, the tilemap element, finding a
// layer or element by id, and the room that layer operations work on.
#pragma once

#include <cstdint>

class CRoom;
class CLayer;

enum LayerElementType : uint32_t {
    eLayerElementType_Undefined = 0,
    eLayerElementType_Background = 1,
    eLayerElementType_Instance = 2,
    eLayerElementType_OldTilemap = 3,
    eLayerElementType_Sprite = 4,
    eLayerElementType_Tilemap = 5,
    eLayerElementType_ParticleSystem = 6,
    eLayerElementType_Tile = 7,
    eLayerElementType_Sequence = 8,
};

struct CLayerElementBase {
    virtual ~CLayerElementBase() = default;
    uint32_t m_type = eLayerElementType_Undefined;
    int32_t m_id = -1;
    bool m_instantiated = false;
    const char* m_name = nullptr;
    CLayer* m_layer = nullptr;
    CLayerElementBase* m_next = nullptr;
    CLayerElementBase* m_prev = nullptr;
};

struct CLayerTilemapElement : CLayerElementBase {
    CLayerTilemapElement() { m_type = eLayerElementType_Tilemap; }
    ~CLayerTilemapElement() override;
    int32_t m_tileset = -1;
    float m_x = 0, m_y = 0;
    int32_t m_width = 0, m_height = 0;  // cells
    float m_frame = 0;
    uint32_t* m_cells = nullptr;  // row by row: (c, r) at c + r × width
    bool m_ownsCells = false;
    uint32_t m_mask = 0x7FFFFFFF;
};

class CLayer {
public:
    ~CLayer();
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_x = 0, m_y = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_dynamic = false;
    const char* m_name = nullptr;
    // The element list (the layer owns its elements here).
    CLayerElementBase* m_elementsHead = nullptr;
    CLayerElementBase* m_elementsTail = nullptr;
    int32_t m_elementCount = 0;
    CLayer* m_next = nullptr;
    CLayer* m_prev = nullptr;
};

// ANDed with every tile word before it is drawn or tested; 0x7FFFFFFF at start.
extern uint32_t g_TilemapGlobalMask;

// The room that layer and tilemap operations work on: the script's target
// room when one is set, else the running room.
extern CRoom* g_LayerTargetRoom;
CRoom* Room_GetTargetRoom();

// A new layer (next layer id) in the room's list, ordered by depth.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// Appends the element to the layer with the next element id; the layer owns it.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
// Makes a tilemap element of width × height empty cells (owned).
CLayerTilemapElement* Layer_AddTilemap(CRoom* room, CLayer* layer, int32_t tileset, float x, float y, int32_t width,
                                       int32_t height);

CLayer* Room_FindLayer(CRoom* room, int32_t layerId);
// The element with that id and its layer (*layer may be null); null when none.
CLayerElementBase* Room_FindElement(CRoom* room, int32_t elementId, CLayer** layer);
// Deletes every layer and element of the room.
void Room_FreeLayers(CRoom* room);
// Hands the modules below what they reach of rooms: the release of a room's
// layers and background slots with the room, and the tilemap targets of the
// collision queries. Done when the first layer or slot of a room is kept.
void Room_InstallHooks();
