// The saved instance record: typed little-endian buffer writes in a fixed
// order (id, flags, object, image, position and motion fields, bounding box,
// persistence, alarms, the optional path and time-line block, layer id and
// the members by variable id). Reading parses the whole record into a
// holding copy and checks it against the buffer before the instance is
// touched, so a damaged save never leaves a half-loaded instance behind.
#include <climits>
#include <vector>

#include "core/GC.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "core/SaveValues.h"
#include "core/ValueText.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"

namespace {

// Rows 5-10 precede blend and mask (rows 11, 12); depth (row 13) to the
// bounding box (row 30) follow them.
constexpr int32_t kFloatsBeforeBlend = 6;
constexpr int32_t kFloatCount = 24;

struct SavedRecord {
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t objectIndex = -1;
    int32_t spriteIndex = -1;
    float f[kFloatCount] = {};
    uint32_t blend = 0;
    int32_t maskIndex = -1;
    int32_t persistent = 0;
    int32_t alarms[INSTANCE_ALARM_COUNT] = {};
    bool hasPath = false;
    InstancePathTimeline path;
    int32_t layerId = -1;
    std::vector<int32_t> memberIds;
    std::vector<RValue> memberValues;

    ~SavedRecord()
    {
        for (RValue& v : memberValues) RValue_Release(&v);
    }
};

// The float fields of rows 5..30, in record order.
float* FloatField(CInstance* i, int32_t row)
{
    float* const fields[kFloatCount] = {
        &i->m_imageIndex, &i->m_imageSpeed, &i->m_imageXScale, &i->m_imageYScale, &i->m_imageAngle,
        &i->m_imageAlpha, &i->m_depth,      &i->m_x,           &i->m_y,           &i->m_xStart,
        &i->m_yStart,     &i->m_xPrevious,  &i->m_yPrevious,   &i->m_direction,   &i->m_speed,
        &i->m_friction,   &i->m_gravityDirection, &i->m_gravity, &i->m_hspeed,    &i->m_vspeed,
        &i->m_bboxLeft,   &i->m_bboxRight,  &i->m_bboxTop,     &i->m_bboxBottom};
    return fields[row];
}
// Game code may set a sprite or mask index to any number below -1 (noone
// among them); each means no sprite, as -1 does, and is saved as -1.
int32_t SavedSpriteIndex(int32_t index) { return index < -1 ? -1 : index; }

bool Refuse(const char* what, int32_t value)
{
    ErrorConsole_Output("Saved instance record refused: %s (%d)\n", what, value);
    return false;
}

// Reads and checks the whole record; nothing outside `out` changes.
bool ParseRecord(IBuffer* buffer, SavedRecord& out)
{
    SaveReader r{buffer};
    out.id = r.S32();
    out.flags = r.U32();
    out.objectIndex = r.S32();
    out.spriteIndex = r.S32();
    for (int32_t k = 0; k < kFloatsBeforeBlend; ++k) out.f[k] = r.F32();
    out.blend = r.U32();
    out.maskIndex = r.S32();
    for (int32_t k = kFloatsBeforeBlend; k < kFloatCount; ++k) out.f[k] = r.F32();
    out.persistent = r.S32();
    for (int32_t& a : out.alarms) a = r.S32();
    out.hasPath = r.S32() != 0;
    if (out.hasPath) {
        InstancePathTimeline& p = out.path;
        p.pathIndex = r.S32();
        p.pathPosition = r.F32();
        p.pathPositionPrevious = r.F32();
        p.pathSpeed = r.F32();
        p.pathScale = r.F32();
        p.pathOrientation = r.F32();
        p.pathEndAction = r.S32();
        p.pathStartX = r.F32();
        p.pathStartY = r.F32();
        p.timelineIndex = r.S32();
        p.timelinePrevPosition = r.F32();
        p.timelinePosition = r.F32();
        p.timelineSpeed = r.F32();
    }
    out.layerId = r.S32();
    const int32_t count = r.S32();
    if (!r.ok) return Refuse("the record ends early at byte", buffer->Position());

    // New ids count on past every loaded instance's: none follows this one.
    if (out.id == INT32_MAX) return Refuse("no id can follow the id", out.id);
    // An index below the object count without a type is one the game
    // deleted while instances of it lived on: they were saved as they were
    // (of no type) and load so. Past the count no type ever had the index.
    if (out.objectIndex < 0 || out.objectIndex >= g_ObjectCount)
        return Refuse("no object has the index", out.objectIndex);
    // A sprite or mask index need not name a sprite of the game: game code
    // may leave one that was deleted since, or was added in an earlier
    // session. Below -1 (none) the record is damaged: none is written so.
    if (out.spriteIndex < -1) return Refuse("bad sprite index", out.spriteIndex);
    if (out.maskIndex < -1) return Refuse("bad mask index", out.maskIndex);
    // Each member takes at least its 4-byte id and a 4-byte value kind.
    const int64_t left = static_cast<int64_t>(buffer->Size()) - buffer->Position();
    if (count < 0 || static_cast<int64_t>(count) * 8 > left) return Refuse("bad member count", count);

    out.memberIds.reserve(static_cast<size_t>(count));
    out.memberValues.reserve(static_cast<size_t>(count));
    for (int32_t m = 0; m < count; ++m) {
        const int32_t id = r.S32();
        if (!r.ok) return Refuse("the record ends early at byte", buffer->Position());
        if (id < 0) return Refuse("bad member variable id", id);
        out.memberValues.emplace_back();
        RValue_InitUndefined(&out.memberValues.back());
        if (!RValue_ReadFromBuffer(&out.memberValues.back(), buffer))
            return Refuse("a member value is damaged, variable id", id);
        out.memberIds.push_back(id);
    }
    return true;
}

}  // namespace

