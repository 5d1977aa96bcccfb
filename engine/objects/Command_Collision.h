// Collision and placement queries of the running room: which instances meet a
// point, a rectangle, an ellipse, a segment or an instance placed elsewhere,
// and the small movement commands built on the placement tests. Rectangle,
// line and placement queries answer from the collision tree, which is filled
// lazily type by type (or with every type once a query names all instances);
// a single instance id, a type with very few instances and the rollback
// session's managed types are walked instead. Point, ellipse and position
// queries always walk, so their hits come in list order (the room's active
// list for every instance, else the object's instances with its
// descendants').
//
// Targets: -3 every instance, 100000 or more an instance id, otherwise an
// object index with its descendants. Destroyed, deactivated and
// pending-destroy instances never count. With a list, every hit is added to
// it as a pointer value (kind 3) and the query returns null; without a list
// the first hit is returned.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RValue.h"

class CInstance;
class CObjectType;

// The hits of a list query in the order found: instances as pointer values
// (kind 3), tilemaps as their references. It holds no counted values.
class CollisionHits {
public:
    void Add(const RValue* value) { m_items.push_back(*value); }
    int32_t Size() const { return static_cast<int32_t>(m_items.size()); }
    RValue* GetItem(int32_t position) { return &m_items[static_cast<size_t>(position)]; }
    void Clear() { m_items.clear(); }

private:
    std::vector<RValue> m_items;
};

// -1 nothing can match; 1 search the tree; 2 walk the candidates. Tracks
// (enters into the tree) what the target names when it is not yet tracked.
int32_t Command_PrepareCollisionTree(int32_t target, CObjectType** outType);
// A type that took a new parent: when an ancestor is answered from the tree,
// the type and its descendants are tracked too (a query for the ancestor
// searches the tree, which held none of their instances); their instances
// are entered and, with collision events, searched as if they had moved.
void Command_TrackReparentedType(CObjectType* type);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHits* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHits* list);
// (x1, y1)-(x2, y2) is the ellipse's bounding rectangle.
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHits* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                                 bool notme, CollisionHits* list);
// Self tested as if placed at (x, y); self itself never counts.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHits* list);
// Instances whose mask precisely contains the point.
CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHits* list);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// True when an instance of the target contains the point (the built-in negates it).
bool Command_PositionEmpty(float x, float y, int32_t target);
// True when self placed at (x, y) meets no instance of the target.
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// True when self placed at (x, y) meets no solid instance.
bool Command_PlaceFree(CInstance* self, float x, float y);
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t obj, bool performEvents);

// Movement; `all` tests against every instance instead of the solid ones.
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);

// The target argument of a collision built-in: an array of targets, an
// object, instance or tilemap reference, or a number. A reference of another
// type reports `message` (a format with the reference type as its number); a
// value that is no number (an element too) is reported as the built-in's
// argument at `position` (0-based).
// Calls visit(integer target, tilemap reference or null) for each target in
// order until it returns true; returns whether any call did.
using CollisionTargetVisit = bool (*)(int32_t target, RValue* tilemap, void* context);
bool Command_ForEachTarget(RValue* arg, int32_t position, const char* message, CollisionTargetVisit visit,
                           void* context);

// Self as if placed at (x, y) against the target argument; true on a hit,
// with the hit's reference (instance or tilemap) in *hit. Every built-in that
// places self has its target third (kPlaceTargetPosition).
constexpr int32_t kPlaceTargetPosition = 2;
bool Command_CollideAt(CInstance* self, float x, float y, RValue* target, RValue* hit);

extern const char* const kCollisionTestMessage;

// Tilemap targets, supplied by the rooms module (which keeps the layers);
// without them no tilemap is ever hit. Each test returns true on a hit and,
// with hits to fill, adds the tilemap reference to them once.
struct TilemapCollision {
    bool (*rect)(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* hits, bool precise);
    bool (*ellipse)(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* hits, bool precise);
    bool (*line)(float x1, float y1, float x2, float y2, const RValue& tilemap, CollisionHits* hits, bool precise);
    bool (*point)(float x, float y, const RValue& tilemap, CollisionHits* hits);
    bool (*place)(CInstance* instance, float x, float y, const RValue& tilemap, CollisionHits* hits, bool precise);
    // Squared distance from (x, y) to the tilemap element's position; 0 when
    // it is gone, not a tilemap or has no cells.
    double (*distance2)(const RValue& tilemap, float x, float y);
};
// Filled by rooms/Tilemap_Collision.cpp (Tilemap_InstallCollision).
extern TilemapCollision g_TilemapCollision;

// The ds_list the _list built-ins fill, reached through the data-structure
// module, which installs these when it registers; without them no list index
// is accepted.
struct CollisionListAccess {
    bool (*check)(int32_t list);  // false after reporting a list that does not exist
    void (*add)(int32_t list, const RValue* value);
};
extern CollisionListAccess g_CollisionListAccess;
