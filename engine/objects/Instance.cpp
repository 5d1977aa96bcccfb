#include "objects/Instance.h"

#include <cmath>

#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Geometry.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Hash.h"

bool (*g_pSpriteExists)(int32_t sprite) = nullptr;
int32_t (*g_pSpriteFrameCount)(int32_t sprite) = nullptr;
bool (*g_pSkeletonTrackFrames)(CInstance* instance, float* frames) = nullptr;
void (*g_pSkeletonScaleFrame)(CInstance* instance, float factor) = nullptr;
bool (*g_pSpriteGetMetrics)(int32_t sprite, SpriteMetrics* out) = nullptr;
void (*g_pSpriteDraw)(int32_t sprite, float frame, float x, float y, float xScale, float yScale, float angle,
                      uint32_t colour, float alpha) = nullptr;

static bool SpriteExists(int32_t sprite) { return g_pSpriteExists && g_pSpriteExists(sprite); }
static int32_t SpriteFrameCount(int32_t sprite)
{
    return SpriteExists(sprite) && g_pSpriteFrameCount ? g_pSpriteFrameCount(sprite) : 0;
}

static ZBObjectBase* s_instancePrototype = nullptr;
static uint32_t s_instancePrototypeTable = 0;  // the name table it was made under

ZBObjectBase* Instance_GetPrototype()
{
    // Made again under a new name table, so it leads to that table's Object prototype.
    ZBObject_ForgetStalePrototype(&s_instancePrototype, s_instancePrototypeTable);
    if (s_instancePrototype == nullptr) {
        s_instancePrototypeTable = Code_Variable_TableGeneration();
        ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
        proto->m_className = "[[Instance]]";
        proto->m_prototype = Struct_GetObjectPrototype();
        proto->m_getProperty = JS_GetOwnProperty;
        GC_AddRoot(proto);
        s_instancePrototype = proto;
        g_GCForgetRootsHook = Instance_ForgetPrototype;
    }
    return s_instancePrototype;
}

void Instance_ForgetPrototype() { s_instancePrototype = nullptr; }

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToTypeLists)
    : ZBObjectBase(g_InstanceVariableCount, VALUE_UNSET),
      m_createStamp(g_EventStamp),
      m_id(id),
      m_objectIndex(objectIndex),
      m_x(x),
      m_y(y),
      m_xStart(x),
      m_yStart(y),
      m_xPrevious(x),
      m_yPrevious(y)
{
    for (int32_t& a : m_alarms) a = -1;
    for (InstanceLink& l : m_links) l = {this, this, nullptr};
    SetObjectIndex(objectIndex, addToTypeLists);
    Register(OBJECT_KIND_INSTANCE);
    m_prototype = Instance_GetPrototype();
    m_className = "instance";
}

CInstance::~CInstance()
{
    if (m_physicsBody && g_RoomPhysicsHooks.destroyBody) g_RoomPhysicsHooks.destroyBody(this);
    RemoveFromActiveLists(this);
    delete m_pathTimeline;
    m_pathTimeline = nullptr;
    RemoveFromCollisionTree();
    LeaveTypeLists();
    m_pObject = nullptr;
    m_sequenceInstance = nullptr;
    Instance_RemoveFromIdMap(this);
    FreeSkeletons();
    // No layer element of the running room may keep a freed instance.
    if (g_RunRoom && g_RoomLayerHooks.removeInstance) g_RoomLayerHooks.removeInstance(g_RunRoom, this);
}

void Instance_Release(CInstance* instance)
{
    if (instance == nullptr) return;
    GC_RemoveRoot(instance);
    if (!g_GCEnabled) {
        delete instance;
        return;
    }
    if (instance->m_physicsBody && g_RoomPhysicsHooks.destroyBody) g_RoomPhysicsHooks.destroyBody(instance);
    instance->ReleaseFromRoom();
}

void CInstance::PreFree()
{
    RemoveFromActiveLists(this);
    RemoveFromCollisionTree();
    LeaveTypeLists();
    m_pObject = nullptr;
    ZBObjectBase::PreFree();
}

