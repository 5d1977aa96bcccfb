// Rooms as the instance code sees them: the active and inactive instance
// lists, creation of an instance at a depth, the per-step sweep of destroyed
// instances, and the view slots that the view events read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CHashMap.h"

class CInstance;
class CCode;
class CLayer;
struct CLayerElementBase;

// One placed instance of a room definition; the code fields are positions in
// the code-entry table (-1 none).
struct RoomInstanceDef {
    int32_t x = 0, y = 0;
    int32_t objectIndex = -1;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t preCreateCode = -1;
};

// A legacy background record of a room definition: visible, foreground,
// background index, x, y, htiled, vtiled, hspeed, vspeed, stretch.
constexpr int32_t ROOM_BACKGROUND_FIELDS = 10;
// The legacy background slots of a room (kept by the rooms module); a longer
// list in the definition is read that far.
constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;

// A view slot as a room starts it: the view slots a room definition leaves
// out keep these (a 640 x 480 view shown in a port of that size, following
// its object with borders of 32 at any speed).
constexpr int32_t ROOM_VIEW_DEFAULT_WIDTH = 640, ROOM_VIEW_DEFAULT_HEIGHT = 480;
constexpr int32_t ROOM_VIEW_DEFAULT_BORDER = 32;
constexpr int32_t ROOM_VIEW_ANY_SPEED = -1;
struct RoomView {
    bool visible = false;
    float x = 0, y = 0, width = ROOM_VIEW_DEFAULT_WIDTH, height = ROOM_VIEW_DEFAULT_HEIGHT;
    int32_t portX = 0, portY = 0, portWidth = ROOM_VIEW_DEFAULT_WIDTH, portHeight = ROOM_VIEW_DEFAULT_HEIGHT;
    float angle = 0;
    int32_t hborder = ROOM_VIEW_DEFAULT_BORDER, vborder = ROOM_VIEW_DEFAULT_BORDER;
    int32_t hspeed = ROOM_VIEW_ANY_SPEED, vspeed = ROOM_VIEW_ANY_SPEED;
    int32_t followObject = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

// An intrusive doubly linked list of instances through their room links.
struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    void Append(CInstance* instance);
    // Append for an instance just made with an id no instance had (it is
    // not counted in g_RoomInstanceLinks).
    void AppendNew(CInstance* instance);
    void Prepend(CInstance* instance);
    // Links the instance (on no list) in just before next, one of this list.
    void InsertBefore(CInstance* instance, CInstance* next);
    void Remove(CInstance* instance);
    bool Contains(const CInstance* instance) const;
};

// The room's layers as the rooms module keeps them: the list in ascending
// depth, the maps from layer, element and instance ids, the element found
// last, and the ids of sequence elements and of layers with effects.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    CHashMap<int32_t, CLayer*> layerMap{128};
    CHashMap<int32_t, CLayerElementBase*> elementMap{128};
    CLayerElementBase* elementCache = nullptr;
    CHashMap<int32_t, CLayerElementBase*> instanceMap{128};
    std::vector<int32_t> sequenceElementIds;
    std::vector<int32_t> effectLayerIds;
};

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // The sweep of destroyed instances; flag: the room is ending (rollback limit).
    void RemoveDestroyedInstances(bool ending);
    // Remove and free every instance of that list.
    void ClearActiveInstances();
    void ClearInactiveInstances();
    // Moves the instances whose deactivated flag changed to the matching list,
    // each list walked in its own order; deactivated instances leave their
    // object type's lists until reactivated.
    void ApplyActivation();
    // Takes a freshly copied instance (its own id already set) as an active
    // one: collector root, the active list, the id map, its layer (the
    // source's, else one of its depth) and an entry of its own in the
    // collision tree.
    void AddCopiedInstance(CInstance* instance);

    // Fills an asset room from its definition record (absolute offset into
    // the loaded data file). False, with a line on the error console, for a
    // record that does not lie whole inside the file.
    bool LoadFromData(uint32_t recordOffset);
    // Fills this room from an asset room; with createInstances the placed
    // instances are made (no events) and kept in m_createdInstances.
    // isCarried answers whether an instance id waits in the carry list.
    void InitFromDefinition(const CRoom* source, bool createInstances, bool (*isCarried)(int32_t id));

    char* m_caption = nullptr;
    int32_t m_speed = 60;
    int32_t m_width = 1024, m_height = 768;
    bool m_persistent = false;
    uint32_t m_backgroundColour = 0;
    bool m_showBackgroundColour = true;
    bool m_viewsEnabled = false;
    RoomView m_views[8];
    RoomInstanceList m_active;
    RoomInstanceList m_inactive;
    void* m_physicsWorld = nullptr;  // owned through g_RoomPhysicsHooks
    // The definition's physics settings (data of bytecode version 6 or more).
    bool m_physicsOn = false;
    int32_t m_physicsGravityX = 0, m_physicsGravityY = 0;
    float m_physicsPixelsToMetres = 0.1f;
    bool m_viewClear = false;
    bool m_clearDisplay = true;
    CCode* m_creationCode = nullptr;            // shared with the asset room
    std::vector<RoomInstanceDef> m_definition;  // placed instances
    // Made by InitFromDefinition, awaiting their events, in record order. Held
    // by instance, not id: a damaged file may place one id twice.
    std::vector<CInstance*> m_createdInstances;

    RoomLayers m_layers;

    int32_t m_pendingDestroyCount = 0;  // instances flagged destruction-pending
    int32_t m_destroyedCount = 0;       // destroyed instances still on the lists
};