void CInstance::Serialise(IBuffer* buffer)
{
    // (An instance of a room the game has left is out of the id map: the tree
    // takes no entry of it, and its box is only computed.)
    if (m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(this, true);
    SaveI32(buffer, m_id);
    // (whether the id map holds it is the running game's bookkeeping, not the instance's)
    SaveU32(buffer, m_instanceFlags & ~INSTANCE_UNMAPPED);
    SaveI32(buffer, m_objectIndex);
    SaveI32(buffer, SavedSpriteIndex(m_spriteIndex));
    for (int32_t k = 0; k < kFloatsBeforeBlend; ++k) SaveF32(buffer, *FloatField(this, k));
    SaveU32(buffer, m_imageBlend);
    SaveI32(buffer, SavedSpriteIndex(m_maskIndex));
    for (int32_t k = kFloatsBeforeBlend; k < kFloatCount; ++k) SaveF32(buffer, *FloatField(this, k));
    SaveI32(buffer, (m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int32_t a : m_alarms) SaveI32(buffer, a);
    if (const InstancePathTimeline* p = m_pathTimeline) {
        SaveI32(buffer, 1);
        SaveI32(buffer, p->pathIndex);
        SaveF32(buffer, p->pathPosition);
        SaveF32(buffer, p->pathPositionPrevious);
        SaveF32(buffer, p->pathSpeed);
        SaveF32(buffer, p->pathScale);
        SaveF32(buffer, p->pathOrientation);
        SaveI32(buffer, p->pathEndAction);
        SaveF32(buffer, p->pathStartX);
        SaveF32(buffer, p->pathStartY);
        SaveI32(buffer, p->timelineIndex);
        SaveF32(buffer, p->timelinePrevPosition);
        SaveF32(buffer, p->timelinePosition);
        SaveF32(buffer, p->timelineSpeed);
    } else {
        SaveI32(buffer, 0);
    }
    SaveI32(buffer, m_layerId);
    std::vector<int32_t> ids;
    if (m_slotMap) m_slotMap->ForEach([&](int32_t id, RValue*) { ids.push_back(id); });
    SaveI32(buffer, static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) {
        SaveI32(buffer, id);
        RValue_WriteToBuffer(SlotById(id), buffer);
    }
}

bool CInstance::Deserialise(IBuffer* buffer, bool addToTypeLists)
{
    SavedRecord rec;
    if (!ParseRecord(buffer, rec)) return false;

    m_id = rec.id;
    // Bits that describe this instance's place in the engine's lists (its
    // layer, its tree entry, the inactive list, a change of object its type
    // lists have still to follow) stay as they are: the saved ones describe
    // another instance's bookkeeping, and this one joins the lists of the
    // object it is read with. So does the mark of a destruction under way
    // when the game was saved (from the Destroy event): none is under way in
    // the loaded game, and with the mark the instance could never be
    // destroyed. So do the marks of a sequence driving the instance: no
    // sequence is saved, so none drives it after the load, and marked it
    // read as in a sequence and its layer left its drawing to that sequence.
    const uint32_t kept = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_ON_INACTIVE_LIST |
                          INSTANCE_OBJECT_CHANGED | INSTANCE_DESTROY_STARTED | INSTANCE_SEQUENCE_A |
                          INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_B;
    m_instanceFlags = (rec.flags & ~kept) | (m_instanceFlags & kept);
    // Read into an instance the id map does not hold yet (its room puts it
    // there when it runs): until then it takes no tree entry.
    if (Instance_FindById(m_id) == this) m_instanceFlags &= ~INSTANCE_UNMAPPED;
    else m_instanceFlags |= INSTANCE_UNMAPPED;
    SetObjectIndex(rec.objectIndex, addToTypeLists && !(rec.flags & INSTANCE_DEACTIVATED));
    // Setting the object puts its visible and solid defaults in; the saved
    // ones are what game code left (an instance it hid stays hidden).
    constexpr uint32_t kSavedByGameCode = INSTANCE_VISIBLE | INSTANCE_SOLID;
    m_instanceFlags = (m_instanceFlags & ~kSavedByGameCode) | (rec.flags & kSavedByGameCode);
    m_cachedFrameCount = -1;
    m_spriteIndex = rec.spriteIndex;
    for (int32_t k = 0; k < kFloatCount; ++k) *FloatField(this, k) = rec.f[k];
    m_imageBlend = rec.blend;
    m_maskIndex = rec.maskIndex;
    if (rec.persistent != 0) m_instanceFlags |= INSTANCE_PERSISTENT;
    else m_instanceFlags &= ~INSTANCE_PERSISTENT;
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) m_alarms[a] = rec.alarms[a];
    if (rec.hasPath) {
        const InstancePathTimeline& p = rec.path;
        SetPathIndex(p.pathIndex);
        SetPathPosition(p.pathPosition);
        SetPathPositionPrevious(p.pathPositionPrevious);
        SetPathSpeed(p.pathSpeed);
        SetPathScale(p.pathScale);
        SetPathOrientation(p.pathOrientation);
        SetPathEndAction(p.pathEndAction);
        SetPathStartX(p.pathStartX);
        SetPathStartY(p.pathStartY);
        SetTimelineIndex(p.timelineIndex);
        SetTimelinePrevPosition(p.timelinePrevPosition);
        SetTimelinePosition(p.timelinePosition);
        SetTimelineSpeed(p.timelineSpeed);
    }
    m_layerId = rec.layerId;
    GCContainerScope scope(this);
    for (size_t m = 0; m < rec.memberIds.size(); ++m) RValue_Assign(SlotById(rec.memberIds[m]), &rec.memberValues[m]);
    return true;
}
