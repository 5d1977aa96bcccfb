#include "sprites/Sprite_SkeletonRun.h"

#include <algorithm>
#include <cmath>

#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_Primitive.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"

double (*g_pSkeletonGameFps)() = nullptr;
void (*const g_pSkeletonSpriteLoaded)() = SkeletonRun_Install;
const SkelStateListener g_pSkeletonAnimationEvent = SkeletonRun_OnAnimationEvent;

namespace {

void SkeletonHit_FreeState(void* state);

// The instance whose pose is advancing: key events go to its event 59.
CInstance* g_SkeletonPosingInstance = nullptr;

void SkeletonRun_PerformEvent(CInstance* instance, const SkeletonHeldEvent& e);
void SkeletonRun_DeliverHeld(CSkeletonInstance* state, CInstance* instance);

float SkeletonRun_RoomSpeed()
{
    return g_RunRoom ? float(g_RunRoom->m_speed) : 30.0f;
}

}  // namespace

float SkeletonRun_GameFps()
{
    if (g_pSkeletonGameFps) return float(g_pSkeletonGameFps());
    if (g_GameHeader.version2 && g_GameHeader.gameSpeed > 0) return float(g_GameHeader.gameSpeed);
    return SkeletonRun_RoomSpeed();
}

float SkeletonRun_GameRate()
{
    return g_GameHeader.version2 ? SkeletonRun_GameFps() : SkeletonRun_RoomSpeed();
}

float SkeletonRun_SpriteRate(const CSprite* sprite)
{
    if (sprite && sprite->m_playbackSpeedType != 1) return sprite->m_playbackSpeed;
    return SkeletonRun_GameFps();
}

CSkeletonInstance* SkeletonRun_Make(const CSkeletonSprite* skeleton)
{
    if (!skeleton || !skeleton->IsValid()) return nullptr;
    auto* state = new CSkeletonInstance;
    state->Build(skeleton->m_data);
    return state;
}

namespace {

// A state made over data that its sprite no longer holds (the sprite was
// replaced or deleted) is dropped and made again; the serial tells data
// read again at the address of freed data from the data the state knew.
CSkeletonInstance* SkeletonRun_For(void*& slot, int32_t spriteIndex)
{
    const CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(spriteIndex));
    auto* state = static_cast<CSkeletonInstance*>(slot);
    if (state && skeleton && skeleton->m_data && state->m_data == skeleton->m_data &&
        state->m_dataSerial == skeleton->m_data->serial)
        return state;
    if (state) SkeletonHit_FreeState(state);
    state = SkeletonRun_Make(skeleton);
    slot = state;
    return state;
}

}  // namespace

CSkeletonInstance* SkeletonRun_Get(CInstance* instance)
{
    return instance ? SkeletonRun_For(instance->m_skeleton, instance->m_spriteIndex) : nullptr;
}

CSkeletonInstance* SkeletonRun_GetForCollision(CInstance* instance)
{
    if (!instance) return nullptr;
    if (instance->m_maskIndex >= 0) return SkeletonRun_For(instance->m_maskSkeleton, instance->m_maskIndex);
    return SkeletonRun_Get(instance);
}

bool SkeletonRun_Pose(CSkeletonInstance* state, CInstance* instance, const CSprite* sprite, float frame, float x,
                      float y, float xScale, float yScale, float angle)
{
    if (!state || !state->m_skeleton) return false;
    // The events may drop the sprite too: its data stays until the pose is over.
    const SkeletonSpriteHold hold;
    Skel_SetYDown(true);
    CInstance* previous = g_SkeletonPosingInstance;
    if (instance) g_SkeletonPosingInstance = instance;
    ++state->m_posing;
    if (instance) SkeletonRun_DeliverHeld(state, instance);
    // Found once the held keys have run: their events may have deleted the
    // instance's sprite (the data drawn stays while held, the record does not).
    if (!sprite && instance) sprite = Sprite_Data(instance->m_spriteIndex);
    bool posed = state->Update(frame, x, y, xScale, yScale, angle, SkeletonRun_SpriteRate(sprite));
    g_SkeletonPosingInstance = previous;
    if (posed || instance) {
        if (instance && !state->m_inUpdateEvent) {
            state->m_inUpdateEvent = true;
            Perform_EventCatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_UPDATE);
            state->m_inUpdateEvent = false;
        }
        state->UpdateBounds();
    }
    // An event that changed the instance's sprite (or ended it) let go of this state.
    if (--state->m_posing == 0 && state->m_freePending) {
        delete state;
        return false;
    }
    return posed;
}