// The running room; none before the first room starts.
extern CRoom* g_RunRoom;
// Raised when an instance's destruction or activation changes what the
// room's active or inactive list holds.
extern bool g_RoomActiveListDirty;
// Counts the instances linked into a room's lists other than as a new
// instance at the end (activation, a room's carried instances, a room's
// instances made from its definition or a saved game): while it stands
// still, the instances already on the lists keep their order, which a
// rollback load checks its saved order against.
extern uint32_t g_RoomInstanceLinks;
extern bool g_RoomInactiveListDirty;

// Makes an instance (next id) without performing any event: collector root,
// the room's active list, the id map, the object type's lists.
// With a layer id, the instance goes onto that layer instead of one of its depth.
// A managed instance made while the rollback session forbids it is reported
// once it is whole, and is made all the same.
CInstance* Instance_CreateAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex,
                                  int32_t layerId = -1);
// The same without the report, for a caller that performs the instance's
// events before the report's throw goes on.
CInstance* Instance_MakeAtDepth(CRoom* room, float x, float y, float depth, int32_t objectIndex, int32_t layerId);
// The report of a managed instance made while the rollback session forbids it.
void Instance_ReportLockedManaged(const CInstance* instance);
// The destruction frame limit of the sweep (the rollback session supplies it).
// Filled by rollback/Rollback_Module.cpp (WireRollbackHooks).
extern int64_t (*g_pRollbackConfirmedFrame)(bool ending);
// Releases what the rooms module keeps beside a room (its layers and
// background slots) when the room goes; the rooms module sets it once it
// keeps anything for a room.
// Filled by rooms/Layer_Instances.cpp (Room_InstallHooks).
extern void (*g_pRoomFreeHook)(CRoom* room);

// The layer and legacy background work of rooms and instances, supplied by
// the rooms module; each does nothing until it does.
struct RoomLayerHooks {
    // Builds the layers of a room definition from its layer list.
    bool (*loadLayers)(CRoom* room, uint32_t listOffset) = nullptr;
    // Adds the sequence elements of a room's sequence list (record version 3).
    bool (*loadSequences)(CRoom* room, uint32_t listOffset) = nullptr;
    // Replaces the room's layers with copies of the source's, for a room
    // that runs or (asDefinition) for another room's definition.
    void (*copyLayers)(CRoom* room, const CRoom* source, bool asDefinition) = nullptr;
    // Fills background slot 0 .. ROOM_BACKGROUND_SLOTS - 1 of a room
    // definition from its legacy background record (ROOM_BACKGROUND_FIELDS
    // int32), the room's size already read.
    void (*loadBackground)(CRoom* room, int32_t slot, const int32_t* record) = nullptr;
    // Replaces the room's background slots with copies of the source's.
    void (*copyBackgrounds)(CRoom* room, const CRoom* source) = nullptr;
    // A placed instance takes over the instance element that names its id.
    void (*placeInstance)(CRoom* room, CInstance* instance) = nullptr;
    // Onto the layer its layer id names, else one of its depth.
    void (*addInstance)(CRoom* room, CInstance* instance) = nullptr;
    void (*removeInstance)(CRoom* room, CInstance* instance) = nullptr;
    // After an activation change: to the end (deactivated) or head of its layer.
    void (*reorderInstance)(CRoom* room, CInstance* instance) = nullptr;
};
// Filled by animation/Sequence_Room.cpp (SequenceRoom_WireHooks) and rooms/Layer_Instances.cpp (Room_InstallHooks).
extern RoomLayerHooks g_RoomLayerHooks;

// The physics world of rooms and the bodies of instances, supplied by the
// physics module; without it no room has a world and no instance a body.
struct RoomPhysicsHooks {
    // Makes the world of a definition whose physics is on.
    void (*createWorld)(CRoom* room) = nullptr;
    // Gives the room a world like the source room's (settings only).
    void (*copyWorld)(CRoom* room, const CRoom* source) = nullptr;
    // Frees the room's world and the bodies in it.
    void (*destroyWorld)(CRoom* room) = nullptr;
    // The instance's body from its object type's physics settings.
    void (*setupBody)(CInstance* instance, CRoom* room) = nullptr;
    // Frees the instance's body (the instance is going away).
    void (*destroyBody)(CInstance* instance) = nullptr;
};
// Filled by physics/Physics_Step.cpp (PhysicsWorld_InstallHooks).
extern RoomPhysicsHooks g_RoomPhysicsHooks;
