// CInstance: one game instance. The fixed fields hold what the engine reads
// every frame (object type, position, motion, image, bounding box, alarms,
// path and time-line state, links into the engine's lists); the instance's
// script variables are its members, kept by variable id in the base object.
#pragma once

#include <cstdint>

#include "core/ZBObjectBase.h"

class CObjectType;
class CCode;
class CRoom;
class IBuffer;
struct RotatedBox;

// Instance flags.
enum : uint32_t {
    INSTANCE_DESTROYED = 0x1,
    INSTANCE_DEACTIVATED = 0x2,
    INSTANCE_CREATED = 0x4,
    INSTANCE_BBOX_DIRTY = 0x8,
    INSTANCE_VISIBLE = 0x10,
    INSTANCE_SOLID = 0x20,
    INSTANCE_PERSISTENT = 0x40,
    INSTANCE_DESTROY_STARTED = 0x80,
    // Out of the id map: of no running room (kept by a persistent room the
    // game has left, carried between rooms, or let go of). Such an instance
    // takes no entry in the collision tree, which is the running room's.
    INSTANCE_UNMAPPED = 0x100,
    INSTANCE_PRECISE_BBOX = 0x200,
    INSTANCE_ON_LAYER = 0x400,
    INSTANCE_TIMELINE_RUNNING = 0x800,
    INSTANCE_TIMELINE_LOOP = 0x1000,
    INSTANCE_OUTSIDE_ROOM = 0x2000,
    INSTANCE_SIMPLE_DRAW = 0x4000,
    INSTANCE_IN_COLLISION_TREE = 0x8000,
    INSTANCE_SEQUENCE_A = 0x10000,
    INSTANCE_IN_SEQUENCE = 0x20000,
    INSTANCE_OBJECT_CHANGED = 0x40000,
    INSTANCE_ON_INACTIVE_LIST = 0x80000,
    INSTANCE_DESTROY_PENDING = 0x100000,
    INSTANCE_MANAGED = 0x200000,
    INSTANCE_DESTROY_WITH_EVENT = 0x400000,
    INSTANCE_SEQUENCE_B = 0x800000,
    INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000,
    // Not visited by dispatchers and with-statements.
    INSTANCE_SKIP_MASK = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING,
};

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Path and time-line state, made on first use by any of its setters.
struct InstancePathTimeline {
    int32_t pathIndex = -1;
    float pathPosition = 0;
    float pathPositionPrevious = 0;
    float pathSpeed = 0;
    float pathScale = 0;
    float pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathStartX = 0;
    float pathStartY = 0;
    int32_t timelineIndex = -1;
    float timelinePrevPosition = 0;
    float timelinePosition = 0;
    float timelineSpeed = 1.0f;
};

// A link of one of the engine's intrusive instance lists (each instance
// starts linked to itself with no owner).
struct InstanceLink {
    CInstance* next;
    CInstance* prev;
    void* owner;
};