bool SkeletonRun_SetAnimation(CSkeletonInstance* state, const char* name, int32_t track, bool loop,
                              bool imageSpeedZero, bool* kept)
{
    const SkeletonSpriteHold hold;
    ++state->m_posing;
    const bool mixes = state->SetAnimationExt(name, track, loop, imageSpeedZero);
    if (--state->m_posing == 0 && state->m_freePending) {
        delete state;
        *kept = false;
        return mixes;
    }
    *kept = !state->m_freePending && SkeletonRun_HasData(state);
    return mixes;
}

bool SkeletonRun_HasData(const CSkeletonInstance* state)
{
    return state && SkeletonSprite_HoldsData(state->m_data, state->m_dataSerial);
}

void SkeletonRun_OnAnimationEvent(SkelState* state, SkelEventType type, SkelTrackEntry* entry,
                                  const SkelEvent* event)
{
    if (type != SKEL_EVENT_EVENT || !event || !event->data) return;
    SkeletonHeldEvent e{event->data->name, entry ? entry->trackIndex : 0, event->intValue, event->floatValue,
                        !event->stringValue.empty() ? event->stringValue : event->data->stringValue};
    CInstance* instance = g_SkeletonPosingInstance ? g_SkeletonPosingInstance : g_DrawCurrentInstance;
    if (instance) {
        SkeletonRun_PerformEvent(instance, e);
        return;
    }
    // A pose for a collision test or a bounding box: the instance whose state
    // this is gets the key at its next pose (the frame it reached is posed
    // already, so that pose crosses no key of its own).
    auto* owner = state ? static_cast<CSkeletonInstance*>(state->userData) : nullptr;
    if (!owner) return;
    if (owner->m_heldEvents.size() >= kSkeletonHeldEventsMax) owner->m_heldEvents.erase(owner->m_heldEvents.begin());
    owner->m_heldEvents.push_back(std::move(e));
}

namespace {

void SkeletonRun_DeliverHeld(CSkeletonInstance* state, CInstance* instance)
{
    if (state->m_heldEvents.empty()) return;
    const std::vector<SkeletonHeldEvent> held = std::move(state->m_heldEvents);
    state->m_heldEvents.clear();
    for (const SkeletonHeldEvent& e : held) SkeletonRun_PerformEvent(instance, e);
}

void SkeletonRun_PerformEvent(CInstance* instance, const SkeletonHeldEvent& e)
{
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddStringLocked(map, "name", e.name.c_str());
    DsMap_AddRealLocked(map, "track", e.track);
    DsMap_AddRealLocked(map, "integer", e.intValue);
    DsMap_AddRealLocked(map, "float", e.floatValue);
    DsMap_AddStringLocked(map, "string", e.text.c_str());
    const int32_t previous = g_EventDataMap;
    g_EventDataMap = map;
    const uint32_t serial = DsMap_SlotSerial(map);
    Perform_EventCatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_EVENT);
    // The event may have destroyed event_data and made a map of its own in
    // the slot it freed: that one is not for the event's end to destroy.
    DsMap_DestroyIfSerial(map, serial);
    g_EventDataMap = previous == map ? -1 : previous;
}

}  // namespace

void SkeletonRun_DrawBounds(const SkelBounds* bounds)
{
    if (!bounds) return;
    const float l = bounds->minX, t = bounds->minY, r = bounds->maxX, b = bounds->maxY;
    Draw_Line(l, t, l, b);
    Draw_Line(l, b, r, b);
    Draw_Line(r, b, r, t);
    Draw_Line(r, t, l, t);
    for (const std::vector<float>& p : bounds->polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            Draw_Line(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1]);
        }
    }
}

// ---------------------------------------------------------------- collision

