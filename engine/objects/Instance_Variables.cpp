// The instance rows of the built-in variable table. Each getter and setter
// works on the CInstance that runs the code; a self that is not an instance
// (a plain struct running a method) reads undefined and ignores writes, as
// its memory holds no instance fields.
#include "objects/Instance_Variables.h"

#include <cmath>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"

InstanceVariableServices g_InstanceVariableServices;

namespace {


inline CInstance* Inst(CInstance* self)
{
    // Looked at as the base object: self may be a plain struct.
    const auto* base = reinterpret_cast<const ZBObjectBase*>(self);
    return (base && base->m_kind == OBJECT_KIND_INSTANCE) ? self : nullptr;
}


inline bool Ref(RValue* result, uint32_t type, int32_t index)
{
    RValue_Release(result);
    RValue_InitRef(result, type, index);
    return true;
}

inline bool Undefined(RValue* result)
{
    RValue_Release(result);
    RValue_InitUndefined(result);
    return true;
}

inline float F(RValue* v) { return static_cast<float>(BuiltIn_ToReal(v)); }

// Accessor pairs for plain fields: read the field, store the narrowed value.
#define FIELD_ROW(NAME, FIELD)                           \
    bool Get_##NAME(CInstance* self, int32_t, RValue* r) \
    {                                                    \
        CInstance* i = Inst(self);                       \
        return i ? BuiltIn_Real(r, i->FIELD) : Undefined(r);     \
    }                                                    \
    bool Set_##NAME(CInstance* self, int32_t, RValue* v) \
    {                                                    \
        if (CInstance* i = Inst(self)) i->FIELD = F(v);  \
        return true;                                     \
    }

#define GETTER(NAME, EXPR)                               \
    bool Get_##NAME(CInstance* self, int32_t, RValue* r) \
    {                                                    \
        CInstance* i = Inst(self);                       \
        if (i == nullptr) return Undefined(r);           \
        return EXPR;                                     \
    }

#define SETTER(NAME, BODY)                               \
    bool Set_##NAME(CInstance* self, int32_t, RValue* v) \
    {                                                    \
        CInstance* i = Inst(self);                       \
        if (i == nullptr) return true;                   \
        BODY;                                            \
        return true;                                     \
    }

// ---------------------------------------------------------------------------
// Position and motion

// The value is read before the other axis: its valueOf may move the instance.
GETTER(X, BuiltIn_Real(r, i->m_x))
SETTER(X, {
    const float x = F(v);
    i->SetPosition(x, i->m_y);
})
GETTER(Y, BuiltIn_Real(r, i->m_y))
SETTER(Y, {
    const float y = F(v);
    i->SetPosition(i->m_x, y);
})
FIELD_ROW(XPrevious, m_xPrevious)
FIELD_ROW(YPrevious, m_yPrevious)
FIELD_ROW(XStart, m_xStart)
FIELD_ROW(YStart, m_yStart)
GETTER(HSpeed, BuiltIn_Real(r, i->m_hspeed))
SETTER(HSpeed, i->SetHSpeed(F(v)))
GETTER(VSpeed, BuiltIn_Real(r, i->m_vspeed))
SETTER(VSpeed, i->SetVSpeed(F(v)))
GETTER(Direction, BuiltIn_Real(r, i->m_direction))
SETTER(Direction, i->SetDirection(F(v)))
GETTER(Speed, BuiltIn_Real(r, i->m_speed))
SETTER(Speed, i->SetSpeed(F(v)))
FIELD_ROW(Friction, m_friction)
FIELD_ROW(Gravity, m_gravity)
FIELD_ROW(GravityDirection, m_gravityDirection)

// ---------------------------------------------------------------------------
// Identity, flags and placement

inline bool Flag(RValue* r, const CInstance* i, uint32_t flag) { return BuiltIn_Real(r, (i->m_instanceFlags & flag) ? 1 : 0); }
inline void PutFlag(CInstance* i, uint32_t flag, bool on)
{
    if (on) i->m_instanceFlags |= flag;
    else i->m_instanceFlags &= ~flag;
}

GETTER(ObjectIndex, Ref(r, REFTYPE_OBJECT, i->m_objectIndex))
bool Get_Id(CInstance* self, int32_t, RValue* r)
{
    CInstance* i = Inst(self);
    return i ? Ref(r, REFTYPE_INSTANCE, i->m_id) : BuiltIn_Real(r, -1);
}
GETTER(InCollisionTree, Flag(r, i, INSTANCE_IN_COLLISION_TREE))
GETTER(Managed, Flag(r, i, INSTANCE_MANAGED))
GETTER(Solid, Flag(r, i, INSTANCE_SOLID))
bool Set_Solid(CInstance* self, int32_t, RValue* v)
{
    CInstance* i = Inst(self);
    if (i == nullptr) return true;
    if (BuiltIn_FlagRuleA(BuiltIn_ToReal(v))) {
        i->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        i->UpdateCollisionTree();
        return true;
    }
    i->m_instanceFlags &= ~INSTANCE_SOLID;
    // A type with collision events keeps its instances in the tree, solid or
    // not, as a change of object does: out of it, one that stands still is
    // met by nothing that runs into it.
    bool tracked =
        i->m_pObject && (i->m_pObject->m_flags & (OBJECT_COLLISION_TRACKED | OBJECT_COLLISION_EVENTS));
    bool all = g_InstanceVariableServices.trackingAll && g_InstanceVariableServices.trackingAll();
    if (!tracked && !all) i->RemoveFromCollisionTree();
    return true;
}
GETTER(Visible, Flag(r, i, INSTANCE_VISIBLE))
SETTER(Visible, PutFlag(i, INSTANCE_VISIBLE, BuiltIn_FlagRuleA(BuiltIn_ToReal(v))))
GETTER(Persistent, Flag(r, i, INSTANCE_PERSISTENT))
SETTER(Persistent, PutFlag(i, INSTANCE_PERSISTENT, BuiltIn_FlagRuleA(BuiltIn_ToReal(v))))

GETTER(Depth, BuiltIn_Real(r, i->m_depth))
// A new depth is queued once per step; UpdateActiveLists moves the instance
// to its layer and empties the list.
SETTER(Depth, {
    float d = F(v);
    if (d == i->m_depth) return true;
    i->m_depth = d;
    g_DepthChangeList.AddUnique(i);
})

bool Get_Layer(CInstance* self, int32_t, RValue* r)
{
    CInstance* i = Inst(self);
    if (i == nullptr) return Undefined(r);
    int32_t kind = (i->m_layerId >= 0 && g_InstanceVariableServices.layerKind)
                       ? g_InstanceVariableServices.layerKind(i->m_layerId)
                       : 0;
    return BuiltIn_Real(r, kind == 1 ? i->m_layerId : -1);
}
// The value is read before the instance leaves its layer: its valueOf may
// move the instance to another layer, which it would then stay on as well.
// One that has left its room (destroyed, still held by a method bound to it)
// keeps the id only: an element made for it outlived it on the layer.
SETTER(Layer, {
    const int32_t layer = VM_Trunc32(BuiltIn_ToReal(v));
    if (g_InstanceVariableServices.layerRemoveInstance) g_InstanceVariableServices.layerRemoveInstance(i, layer);
    i->m_layerId = layer;
    if (!(i->m_instanceFlags & INSTANCE_UNMAPPED) && g_RunRoom && g_InstanceVariableServices.layerKind &&
        g_InstanceVariableServices.layerAddInstance && g_InstanceVariableServices.layerKind(i->m_layerId) != 0)
        g_InstanceVariableServices.layerAddInstance(i->m_layerId, i);
})
GETTER(InSequence, Flag(r, i, INSTANCE_IN_SEQUENCE))
bool Get_SequenceInstance(CInstance* self, int32_t, RValue* r)
{
    CInstance* i = Inst(self);
    if (i == nullptr || i->m_sequenceInstance == nullptr) return Undefined(r);
    RValue_Release(r);
    r->pObj = i->m_sequenceInstance;
    r->flags = 0;
    r->kind = VALUE_STRUCT;
    return true;
}
GETTER(DrawnBySequence, Flag(r, i, INSTANCE_DRAWN_BY_SEQUENCE))
SETTER(DrawnBySequence, PutFlag(i, INSTANCE_DRAWN_BY_SEQUENCE, ZBGetBool(v, 0)))

// ---------------------------------------------------------------------------
// Alarms: the index is unsigned; anything above 11 is alarm 0.

inline int32_t AlarmIndex(int32_t arrayIndex)
{
    return static_cast<uint32_t>(arrayIndex) < static_cast<uint32_t>(INSTANCE_ALARM_COUNT) ? arrayIndex : 0;
}
bool Get_Alarm(CInstance* self, int32_t index, RValue* r)
{
    CInstance* i = Inst(self);
    return i ? BuiltIn_Real(r, i->GetAlarm(AlarmIndex(index))) : Undefined(r);
}
bool Set_Alarm(CInstance* self, int32_t index, RValue* v)
{
    if (CInstance* i = Inst(self)) i->SetAlarm(AlarmIndex(index), VM_Trunc32(BuiltIn_ToReal(v)));
    return true;
}

// ---------------------------------------------------------------------------
// Bounding box

GETTER(BBoxLeft, (Instance_FreshBoundingBox(i), BuiltIn_Real(r, i->m_bboxLeft)))
GETTER(BBoxRight, (Instance_FreshBoundingBox(i), BuiltIn_Real(r, i->m_bboxRight)))
GETTER(BBoxTop, (Instance_FreshBoundingBox(i), BuiltIn_Real(r, i->m_bboxTop)))
GETTER(BBoxBottom, (Instance_FreshBoundingBox(i), BuiltIn_Real(r, i->m_bboxBottom)))

// ---------------------------------------------------------------------------
// Sprite and image

constexpr int32_t kNoSprite = -1;

int32_t SpriteArg(RValue* v)
{
    // Out-of-range sprite indexes are allowed: no validation table. A number
    // past the int32 range is held at its nearest end, which names no sprite,
    // instead of wrapping round onto one: 2^32 + 2 is not sprite 2.
    // NaN (also a struct or text that converts to no number) names none
    // either, as a reference of another type does: it is not sprite 0.
    if (KindOf(v) == VALUE_REF) return ZBGetRef(v, 0, REFTYPE_SPRITE, 0, nullptr, true);
    RValue number;
    RValue_InitUndefined(&number);
    RValue* const n = ZBConvertNumberArgument(v, 0, &number) ? &number : v;
    const int32_t index = KindOf(n) == VALUE_NUMBER && std::isnan(n->val) ? kNoSprite : ZBGetInt32Held(n, 0);
    RValue_Release(&number);
    return index;
}
GETTER(SpriteIndex, Ref(r, REFTYPE_SPRITE, i->m_spriteIndex))
SETTER(SpriteIndex, i->SetSpriteIndex(SpriteArg(v)))
GETTER(MaskIndex, Ref(r, REFTYPE_SPRITE, i->m_maskIndex))
SETTER(MaskIndex, i->SetMaskIndex(SpriteArg(v)))
GETTER(ImageIndex, BuiltIn_Real(r, i->GetImageIndex()))
// A value assigned counts in the animation's frames as they are now: a
// change of its length not yet read is taken in first, not applied to it.
SETTER(ImageIndex, {
    const float index = F(v);
    i->GetImageIndex();
    i->m_imageIndex = index;
})
bool Get_ImageSingle(CInstance* self, int32_t, RValue* r)
{
    CInstance* i = Inst(self);
    if (i == nullptr) return Undefined(r);
    if (i->m_imageSpeed != 0 || std::isnan(i->m_imageSpeed)) return BuiltIn_Real(r, -1);
    return BuiltIn_Real(r, i->GetImageIndex());
}
SETTER(ImageSingle, {
    double d = BuiltIn_ToReal(v);
    if (d < 0) {
        i->m_imageSpeed = 1;
    } else {
        i->GetImageIndex();  // as image_index
        i->m_imageIndex = static_cast<float>(d);
        i->m_imageSpeed = 0;
    }
})
GETTER(ImageNumber, BuiltIn_Real(r, i->GetImageNumber()))
FIELD_ROW(ImageSpeed, m_imageSpeed)
GETTER(ImageXScale, BuiltIn_Real(r, i->m_imageXScale))
SETTER(ImageXScale, i->SetImageXScale(F(v)))
GETTER(ImageYScale, BuiltIn_Real(r, i->m_imageYScale))
SETTER(ImageYScale, i->SetImageYScale(F(v)))
GETTER(ImageAngle, BuiltIn_Real(r, i->m_imageAngle))
SETTER(ImageAngle, i->SetImageAngle(F(v)))
GETTER(ImageAlpha, BuiltIn_Real(r, i->m_imageAlpha))
SETTER(ImageAlpha, {
    i->m_imageAlpha = F(v);
    i->UpdateSimpleDrawFlag();
})
GETTER(ImageBlend, BuiltIn_Real(r, i->m_imageBlend))
SETTER(ImageBlend, {
    i->m_imageBlend = ZBGetUint32(v, 0);
    i->UpdateSimpleDrawFlag();
})

// The sprite's size or origin scaled; 0 without a sprite.
bool SpriteMetric(CInstance* self, RValue* r, int which)
{
    CInstance* i = Inst(self);
    if (i == nullptr) return Undefined(r);
    SpriteMetrics m;
    bool exists = g_pSpriteExists && g_pSpriteExists(i->m_spriteIndex) && g_pSpriteGetMetrics &&
                  g_pSpriteGetMetrics(i->m_spriteIndex, &m);
    if (!exists) return BuiltIn_Real(r, 0);
    switch (which) {
    case 0: return BuiltIn_Real(r, m.width * static_cast<double>(i->m_imageXScale));
    case 1: return BuiltIn_Real(r, m.height * static_cast<double>(i->m_imageYScale));
    case 2: return BuiltIn_Real(r, m.originX * static_cast<double>(i->m_imageXScale));
    default: return BuiltIn_Real(r, m.originY * static_cast<double>(i->m_imageYScale));
    }
}
bool Get_SpriteWidth(CInstance* s, int32_t, RValue* r) { return SpriteMetric(s, r, 0); }
bool Get_SpriteHeight(CInstance* s, int32_t, RValue* r) { return SpriteMetric(s, r, 1); }
bool Get_SpriteXOffset(CInstance* s, int32_t, RValue* r) { return SpriteMetric(s, r, 2); }
bool Get_SpriteYOffset(CInstance* s, int32_t, RValue* r) { return SpriteMetric(s, r, 3); }

// ---------------------------------------------------------------------------
// Paths and time lines: the record is made by the first write; before that
// the getters answer with their defaults.

#define PT_GETTER(NAME, EXPR, DEFAULT)                             \
    bool Get_##NAME(CInstance* self, int32_t, RValue* r)           \
    {                                                              \
        CInstance* i = Inst(self);                                 \
        if (i == nullptr) return Undefined(r);                     \
        const InstancePathTimeline* p = i->m_pathTimeline;         \
        return BuiltIn_Real(r, p ? static_cast<double>(EXPR) : (DEFAULT)); \
    }

bool Get_PathIndex(CInstance* self, int32_t, RValue* r)
{
    CInstance* i = Inst(self);
    if (i == nullptr) return Undefined(r);
    return Ref(r, REFTYPE_PATH, i->m_pathTimeline ? i->m_pathTimeline->pathIndex : -1);
}
PT_GETTER(PathPosition, p->pathPosition, 0)
SETTER(PathPosition, i->SetPathPosition(F(v)))
PT_GETTER(PathPositionPrevious, p->pathPositionPrevious, 0)
SETTER(PathPositionPrevious, i->SetPathPositionPrevious(F(v)))
PT_GETTER(PathSpeed, p->pathSpeed, 0)
SETTER(PathSpeed, i->SetPathSpeed(F(v)))
PT_GETTER(PathScale, p->pathScale, 1)
SETTER(PathScale, i->SetPathScale(F(v)))
PT_GETTER(PathOrientation, p->pathOrientation, 0)
SETTER(PathOrientation, i->SetPathOrientation(F(v)))
PT_GETTER(PathEndAction, p->pathEndAction, 0)
// Held at the int32 ends, as path_start reads its end action: 2^32 + 1 is an
// unknown action (which stops), and reads back as path_start's does.
SETTER(PathEndAction, i->SetPathEndAction(VM_TruncHeld32(std::nearbyint(F(v)))))
PT_GETTER(TimelineIndex, p->timelineIndex, -1)
SETTER(TimelineIndex, i->SetTimelineIndex(VM_Trunc32(std::nearbyint(F(v)))))
PT_GETTER(TimelinePosition, p->timelinePosition, -1)
SETTER(TimelinePosition, i->SetTimelinePosition(F(v)))
PT_GETTER(TimelineSpeed, p->timelineSpeed, -1)
SETTER(TimelineSpeed, i->SetTimelineSpeed(F(v)))
GETTER(TimelineRunning, Flag(r, i, INSTANCE_TIMELINE_RUNNING))
SETTER(TimelineRunning, PutFlag(i, INSTANCE_TIMELINE_RUNNING, BuiltIn_FlagRuleB(BuiltIn_ToReal(v))))
GETTER(TimelineLoop, Flag(r, i, INSTANCE_TIMELINE_LOOP))
SETTER(TimelineLoop, PutFlag(i, INSTANCE_TIMELINE_LOOP, BuiltIn_FlagRuleB(BuiltIn_ToReal(v))))

#define RW(NAME, FN)             \
    {                            \
        NAME, Get_##FN, Set_##FN \
    }
#define RO(NAME, FN)            \
    {                           \
        NAME, Get_##FN, nullptr \
    }

const BuiltinVariableRow kInstanceVariableRows[] = {
    RW("x", X),
    RW("y", Y),
    RW("xprevious", XPrevious),
    RW("yprevious", YPrevious),
    RW("xstart", XStart),
    RW("ystart", YStart),
    RW("hspeed", HSpeed),
    RW("vspeed", VSpeed),
    RW("direction", Direction),
    RW("speed", Speed),
    RW("friction", Friction),
    RW("gravity", Gravity),
    RW("gravity_direction", GravityDirection),
    RO("in_collision_tree", InCollisionTree),
    RO("object_index", ObjectIndex),
    RO("id", Id),
    RW("alarm", Alarm),
    RW("solid", Solid),
    RW("visible", Visible),
    RO("managed", Managed),
    RW("persistent", Persistent),
    RW("depth", Depth),
    RO("bbox_left", BBoxLeft),
    RO("bbox_right", BBoxRight),
    RO("bbox_top", BBoxTop),
    RO("bbox_bottom", BBoxBottom),
    RW("sprite_index", SpriteIndex),
    RW("image_index", ImageIndex),
    RW("image_single", ImageSingle),
    RO("image_number", ImageNumber),
    RO("sprite_width", SpriteWidth),
    RO("sprite_height", SpriteHeight),
    RO("sprite_xoffset", SpriteXOffset),
    RO("sprite_yoffset", SpriteYOffset),
    RW("image_xscale", ImageXScale),
    RW("image_yscale", ImageYScale),
    RW("image_angle", ImageAngle),
    RW("image_alpha", ImageAlpha),
    RW("image_blend", ImageBlend),
    RW("image_speed", ImageSpeed),
    RW("mask_index", MaskIndex),
    RO("path_index", PathIndex),
    RW("path_position", PathPosition),
    RW("path_positionprevious", PathPositionPrevious),
    RW("path_speed", PathSpeed),
    RW("path_scale", PathScale),
    RW("path_orientation", PathOrientation),
    RW("path_endaction", PathEndAction),
    RW("timeline_index", TimelineIndex),
    RW("timeline_position", TimelinePosition),
    RW("timeline_speed", TimelineSpeed),
    RW("timeline_running", TimelineRunning),
    RW("timeline_loop", TimelineLoop),
    RW("layer", Layer),
    RO("in_sequence", InSequence),
    RO("sequence_instance", SequenceInstance),
    RW("drawn_by_sequence", DrawnBySequence),
};

}  // namespace

void Instance_FreshBoundingBox(CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) && g_InstanceVariableServices.computeBoundingBox)
        g_InstanceVariableServices.computeBoundingBox(instance, true);
    else if (instance->m_skeleton || instance->m_maskSkeleton)
        instance->EnsureBoundingBox(true);  // the pose of the frame now, which the animation moved
}

void Instance_RegisterVariables() { Variable_BuiltIn_Attach(kInstanceVariableRows); }