class CInstance : public ZBObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToTypeLists);
    ~CInstance() override;

    void Free(bool keepSmallMap) override;
    void PreFree() override;
    // The driving sequence instance lives as long as the instance.
    void MarkChildren(uint32_t* bitmap, int32_t bitmapBits) override;

    void ReleaseFromRoom();
    void CopyFrom(const CInstance* source, bool addToTypeLists);
    void SetObjectIndex(int32_t objectIndex, bool addToTypeLists);
    void ChangeObject(int32_t objectIndex);
    void UpdateTypeLists();
    // Leaves the lists of its type (and of a type it is changing from).
    void LeaveTypeLists();
    // The same, and a pending type change counts as applied: for an instance
    // leaving its room's active lists (deactivated, carried to the next room,
    // or kept by a persistent room the game leaves), which goes back on the
    // lists of the type it has then when it returns.
    void TakeOffTypeLists();

    void Activate();
    void Deactivate();
    void SetActive(bool deactivate);

    void SetPosition(float x, float y);
    void SetImageAngle(float value);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetMaskIndex(int32_t index);
    void SetSpriteIndex(int32_t index);
    void FreeSkeletons();
    void SetAlarm(int32_t n, int32_t value);
    int32_t GetAlarm(int32_t n) const;

    InstancePathTimeline* PathTimeline();
    void SetPathIndex(int32_t v) { PathTimeline()->pathIndex = v; }
    void SetPathSpeed(float v) { PathTimeline()->pathSpeed = v; }
    void SetPathScale(float v) { PathTimeline()->pathScale = v; }
    void SetPathOrientation(float v) { PathTimeline()->pathOrientation = v; }
    void SetPathEndAction(int32_t v) { PathTimeline()->pathEndAction = v; }
    void SetPathStartX(float v) { PathTimeline()->pathStartX = v; }
    void SetPathStartY(float v) { PathTimeline()->pathStartY = v; }
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetTimelineIndex(int32_t v) { PathTimeline()->timelineIndex = v; }
    void SetTimelinePrevPosition(float v) { PathTimeline()->timelinePrevPosition = v; }
    void SetTimelinePosition(float v) { PathTimeline()->timelinePosition = v; }
    void SetTimelineSpeed(float v) { PathTimeline()->timelineSpeed = v; }

    void UpdateSimpleDrawFlag();
    float GetImageIndex();
    int32_t GetImageNumber();

    // Collision tree bookkeeping (CollisionTree.cpp).
    void UpdateCollisionTree();
    void RemoveFromCollisionTree();
    void AddToCollisionTree();
    void ReinsertInCollisionTree(const float oldBox[4]);

    // Geometry and collision tests (Geometry.cpp).
    void EnsureBoundingBox(bool updateTree);
    void ComputeRotatedBox(RotatedBox& out) const;
    bool CollisionPoint(float x, float y, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);

    // Motion and path following (Motion.cpp).
    void ComputeDirectionSpeed();
    void ComputeHVSpeed();
    void SetDirection(float d);
    void SetSpeed(float s);
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void AddMotion(float direction, float length);
    void ApplyFrictionAndGravity();
    void StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative, int32_t endAction);
    bool AdvancePath();

    // The saved record (Instance_Save.cpp). Deserialise checks the whole
    // record before applying any of it: false (and the instance unchanged)
    // when it is truncated or names no object, sprite or mask.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool addToTypeLists);

    bool IsSkipped() const { return (m_instanceFlags & INSTANCE_SKIP_MASK) != 0; }

    int64_t m_createStamp;
    void* m_physicsBody = nullptr;
    // Skeleton states of the mask sprite and (m_skeleton) of the sprite
    // (skeleton module; freed with the instance and on a sprite or mask change).
    void* m_maskSkeleton = nullptr;
    ZBObjectBase* m_sequenceInstance = nullptr;
    int32_t m_id;
    int32_t m_alarms[INSTANCE_ALARM_COUNT];
    // From here to the collision tree's list links: what motion and the
    // collision pass read of every instance, in four cache lines from a
    // line's start (the runs the rollback writer reads whole stay in order).
    alignas(64) CObjectType* m_pObject = nullptr;
    void* m_skeleton = nullptr;
    uint32_t m_instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
    int32_t m_objectIndex;
    int32_t m_lastSearchedPass = -1;  // the collision pass that last searched for its pairs (beside the index both read)
    int32_t m_spriteIndex = -1;
    int32_t m_maskIndex = -1;  // (beside the sprite: the box computation reads both)
    float m_sequenceFrameTime = 0;
    float m_sequenceFrameTimePrevious = 0;
    float m_sequenceSpeedFactor = 1.0f;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    float m_imageXScale = 1, m_imageYScale = 1;
    float m_imageAngle = 0;
    float m_imageAlpha = 1;
    uint32_t m_imageBlend = 0xFFFFFF;
    float m_x, m_y;
    float m_xStart, m_yStart;
    float m_xPrevious, m_yPrevious;
    float m_direction = 0;
    float m_speed = 0;
    float m_friction = 0;
    float m_gravityDirection = 270;
    float m_gravity = 0;
    float m_hspeed = 0, m_vspeed = 0;
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    // The collision tree's record of the instance (valid while it has an entry)
    // and its list links, beside the box they are kept with: where its entry is
    // (the tree's code for leaf and slot), and the enlarged box the entry holds.
    int32_t m_treePlace = -1;
    float m_treeFatBox[4] = {0, 0, 0, 0};
    InstanceLink m_links[3];  // collision-tree candidates, collision-tree moves, the with-list
    int64_t m_destroyFrame = -1;
    InstancePathTimeline* m_pathTimeline = nullptr;
    CCode* m_creationCode = nullptr;
    CCode* m_preCreateCode = nullptr;
    CObjectType* m_previousObject = nullptr;
    int32_t m_layerId = -1;
    uint16_t m_mouseOverState = 2;
    CInstance* m_roomNext = nullptr;
    CInstance* m_roomPrev = nullptr;
    float m_depth = 0;
    float m_cachedFrameCount = -1;
};

constexpr int32_t INSTANCE_LINK_WITH = 2;

// The shared "[[Instance]]" prototype of every instance (made on first use).
ZBObjectBase* Instance_GetPrototype();
// The prototype is rooted in the global roots: when they go, the next
// instance makes a new one.
void Instance_ForgetPrototype();

// The instance-id map: instances by id (512 buckets, keyed by the id itself).
CInstance* Instance_FindById(int32_t id);
void Instance_AddToIdMap(CInstance* instance);
void Instance_RemoveFromIdMap(CInstance* instance);
// Lets go of an instance that no room, layer or id map holds any more. With
// the collector on, a value may still refer to it (a method bound to it, a
// struct member): it drops its root, its body and its lists, and the
// collector frees it once nothing refers to it. Otherwise it is freed now.
void Instance_Release(CInstance* instance);
// Deletes every instance the map holds and empties it (shut-down).
void Instance_FreeIdMap();
int32_t Instance_IdMapCount();

// Depth of self when self is an instance, else the current drawing depth.
float Draw_GetSelfDepth(ZBObjectBase* self, float drawDepth);

// The sprite module answers these; without it every sprite is missing.
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern bool (*g_pSpriteExists)(int32_t sprite);
extern int32_t (*g_pSpriteFrameCount)(int32_t sprite);
// The length in frames of the animation on track 0 of the instance's
// skeleton state (made on first use; 0 without an animation), and a scale
// of that state's current frame; false when the instance's sprite is not
// skeletal. Filled by sprites/Sprite_SkeletonRun.cpp (SkeletonRun_Install).
extern bool (*g_pSkeletonTrackFrames)(CInstance* instance, float* frames);
extern void (*g_pSkeletonScaleFrame)(CInstance* instance, float factor);
struct SpriteMetrics {
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;  // 0 frames per second, 1 frames per game frame
};
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern bool (*g_pSpriteGetMetrics)(int32_t sprite, SpriteMetrics* out);
// Draws a frame with its origin at (x, y) in the current world space (angle
// in degrees, colour 0x00BBGGRR, alpha 0..1).
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern void (*g_pSpriteDraw)(int32_t sprite, float frame, float x, float y, float xScale, float yScale, float angle,
                             uint32_t colour, float alpha);