namespace {

// Whether the instance still holds the collision state over its sprite's
// data: a key event that reaches the drawing instance during a pose may have
// let go of the state, or deleted the sprite.
bool SkeletonHit_Held(const CInstance* inst, const CSkeletonInstance* s)
{
    return (inst->m_maskIndex >= 0 ? inst->m_maskSkeleton : inst->m_skeleton) == s && SkeletonRun_HasData(s);
}

// The sprite the collision state was made over (the mask's, else the
// instance's own): its rate turns the image frame into track time, as the
// draw's does, so that the pose reached first moves the tracks as far.
const CSprite* SkeletonHit_StateSprite(const CInstance* inst)
{
    return Sprite_Data(inst->m_maskIndex >= 0 ? inst->m_maskIndex : inst->m_spriteIndex);
}

// The frame the collision state is posed at: a skeleton mask keeps to its
// frame 0 (its shape does not follow the instance's image), the instance's
// own skeleton to the image index, read as the draw reads it: taken into
// the animation's frames when their count changed since the last read.
float SkeletonHit_Frame(CInstance* inst)
{
    return inst->m_maskIndex >= 0 ? 0.0f : inst->GetImageIndex();
}

// The collision state s of the instance posed at its frame and transform.
// The pose has no instance of its own: its key events reach the current
// instance (the one posing or drawing) only when that is the instance posed.
// A query made in another instance's draw or key event (collision_point,
// bbox_left) gave that one the keys of this skeleton.
void SkeletonHit_Pose(CInstance* inst, CSkeletonInstance* s)
{
    CInstance* const drawing = g_DrawCurrentInstance;
    CInstance* const posing = g_SkeletonPosingInstance;
    if ((posing ? posing : drawing) != inst) g_DrawCurrentInstance = g_SkeletonPosingInstance = nullptr;
    struct Restore {
        CInstance* drawing;
        CInstance* posing;
        ~Restore()
        {
            g_DrawCurrentInstance = drawing;
            g_SkeletonPosingInstance = posing;
        }
    } const restore{drawing, posing};
    SkeletonRun_Pose(s, nullptr, SkeletonHit_StateSprite(inst), SkeletonHit_Frame(inst), inst->m_x, inst->m_y,
                     inst->m_imageXScale, inst->m_imageYScale, inst->m_imageAngle);
}

// The collision state posed (SkeletonHit_Pose); null without a skeleton or
// when the pose let go of it.
CSkeletonInstance* SkeletonHit_Posed(CInstance* inst)
{
    CSkeletonInstance* s = SkeletonRun_GetForCollision(inst);
    if (!s || !s->m_skeleton) return nullptr;
    SkeletonHit_Pose(inst, s);
    return SkeletonHit_Held(inst, s) ? s : nullptr;
}

// The whole pixels a scan runs over, from lo to hi truncated: bounds of a pose
// scaled past the integer range are held within the 64-bit one rather than
// converted as they are; bounds that are no number scan nothing.
bool SkeletonHit_Span(float lo, float hi, int64_t* first, int64_t* last)
{
    if (lo != lo || hi != hi) return false;
    constexpr double kReach = 9.0e18;
    *first = int64_t(std::clamp(double(lo), -kReach, kReach));
    *last = int64_t(std::clamp(double(hi), -kReach, kReach));
    return true;
}

bool SkeletonHit_Segment(const CSkeletonInstance* s, float x1, float y1, float x2, float y2)
{
    return SkelBounds_IntersectsSegment(s->m_bounds, x1, y1, x2, y2) >= 0;
}


// A source over data its sprite has let go of (replaced or deleted since
// the source's last use) gives no copy: the copy makes its own when needed.
void* SkeletonHit_Copy(const void* state)
{
    const auto* source = static_cast<const CSkeletonInstance*>(state);
    if (!SkeletonSprite_HoldsData(source->m_data, source->m_dataSerial)) return nullptr;
    auto* copy = new CSkeletonInstance;
    copy->CopyFrom(*source);
    return copy;
}

bool SkeletonHit_BBox(CInstance* inst, float out[4])
{
    CSkeletonInstance* s = SkeletonRun_GetForCollision(inst);
    if (!s || !s->m_skeleton) return false;
    SkeletonHit_Pose(inst, s);
    return SkeletonHit_Held(inst, s) && s->GetMinMax(out);
}

bool SkeletonHit_Point(CInstance* inst, float px, float py)
{
    const CSkeletonInstance* s = SkeletonHit_Posed(inst);
    return s && SkelBounds_ContainsPoint(s->m_bounds, px, py) >= 0;
}

bool SkeletonHit_Line(CInstance* inst, float x1, float y1, float x2, float y2)
{
    const CSkeletonInstance* s = SkeletonHit_Posed(inst);
    return s && SkeletonHit_Segment(s, x1, y1, x2, y2);
}

// The diagonal first, then the four sides: a rectangle wholly inside a
// polygon touches none of them and misses.
bool SkeletonHit_Rectangle(CInstance* inst, float x1, float y1, float x2, float y2)
{
    const CSkeletonInstance* s = SkeletonHit_Posed(inst);
    if (!s) return false;
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& g : segments)
        if (SkeletonHit_Segment(s, g[0], g[1], g[2], g[3])) return true;
    return false;
}