void CInstance::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseValues(keepSmallMap, nullptr);
    delete this;
}

void CInstance::MarkChildren(uint32_t* bitmap, int32_t bitmapBits)
{
    ZBObjectBase::MarkChildren(bitmap, bitmapBits);
    // With what it holds: the link may be the only way to the struct.
    if (m_sequenceInstance) m_sequenceInstance->Mark(bitmap, bitmapBits);
}

void CInstance::ReleaseFromRoom()
{
    RemoveFromActiveLists(this);
    RemoveFromCollisionTree();
    LeaveTypeLists();
}

// Until the deferred type change is applied the instance is still on the
// lists of its previous type, not yet on its new type's.
void CInstance::LeaveTypeLists()
{
    if (m_previousObject) {
        m_previousObject->RemoveInstance(this);
        m_previousObject = nullptr;
    }
    if (m_pObject) m_pObject->RemoveInstance(this);
}

void CInstance::TakeOffTypeLists()
{
    LeaveTypeLists();
    g_ObjectChangeList.Remove(this);
    m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
}

// Solid, collision tree, visible, persistent and sprite from the type.
static void ApplyTypeFlags(CInstance* inst, CObjectType* t)
{
    if (t->IsSolid()) {
        inst->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        inst->UpdateCollisionTree();
    } else {
        inst->m_instanceFlags &= ~INSTANCE_SOLID;
        if (!(t->m_flags & (OBJECT_COLLISION_TRACKED | OBJECT_COLLISION_EVENTS))) inst->RemoveFromCollisionTree();
    }
    if (t->IsVisible()) inst->m_instanceFlags |= INSTANCE_VISIBLE;
    else inst->m_instanceFlags &= ~INSTANCE_VISIBLE;
    if (t->IsPersistent()) inst->m_instanceFlags |= INSTANCE_PERSISTENT;
    else inst->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    inst->SetSpriteIndex(t->m_spriteIndex);
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToTypeLists)
{
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    if (m_pObject) {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    CObjectType* t = Object_FindByIndex(objectIndex);
    if (t == nullptr) return;
    m_pObject = t;
    if (addToTypeLists) t->AddInstance(this);
    m_maskIndex = t->m_maskIndex;
    m_depth = static_cast<float>(t->m_depth);
    ApplyTypeFlags(this, t);
    if (t->IsManaged()) m_instanceFlags |= INSTANCE_MANAGED;
    else m_instanceFlags &= ~INSTANCE_MANAGED;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

// Of the running room: in the id map. An instance of a room that is not
// running (one a reference kept while its persistent room waits) is left as
// it is: only its own room's lists may take it, and the running room would
// free it with its own.
static bool InRunningRoom(const CInstance* i) { return Instance_FindById(i->m_id) == i; }

void CInstance::ChangeObject(int32_t objectIndex)
{
    g_ObjectChangeList.AddUnique(this);
    // Changed already in this step, the instance is on the lists of the type
    // it first left (or, that type deleted, on none): not on its current
    // type's, which must not become the type it is taken off.
    if (m_previousObject == nullptr && !(m_instanceFlags & INSTANCE_OBJECT_CHANGED)) m_previousObject = m_pObject;
    m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
    m_objectIndex = objectIndex;
    CObjectType* t = Object_FindByIndex(objectIndex);
    if (t == nullptr) {
        m_pObject = nullptr;
        return;
    }
    m_pObject = t;
    m_maskIndex = t->m_maskIndex;
    bool olderData = g_GameHeader.majorVersion <= 1;
    if (olderData) m_depth = static_cast<float>(t->m_depth);
    ApplyTypeFlags(this, t);
    if (olderData) g_OldObjectChangeList.AddUnique(this);
    // The old type's body goes; the new type's settings make a new one. One
    // not of the running room (swept, or of a persistent room left) gets no
    // body in its world: that room would never take the body away.
    if (m_physicsBody && g_RoomPhysicsHooks.destroyBody) g_RoomPhysicsHooks.destroyBody(this);
    if (g_RunRoom && g_RoomPhysicsHooks.setupBody && InRunningRoom(this))
        g_RoomPhysicsHooks.setupBody(this, g_RunRoom);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

void CInstance::UpdateTypeLists()
{
    // Only an instance on its type's lists moves to the new type's: one the
    // room let go of or deactivated is on none (and would stay on them when
    // freed); the room lists it under the type it has when it comes back.
    bool listed;
    if (m_previousObject) {
        // Listed when the old type's own list holds it. One activated in this
        // step the room has listed under its new type already: taking it off
        // the old type's lists would take it off the lists of the ancestors
        // the two types share, which it has just joined.
        listed = m_previousObject->m_instances.Contains(this);
        if (listed) m_previousObject->RemoveInstance(this);
        m_previousObject = nullptr;
    } else {
        listed = !(m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) && InRunningRoom(this);
    }
    if (m_pObject && listed) m_pObject->AddInstance(this);
}

void CInstance::CopyFrom(const CInstance* source, bool addToTypeLists)
{
    LeaveTypeLists();
    // The source's frame count goes with its index and skeleton frame: an
    // index not yet taken into a changed animation length is then taken in
    // at the copy's first read, as it would be at the source's.
    m_cachedFrameCount = source->m_cachedFrameCount;
    m_id = source->m_id;
    m_spriteIndex = source->m_spriteIndex;
    m_sequenceFrameTime = source->m_sequenceFrameTime;
    m_sequenceFrameTimePrevious = source->m_sequenceFrameTimePrevious;
    m_sequenceSpeedFactor = source->m_sequenceSpeedFactor;
    m_imageIndex = source->m_imageIndex;
    m_imageSpeed = source->m_imageSpeed;
    m_imageXScale = source->m_imageXScale;
    m_imageYScale = source->m_imageYScale;
    m_imageAngle = source->m_imageAngle;
    m_imageAlpha = source->m_imageAlpha;
    m_imageBlend = source->m_imageBlend;
    m_maskIndex = source->m_maskIndex;
    m_depth = source->m_depth;
    m_x = source->m_x;
    m_y = source->m_y;
    m_xStart = source->m_xStart;
    m_yStart = source->m_yStart;
    m_xPrevious = source->m_xPrevious;
    m_yPrevious = source->m_yPrevious;
    m_direction = source->m_direction;
    m_speed = source->m_speed;
    m_friction = source->m_friction;
    m_gravityDirection = source->m_gravityDirection;
    m_gravity = source->m_gravity;
    m_hspeed = source->m_hspeed;
    m_vspeed = source->m_vspeed;
    if (source->m_instanceFlags & INSTANCE_BBOX_DIRTY) {
        m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        UpdateCollisionTree();
    } else {
        m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;
    m_objectIndex = source->m_objectIndex;
    m_pObject = source->m_pObject;
    if (m_pObject && addToTypeLists) m_pObject->AddInstance(this);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) m_alarms[i] = source->m_alarms[i];

    if (source->m_slotMap) {
        ZBObjectBase* proto = m_prototype;
        ReleaseValues(false, nullptr);
        m_prototype = proto;
        CreateSlotMap();
        GCContainerScope scope(this);
        source->m_slotMap->ForEach([this](int32_t id, RValue* value) { RValue_Assign(SlotById(id), value); });
    }
    // (whether it is in the id map is its own)
    m_instanceFlags = (source->m_instanceFlags & ~INSTANCE_UNMAPPED) | (m_instanceFlags & INSTANCE_UNMAPPED);
    if (const InstancePathTimeline* p = source->m_pathTimeline) {
        SetPathIndex(p->pathIndex);
        SetPathPosition(p->pathPosition);
        SetPathPositionPrevious(p->pathPositionPrevious);
        SetPathSpeed(p->pathSpeed);
        SetPathScale(p->pathScale);
        SetPathOrientation(p->pathOrientation);
        SetPathEndAction(p->pathEndAction);
        SetPathStartX(p->pathStartX);
        SetPathStartY(p->pathStartY);
        SetTimelineIndex(p->timelineIndex);
        SetTimelinePrevPosition(p->timelinePrevPosition);
        SetTimelinePosition(p->timelinePosition);
        SetTimelineSpeed(p->timelineSpeed);
    }
    m_creationCode = source->m_creationCode;
    m_preCreateCode = source->m_preCreateCode;
    FreeSkeletons();
    if (g_SkeletonCollisionTests.copyState) {
        if (source->m_skeleton) m_skeleton = g_SkeletonCollisionTests.copyState(source->m_skeleton);
        if (source->m_maskSkeleton) m_maskSkeleton = g_SkeletonCollisionTests.copyState(source->m_maskSkeleton);
    }
    m_layerId = source->m_layerId;
}

static void MarkActivationChanged()
{
    g_RoomActiveListDirty = true;
    g_RoomInactiveListDirty = true;
}

void CInstance::Deactivate()
{
    if (!InRunningRoom(this)) return;
    if (!(m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)) g_ActivationChangeList.AddUnique(this);
    if (!(m_instanceFlags & INSTANCE_DEACTIVATED)) MarkActivationChanged();
    m_instanceFlags |= INSTANCE_DEACTIVATED;
}

void CInstance::Activate()
{
    if (!InRunningRoom(this)) return;
    if (m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) g_ActivationChangeList.AddUnique(this);
    if (m_instanceFlags & INSTANCE_DEACTIVATED) {
        UpdateCollisionTree();
        MarkActivationChanged();
    }
    m_instanceFlags &= ~INSTANCE_DEACTIVATED;
}

void CInstance::SetActive(bool deactivate)
{
    bool was = (m_instanceFlags & INSTANCE_DEACTIVATED) != 0;
    if (!deactivate && was) UpdateCollisionTree();
    if (was != deactivate) MarkActivationChanged();
    if (deactivate) m_instanceFlags |= INSTANCE_DEACTIVATED;
    else m_instanceFlags &= ~INSTANCE_DEACTIVATED;
}

void CInstance::SetPosition(float x, float y)
{
    if (m_skeleton == nullptr && x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

static void SetTransformField(CInstance* inst, float& field, float value)
{
    if (field == value) return;
    field = value;
    inst->UpdateSimpleDrawFlag();
    inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    inst->UpdateCollisionTree();
}

void CInstance::SetImageAngle(float value) { SetTransformField(this, m_imageAngle, value); }
void CInstance::SetImageXScale(float value) { SetTransformField(this, m_imageXScale, value); }
void CInstance::SetImageYScale(float value) { SetTransformField(this, m_imageYScale, value); }

void CInstance::FreeSkeletons()
{
    if (g_SkeletonCollisionTests.freeState) {
        if (m_skeleton) g_SkeletonCollisionTests.freeState(m_skeleton);
        if (m_maskSkeleton) g_SkeletonCollisionTests.freeState(m_maskSkeleton);
    }
    m_skeleton = nullptr;
    m_maskSkeleton = nullptr;
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == m_maskIndex) return;
    m_maskIndex = index;
    if (m_maskSkeleton && g_SkeletonCollisionTests.freeState) g_SkeletonCollisionTests.freeState(m_maskSkeleton);
    m_maskSkeleton = nullptr;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

void CInstance::SetSpriteIndex(int32_t index)
{
    if (index == m_spriteIndex) return;
    m_cachedFrameCount = -1;
    m_spriteIndex = index;
    FreeSkeletons();
    int32_t frames = SpriteFrameCount(index);
    // Truncated as a float: an index past any integer is past the frames too.
    if (std::trunc(m_imageIndex) >= static_cast<float>(frames)) m_imageIndex = 0;
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionTree();
}

void CInstance::SetAlarm(int32_t n, int32_t value)
{
    if (n >= 0 && n < INSTANCE_ALARM_COUNT) m_alarms[n] = value;
}

int32_t CInstance::GetAlarm(int32_t n) const
{
    return (n >= 0 && n < INSTANCE_ALARM_COUNT) ? m_alarms[n] : -1;
}

InstancePathTimeline* CInstance::PathTimeline()
{
    if (m_pathTimeline == nullptr) m_pathTimeline = new InstancePathTimeline();
    return m_pathTimeline;
}

static float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
void CInstance::SetPathPosition(float v) { PathTimeline()->pathPosition = Clamp01(v); }
void CInstance::SetPathPositionPrevious(float v) { PathTimeline()->pathPositionPrevious = Clamp01(v); }

void CInstance::UpdateSimpleDrawFlag()
{
    bool simple = m_imageXScale == 1 && m_imageYScale == 1 && m_imageAngle == 0 && m_imageBlend == 0xFFFFFF &&
                  m_imageAlpha == 1;
    if (simple) m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
    else m_instanceFlags &= ~INSTANCE_SIMPLE_DRAW;
}

float CInstance::GetImageIndex()
{
    // A skeletal sprite's animation keeps its frame count (the cached frame
    // count): when another animation changed it since the last read, the
    // place in the animation is kept, the index (and the skeleton's frame)
    // scaled with it. Reading the index of any other sprite changes nothing,
    // so a read in a Draw event leaves the saved state as it was.
    float frames = 0;
    if (!g_pSkeletonTrackFrames || !g_pSkeletonTrackFrames(this, &frames)) return m_imageIndex;
    if (frames > 0 && m_cachedFrameCount > 0 && frames != m_cachedFrameCount) {
        const float factor = frames / m_cachedFrameCount;
        m_imageIndex *= factor;
        if (g_pSkeletonScaleFrame) g_pSkeletonScaleFrame(this, factor);
    }
    m_cachedFrameCount = frames;
    return m_imageIndex;
}

int32_t CInstance::GetImageNumber()
{
    // The frames the animation runs over: the length of the skeleton's track 0
    // for a skeletal sprite, else the sprite's frame count (0 without one).
    float frames = 0;
    if (!g_pSkeletonTrackFrames || !g_pSkeletonTrackFrames(this, &frames)) return SpriteFrameCount(m_spriteIndex);
    return frames > 0 ? VM_TruncHeld32(frames) : 0;
}

float Draw_GetSelfDepth(ZBObjectBase* self, float drawDepth)
{
    if (self && self->m_kind == OBJECT_KIND_INSTANCE) return static_cast<CInstance*>(self)->m_depth;
    return drawDepth;
}

// ---------------------------------------------------------------------------
// The instance-id map

static CHash<CInstance>* s_idMap = nullptr;

static CHash<CInstance>& IdMap()
{
    if (s_idMap == nullptr) s_idMap = new CHash<CInstance>(512);
    return *s_idMap;
}

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0 || s_idMap == nullptr) return nullptr;
    return s_idMap->Find(id);
}

void Instance_AddToIdMap(CInstance* instance)
{
    IdMap().Insert(instance->m_id, instance);
    instance->m_instanceFlags &= ~INSTANCE_UNMAPPED;
}

void Instance_RemoveFromIdMap(CInstance* instance)
{
    instance->m_instanceFlags |= INSTANCE_UNMAPPED;
    if (s_idMap == nullptr) return;
    for (auto* n = s_idMap->FindNode(instance->m_id); n; n = n->next)
        if (n->key == instance->m_id && n->value == instance) {
            s_idMap->Delete(n);
            return;
        }
}

void Instance_FreeIdMap()
{
    if (s_idMap == nullptr) return;
    for (int32_t b = 0; b < s_idMap->BucketCount(); ++b)
        while (auto* n = s_idMap->BucketAt(b).head) delete s_idMap->Delete(n);
}

int32_t Instance_IdMapCount() { return s_idMap ? s_idMap->Count() : 0; }
