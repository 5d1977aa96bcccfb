// Layers of a room and their elements: the layer record, the eight element
// kinds (taken from per-kind pools), layer and element ids, the room's layer
// list in depth order with its three maps, depth moves with the merge of
// dynamic layers, element linking and removal, layer scripts and the layer's
// collector proxy. Instances on layers and the elements' run-time objects
// are in Layer_Instances.cpp; room data, copies and saves in Layer_Data.cpp.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "core/ZBObjectBase.h"

class CRoom;
class CLayer;
class CInstance;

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
    uint32_t m_type = eLayerElementType_Undefined;
    int32_t m_id = -1;
    bool m_instantiated = false;
    const char* m_name = nullptr;  // not owned: game data, the layer's name or a saved text
    CLayer* m_layer = nullptr;
    CLayerElementBase* m_next = nullptr;
    CLayerElementBase* m_prev = nullptr;
};

struct CLayerBackgroundData {
    bool visible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;  // 1 frames per game frame, else frames per second
};

struct CLayerBackgroundElement : CLayerElementBase {
    CLayerBackgroundElement() { m_type = eLayerElementType_Background; }
    CLayerBackgroundData* m_data = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElementBase {
    CLayerInstanceElement() { m_type = eLayerElementType_Instance; }
    int32_t m_instanceId = -1;
    CInstance* m_instance = nullptr;  // only while instantiated
};

// A legacy tile as room data holds it (48 bytes).
struct LegacyTileRecord {
    int32_t x, y, background, left, top, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;  // blend in the low 24 bits, alpha in the top byte
};

struct CLayerOldTileBlock {
    struct Slot {
        float x, y;
        int32_t background, left, top, width, height;
        float depth;
        int32_t id;
        float xscale, yscale;
        uint32_t blend;
        float alpha;
        bool visible;
    };
    Slot slots[32] = {};
    int32_t used = 0;
    CLayerOldTileBlock* next = nullptr;
    CLayerOldTileBlock* prev = nullptr;
};

struct CLayerOldTilemapElement : CLayerElementBase {
    CLayerOldTilemapElement() { m_type = eLayerElementType_OldTilemap; }
    LegacyTileRecord* m_tiles = nullptr;  // owned
    int32_t m_tileCount = 0;
    CLayerOldTileBlock* m_blocksHead = nullptr;
    CLayerOldTileBlock* m_blocksTail = nullptr;
    int32_t m_blockCount = 0;
};

struct CLayerSpriteElement : CLayerElementBase {
    CLayerSpriteElement() { m_type = eLayerElementType_Sprite; }
    int32_t m_sprite = -1;
    float m_sequencePos = 0, m_sequenceDir = 1;
    float m_imageIndex = 0, m_imageSpeed = 1;
    int32_t m_speedType = 0;
    float m_xscale = 1, m_yscale = 1, m_angle = 0;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
};

struct CLayerTilemapElement : CLayerElementBase {
    CLayerTilemapElement() { m_type = eLayerElementType_Tilemap; }
    int32_t m_tileset = -1;
    float m_x = 0, m_y = 0;
    int32_t m_width = 0, m_height = 0;  // cells
    float m_frame = 0;
    uint32_t* m_cells = nullptr;  // row by row: (c, r) at c + r × width
    bool m_ownsCells = true;      // false: the cells lie in the game data
    uint32_t m_mask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElementBase {
    CLayerParticleElement() { m_type = eLayerElementType_ParticleSystem; }
    int32_t m_systemId = -1;
    int32_t m_particleAsset = -1;
    float m_xscale = 1, m_yscale = 1, m_angle = 0;
    uint32_t m_blend = 0xFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
};

struct CLayerTileElement : CLayerElementBase {
    CLayerTileElement() { m_type = eLayerElementType_Tile; }
    bool m_visible = false;
    int32_t m_sprite = -1;
    float m_x = 0, m_y = 0;
    int32_t m_width = 0, m_height = 0;
    float m_xscale = 1, m_yscale = 1;
    float m_extra = 0;  // carried through copies and saves
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    int32_t m_left = 0, m_top = 0;
};

struct CLayerSequenceElement : CLayerElementBase {
    CLayerSequenceElement() { m_type = eLayerElementType_Sequence; }
    int32_t m_sequence = -1;
    int32_t m_instanceId = -1;
    float m_speed = 1;
    int32_t m_speedType = 0;
    float m_xscale = 1, m_yscale = 1, m_angle = 0;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
    float m_headPosition = 0;
    uint32_t m_dirty = 0;
};

// One effect parameter from room data: kind 1 floats, 2 int32, 3 bytes, 4 texts.
struct CLayerEffectParam {
    char* name = nullptr;
    int32_t kind = 1;
    int32_t count = 0;
    void* values = nullptr;  // count items of the kind's width (text pointers for kind 4)
};

struct CLayerEffectInfo {
    char* type = nullptr;
    int32_t paramCount = 0;
    CLayerEffectParam* params = nullptr;
    bool affectsSingleLayer = true;
};
CLayerEffectInfo* LayerEffectInfo_Copy(const CLayerEffectInfo* source);
void LayerEffectInfo_Free(CLayerEffectInfo* info);

// The collector proxy of a layer: a root while attached; marks the layer's
// script and effect values.
class Layer_GCProxy : public ZBObjectBase {
public:
    explicit Layer_GCProxy(CLayer* layer);
    ~Layer_GCProxy() override;
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepSmallMap) override;
    void Detach();