bool SkeletonHit_Ellipse(CInstance* inst, float l, float t, float r, float b)
{
    const CSkeletonInstance* s = SkeletonHit_Posed(inst);
    if (!s || s->m_bounds->polygons.empty()) return false;
    const SkelBounds& bounds = *s->m_bounds;
    const float cx = (l + r) / 2, cy = (t + b) / 2, hw = (r - l) / 2, hh = (b - t) / 2;
    const float bw = bounds.maxX - bounds.minX, bh = bounds.maxY - bounds.minY;
    int64_t i0, i1, j0, j1;
    if (!SkeletonHit_Span(std::max(bounds.minX, l), std::min(bounds.maxX, r), &i0, &i1) ||
        !SkeletonHit_Span(std::max(bounds.minY, t), std::min(bounds.maxY, b), &j0, &j1))
        return false;
    // The bounds are in room pixels, already scaled and turned with the
    // instance: each pixel is held to their box as it stands, whatever the
    // instance's scale and angle.
    const double left = std::trunc(double(bounds.minX - 0.5f)), top = std::trunc(double(bounds.minY - 0.5f));
    for (int64_t i = i0; i <= i1; ++i)
        for (int64_t j = j0; j <= j1; ++j) {
            const float u = (float(i) - cx) / hw, v = (float(j) - cy) / hh;
            if (!(u * u + v * v <= 1)) continue;
            const double p = double(i) - left, q = double(j) - top;
            if (!(p >= 0 && p < bw && q >= 0 && q < bh)) continue;
            if (SkelBounds_ContainsPoint(&bounds, float(i), float(j)) >= 0) return true;
        }
    return false;
}

// Pixels of the overlap where the other instance's mask is set and the
// bounds hold the pixel.
bool SkeletonHit_Sprite(CInstance* inst, CInstance* other)
{
    const CSkeletonInstance* s = SkeletonHit_Posed(inst);
    const int32_t index = other->m_maskIndex >= 0 ? other->m_maskIndex : other->m_spriteIndex;
    const CSprite* sprite = Sprite_Data(index);
    if (!s || !sprite || sprite->m_frameCount <= 0 || s->m_bounds->polygons.empty()) return false;
    const SkelBounds& bounds = *s->m_bounds;
    // The other's frame as drawing picks the frame it shows (NaN is frame 0,
    // an index past the int32 range keeps its whole value), wrapped into the frames.
    const uint8_t* mask = sprite->GetMaskData(sprite->WrapFrame(VM_TruncHeld64(other->m_imageIndex)));
    const float phi = -other->m_imageAngle * 0.017453292f;
    const float sn = std::sin(phi), cs = std::cos(phi);
    int64_t i0, i1, j0, j1;
    if (!SkeletonHit_Span(std::max(bounds.minX, other->m_bboxLeft), std::min(bounds.maxX, other->m_bboxRight), &i0,
                          &i1) ||
        !SkeletonHit_Span(std::max(bounds.minY, other->m_bboxTop), std::min(bounds.maxY, other->m_bboxBottom), &j0,
                          &j1))
        return false;
    for (int64_t i = i0; i <= i1; ++i)
        for (int64_t j = j0; j <= j1; ++j) {
            const float di = float(i) - other->m_x, dj = float(j) - other->m_y;
            // Mask pixels truncated toward zero. A scale of 0 takes every
            // point to no number, and a tiny one past any pixel: neither is on the mask.
            const float fx = (dj * sn + di * cs) / other->m_imageXScale + float(sprite->m_xOrigin);
            const float fy = (dj * cs - di * sn) / other->m_imageYScale + float(sprite->m_yOrigin);
            if (!(fx > -1 && fy > -1 && fx < float(sprite->m_width) && fy < float(sprite->m_height))) continue;
            const int32_t mx = int32_t(fx), my = int32_t(fy);
            if ((!mask || sprite->TestMaskBit(mx, my, mask)) &&
                SkelBounds_ContainsPoint(&bounds, float(i), float(j)) >= 0)
                return true;
        }
    return false;
}

// Any edge of the other's polygons crossing these bounds.
bool SkeletonHit_Skeleton(CInstance* a, CInstance* b)
{
    const CSkeletonInstance* sa = SkeletonHit_Posed(a);
    const CSkeletonInstance* sb = SkeletonHit_Posed(b);
    // The second pose may have let go of the first state.
    if (!sa || !sb || !SkeletonHit_Held(a, sa)) return false;
    for (const std::vector<float>& p : sb->m_bounds->polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            if (SkeletonHit_Segment(sa, p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1])) return true;
        }
    }
    return false;
}

void SkeletonHit_FreeState(void* state)
{
    auto* s = static_cast<CSkeletonInstance*>(state);
    if (s->m_posing > 0) s->m_freePending = true;
    else delete s;
}

// Frame counts of skeletal sprites: an instance's runs over the animation on
// its track 0, a sprite's (layer elements) over the animation a new state
// plays, its first. Both count frames at the sprite's rate, as the pose does.
bool SkeletonRun_TrackFrames(CInstance* instance, float* frames)
{
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    if (sprite == nullptr || sprite->m_kind != SPRITE_KIND_SKELETON) return false;
    const CSkeletonInstance* state = SkeletonRun_Get(instance);
    *frames = state ? state->GetTrackDuration(0, SkeletonRun_SpriteRate(sprite)) : 0;
    return true;
}

void SkeletonRun_ScaleFrame(CInstance* instance, float factor)
{
    auto* state = static_cast<CSkeletonInstance*>(instance->m_skeleton);
    if (state) state->m_lastFrame *= factor;
}

int32_t SkeletonRun_SpriteFrames(const CSprite* sprite)
{
    const CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!skeleton || !skeleton->m_data || skeleton->m_data->animations.empty()) return 0;
    const float frames = skeleton->m_data->animations.front().duration * SkeletonRun_SpriteRate(sprite);
    if (!(frames > 0)) return 0;
    return VM_TruncHeld32(frames);
}

}  // namespace

void SkeletonRun_Install()
{
    g_SkeletonCollisionTests.freeState = SkeletonHit_FreeState;
    g_SkeletonCollisionTests.copyState = SkeletonHit_Copy;
    g_SkeletonCollisionTests.bbox = SkeletonHit_BBox;
    g_SkeletonCollisionTests.point = SkeletonHit_Point;
    g_SkeletonCollisionTests.line = SkeletonHit_Line;
    g_SkeletonCollisionTests.rectangle = SkeletonHit_Rectangle;
    g_SkeletonCollisionTests.ellipse = SkeletonHit_Ellipse;
    g_SkeletonCollisionTests.sprite = SkeletonHit_Sprite;
    g_SkeletonCollisionTests.skeleton = SkeletonHit_Skeleton;
    g_pSkeletonTrackFrames = SkeletonRun_TrackFrames;
    g_pSkeletonScaleFrame = SkeletonRun_ScaleFrame;
    g_pSpriteSkeletonFrames = SkeletonRun_SpriteFrames;
    SkeletonDraw_Install();
}