    CLayer* m_layer;
};

class CLayer {
public:
    CLayer();
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_x = 0, m_y = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_destroying = false;
    bool m_dynamic = false;
    const char* m_name = nullptr;
    bool m_ownsName = false;  // false: the name lies in the game data (or there is none)
    RValue m_beginScript;
    RValue m_endScript;
    bool m_effectActive = true;
    bool m_effectEnabled = true;
    RValue m_effect;
    CLayerEffectInfo* m_effectInfo = nullptr;
    int32_t m_shader = -1;
    // The element list; the elements belong to their pools.
    CLayerElementBase* m_elementsHead = nullptr;
    CLayerElementBase* m_elementsTail = nullptr;
    int32_t m_elementCount = 0;
    CLayer* m_next = nullptr;  // towards greater depth
    CLayer* m_prev = nullptr;
    Layer_GCProxy* m_proxy = nullptr;

    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
};

// Globals of the layer system.
extern int32_t g_LayerIdCounter;
extern int32_t g_LastDataLayerId;
extern int32_t g_ElementIdCounter;
extern int32_t g_LayerTargetRoomIndex;  // -1: the running room
extern CInstance* g_LayerScriptInstance;
extern bool g_LayerForceDepth;
// Raised each time a layer changes its depth (and so may change its place in
// the list): a walk over the layers that sees it unchanged knows the order held.
extern uint32_t g_LayerDepthMoves;
extern float g_LayerForcedDepth;
// ANDed with every tile word before it is drawn or tested; 0x7FFFFFFF at start.
extern uint32_t g_TilemapGlobalMask;

// Layers attach instances only with version-2 data.
bool Layer_InUse();
// Pools: made once, the first time layers are loaded from room data.
void Layer_InitPools();
bool Layer_PoolsExist();
CLayer* Layer_AllocLayer();
CLayerBackgroundElement* Layer_AllocBackgroundElement();
CLayerInstanceElement* Layer_AllocInstanceElement();
CLayerOldTilemapElement* Layer_AllocOldTilemapElement();
CLayerSpriteElement* Layer_AllocSpriteElement();
CLayerTilemapElement* Layer_AllocTilemapElement();
CLayerParticleElement* Layer_AllocParticleElement();
CLayerTileElement* Layer_AllocTileElement();
CLayerSequenceElement* Layer_AllocSequenceElement();
CLayerOldTileBlock* Layer_AllocOldTileBlock();
void Layer_FreeOldTileBlock(CLayerOldTileBlock* block);
// Resets an unlinked element to its kind's defaults and returns it to its pool.
void Layer_FreeElement(CLayerElementBase* element);
// The records each pool holds free and has made in all (tests, benchmarks).
int32_t Layer_PoolFreeCount(uint32_t type);

// True when the bytes lie inside the loaded game data (never freed).
bool Layer_InGameData(const void* p);

// Lookups. The target room is the running room unless a script chose a room
// index: then the runner's room of that index (a persistent run-time room,
// else its definition), falling back to the running room.
// Filled by runner/Run_Room.cpp (Run_StartRoom).
extern CRoom* (*g_pLayerRoomByIndex)(int32_t index);
CRoom* Room_GetTargetRoom();
CLayer* Room_FindLayer(CRoom* room, int32_t layerId);
CLayer* Room_FindLayerByName(CRoom* room, const char* name);
CLayer* Room_FindLayerAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// The element with that id and its layer (*layer may be null); null when none.
CLayerElementBase* Room_FindElement(CRoom* room, int32_t elementId, CLayer** layer);
int32_t Room_GetInstanceLayerId(CRoom* room, int32_t instanceId);

// Layers.
// The id of a layer made at run time; one the room's layers hold is passed over.
int32_t Layer_NextId(const CRoom* room);
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
CLayer* Layer_CreateInRoom(CRoom* room, int32_t depth, const char* name);
// Places a layer that is in no list before the first layer of greater depth.
void Room_InsertLayer(CRoom* room, CLayer* layer);
void Room_UnlinkLayer(CRoom* room, CLayer* layer);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Room_DestroyLayer(CRoom* room, int32_t layerId);
void Room_DestroyAllLayers(CRoom* room);
void Layer_Free(CLayer* layer);
// Gives the layer its own copy of the name.
void Layer_SetName(CLayer* layer, const char* name);
void Layer_SetEffect(CLayer* layer, const RValue* value);
// The instance layer scripts run on (g_LayerScriptInstance), made when first
// needed and held as a root of the collector until dropped.
void Layer_EnsureScriptInstance();
void Layer_DropScriptInstance();

// Elements.
// The next element id (ElementIdCounter), passing over ids the room holds.
int32_t Layer_NextElementId(const CRoom* room);
void Room_LinkLayerElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* element);
int32_t Layer_AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool instantiate,
                                bool createLayer);
void Room_DestroyElement(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance);
void Room_RemoveLayerElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
// Drops an element from the room's element map (and the cache).
void Room_ForgetElement(CRoom* room, CLayerElementBase* element);

// Instances on layers and element run-time state (Layer_Instances.cpp).
void Room_AddInstanceToLayer(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Room_RemoveInstanceFromLayer(CRoom* room, CInstance* instance);
// Takes the instance off its layer, keeping `keep` (the layer it is put back
// on) when that leaves a dynamic one empty: destroyed, the instance could not
// go back on it.
void Room_RemoveInstanceKeepingLayer(CRoom* room, CInstance* instance, CLayer* keep);
void Room_RelayerInstance(CRoom* room, CInstance* instance);
// Removes an element of any kind as the element destroyers of the built-ins
// do (a dynamic layer left empty goes). An instance the element held in the
// running room lives on: it goes on the layer of its depth, as an instance
// whose layer went does (left on none it would run and collide unseen).
void Room_DestroyElementKeepingInstance(CRoom* room, int32_t elementId);
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance);
void Layer_InstantiateElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
void Layer_BuildOldTileBlocks(CRoom* room, CLayer* layer, CLayerOldTilemapElement* element);
void Layer_ReleaseElementRuntime(CRoom* room, CLayerElementBase* element);
void Room_StartLayers(CRoom* room);
void Room_ReleaseLayerElements(CRoom* room);
// fps: the game speed in frames per second (0 skips the per-second speeds).
void Room_UpdateLayers(CRoom* room, double fps);
// The frame count of a sprite (the sprite hooks of objects/Instance.h), 0 when it does not exist.
int32_t Layer_SpriteFrames(int32_t sprite);
// What element run time needs of the modules above; each is skipped (a
// sequence element stays uninstantiated) until its module supplies it.
struct LayerRuntimeHooks {
    void (*createParticleSystem)(CRoom* room, CLayer* layer, CLayerParticleElement* element) = nullptr;
    // The new sequence instance's id, or -1.
    int32_t (*createSequenceInstance)(CRoom* room, CLayerSequenceElement* element) = nullptr;
    void (*destroySequenceInstance)(int32_t instanceId) = nullptr;
    // A sprite's playback speed and whether it counts per game frame; false
    // for a sprite that does not exist.
    bool (*spriteSpeed)(int32_t sprite, float* speed, bool* perGameFrame) = nullptr;
    // Draws a sequence element in the current world space (layer drawing).
    void (*drawSequence)(CLayer* layer, CLayerSequenceElement* element) = nullptr;
    // One step of a sprite element whose sprite has its own sequence (its
    // position, frame and the messages crossed) at the game speed; false
    // when the sprite has none.
    bool (*advanceSpriteSequence)(CLayerSpriteElement* element, float fps) = nullptr;
};
// Filled by animation/Animation_Module.cpp (Animation_WireHooks), animation/Sequence_Room.cpp (SequenceRoom_WireHooks),
// particles/Particle_Layer.cpp (ParticleLayer_InstallHooks) and sprites/Sprites_Module.cpp (SpritesModule_Start).
extern LayerRuntimeHooks g_LayerRuntimeHooks;

// The most cells a tilemap grid may hold: every cell stays addressable by a
// 32-bit index, and a request beyond it is refused before any allocation.
constexpr int64_t TILEMAP_MAX_CELLS = INT32_MAX;
inline bool Tilemap_SizeFits(int32_t width, int32_t height)
{
    return width >= 0 && height >= 0 && static_cast<int64_t>(width) * height <= TILEMAP_MAX_CELLS;
}

// Kept for the tilemap callers: a named layer, and a tilemap element of
// width x height empty cells (owned) added to a layer; null when the size is
// negative or too large, or the cells cannot be had.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayerTilemapElement* Layer_AddTilemap(CRoom* room, CLayer* layer, int32_t tileset, float x, float y, int32_t width,
                                       int32_t height, bool instantiate = true);
// Deletes every layer and element of the room.
void Room_FreeLayers(CRoom* room);
// Hands the modules below what they reach of rooms: the release of a room's
// layers and background slots with the room, the layer work of the room and
// instance code, and the tilemap targets of the collision queries.
void Room_InstallHooks();
