/*
 * Keeps the playing state of one skeletal sprite: a skeleton to pose, its animation tracks, a
 * skin, custom attachments and collision bounds, built on sprite data that it refers to but does
 * not free. Build must succeed before the rest has anything to work on. Setters change the state
 * and mostly raise m_dirty or m_changed, which make the next Update pose again even if frame and
 * place are the same. Update turns the difference between two frames into a time step, moves the
 * tracks, applies them and recomputes the bones. The draw angle is not part of that pose: it is
 * stored, and UpdateBounds turns its polygons by it afterwards.
 */
#include "sprites/Sprite_SkeletonInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/VM_Trunc.h"
#include "objects/Geometry.h"
#include "platform/Console.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Skeleton.h"

namespace {

// The entries a track mixes from step back with it at their own time scale,
// never before their start, while the mix itself goes on by the step's size.
void Skeleton_ShiftMixingFrom(SkelTrackEntry* entry, float delta)
{
    SkelTrackEntry* from = entry->mixingFrom;
    if (!from) return;
    // The chain of mixes is followed to its oldest entry first, so each one still fading out steps
    // back too.
    Skeleton_ShiftMixingFrom(from, delta);
    // An entry at 0.3 stepped by -0.5 at time scale 1 would reach -0.2 and is held at 0; unlike
    // the main entry, it does not wrap round.
    from->trackTime = std::fmax(from->trackTime + delta * from->timeScale, 0.0f);
    // No key events for the stretch stepped back over.
    if (from->lastTrackTime >= 0) from->lastTrackTime = from->trackTime;
    // The size of the step is added whatever its sign, so a crossfade also completes while the
    // animation runs backwards.
    entry->mixTime += std::fabs(delta);
}

// Moves one track back by hand for Update, which then advances the state by zero. An unused track
// is null and is passed over.
void SkeletonInstance_ShiftTrack(SkelTrackEntry* entry, float delta)
{
    if (!entry) return;
    entry->trackTime += delta;
    Skeleton_ShiftMixingFrom(entry, delta);
    if (entry->trackTime < 0) {
        const float duration = entry->animation ? entry->animation->duration : 0;
        // A looping track wraps to its end: with duration 2, a time of -0.5 becomes 1.5. One that
        // does not loop, or has no length, stops at 0.
        entry->trackTime = entry->loop && duration > 0 ? duration - std::fmod(-entry->trackTime, duration) : 0;
    }
    // Moving the last time along keeps key events from firing for the stretch jumped over; a
    // negative last time is left as it is.
    if (entry->lastTrackTime >= 0) entry->lastTrackTime = entry->trackTime;
}

// A custom attachment's atlas: its page's reference is ours, its texture not.
void SkeletonCustomAtlas_Free(SkelAtlas* atlas)
{
    if (!atlas) return;
    for (SkelAtlasPage& page : atlas->pages) {
        // rendererObject has no type of its own, so the cast names the type CreateRegionAttachment
        // allocated. It is cleared before the atlas is freed so that no dangling pointer stays in
        // the page.
        delete static_cast<SkeletonPageRef*>(page.rendererObject);
        page.rendererObject = nullptr;
    }
    SkelAtlas_Free(atlas);
}

// Turns null into an empty string, since %s and the slot lookups by name need a real one.
const char* SkeletonInstance_Text(const char* s)
{
    return s ? s : "";
}

}  // namespace

void CSkeletonInstance::Build(const SkelData* data)
{
    // Rebuilding drops everything the instance held, custom attachments and skin included.
    Free();
    m_data = data;
    // The serial is kept apart from the pointer so that SetCustomSkin can tell whether a skin
    // object was made from this same data.
    m_dataSerial = data ? data->serial : 0;
    m_skeleton = Skel_Create(data);
    if (!m_skeleton) return;
    m_stateData = SkelStateData_Create(data);
    m_state = SkelState_Create(m_stateData);
    // The listener gets back to this instance through userData; both are set before the first
    // animation starts.
    m_state->userData = this;
    m_state->listener = g_pSkeletonAnimationEvent;
    if (!data->animations.empty()) SetAnimation(nullptr, true);
    SetSkin(nullptr);
    m_bounds = new SkelBounds;
}

void CSkeletonInstance::Free()
{
    // The skin goes first, while the skeleton it must be taken off still exists. The track state
    // is likewise freed before the state data it was created with.
    ReleaseCustomSkin();
    for (size_t i = 0; i < m_customAttachments.size(); ++i) {
        SkelAttachment_Free(m_customAttachments[i]);
        SkeletonCustomAtlas_Free(m_customAtlases[i]);
    }
    m_customAttachments.clear();
    m_customAtlases.clear();
    SkelState_Free(m_state);
    SkelStateData_Free(m_stateData);
    Skel_Free(m_skeleton);
    delete m_bounds;
    m_state = nullptr;
    m_stateData = nullptr;
    m_skeleton = nullptr;
    m_bounds = nullptr;
    m_currentAnimation = nullptr;
    m_heldEvents.clear();
}

// True means that a mix from the previous animation has begun. False covers both a failure and a
// switch without a mix, so it can't be read as an error.
bool CSkeletonInstance::SetAnimation(const char* name, bool loop, bool imageSpeedZero)
{
    if (!m_state) return false;
    const SkelAnimation* animation = name ? SkelData_FindAnimation(m_data, name)
                                          : (m_data->animations.empty() ? nullptr : &m_data->animations[0]);
    if (!animation) return false;
    SkelTrackEntry* current = SkelState_GetCurrent(m_state, 0);
    // Where the pair has no mix time, an empty animation is put in between, so the new entry
    // follows that one and not the old animation.
    if (current && SkelStateData_GetMix(m_stateData, current->animation, animation) == 0) {
        SkelState_SetEmptyAnimation(m_state, 0, 0);
        if (imageSpeedZero) SkelState_Update(m_state, 0.001f);
    }
    SkelTrackEntry* entry = SkelState_SetAnimation(m_state, 0, animation, loop);
    m_currentAnimation = animation;
    // Without a mix the frame count starts afresh, and the dirty flag forces a pose. During a mix
    // m_lastFrame is kept, so the next step is measured from the frame last shown.
    if (!entry || entry->mixDuration == 0) {
        m_lastFrame = 0;
        m_dirty = true;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetSkin(const char* name)
{
    if (!m_skeleton) return false;
    // A name the data lacks, or no name without a default skin, keeps the
    // skin shown (a skin object too).
    SkelSkin* skin = name ? SkelData_FindSkin(m_data, name) : m_data->defaultSkin;
    if (!skin) return false;
    // Comes before the comparison because releasing a skin object leaves the skeleton without a
    // skin, so the named skin is then really set. If the skin is already shown, the slots are not
    // reset and keep their attachments.
    ReleaseCustomSkin();
    if (m_skeleton->skin == skin) return true;
    Skel_SetSkin(m_skeleton, skin);
    Skel_SetSlotsToSetupPose(m_skeleton);
    m_changed = true;
    return true;
}

// Length in frames: 2 seconds at rate 30 give 60. An empty track gives 0.
float CSkeletonInstance::GetTrackDuration(int32_t track, float rate) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    if (!entry || !entry->animation) return 0;
    return entry->animation->duration * rate;
}

// Returns true when a new pose was made, and false when there is no skeleton or nothing has
// changed. The angle is compared and stored but not given to the skeleton, since drawing and
// bounds apply it themselves.
bool CSkeletonInstance::Update(float frame, float x, float y, float xScale, float yScale, float angle, float rate)
{
    if (!m_skeleton) return false;
    // Frames within the comparison epsilon (math_set_epsilon) are the same frame.
    const bool frameChanged = std::fabs(double(m_lastFrame) - double(frame)) > g_CompareEpsilon;
    if (!m_dirty && !m_changed && !frameChanged && x == m_skeleton->x && y == m_skeleton->y &&
        xScale == m_skeleton->scaleX && yScale == m_skeleton->scaleY && angle == m_lastAngle)
        return false;
    // Key events reach script, which may drop the sprite whose data this reads.
    const SkeletonSpriteHold hold;
    const float d = GetTrackDuration(0, rate);
    // Both frames are brought into one pass of the animation: with d = 60, a step from 58 to 61
    // gives w = 58 and v = 1.
    float v = Float_WrapMod(frame, d);
    float w = Float_WrapMod(m_lastFrame, d);
    // The frame counts as reached before the tracks move: their key events
    // run script that may pose this skeleton again (a point query, a
    // collision check), and that pose is to find the tracks there already.
    const bool dirty = m_dirty;
    m_dirty = m_changed = false;
    // Uses the flag saved above, as the member has been cleared by now. With no length on track 0
    // there are no frames to measure a step by, so the state advances a fixed second.
    if (dirty && d == 0) {
        SkelState_Update(m_state, 1);
    } else if (frameChanged && w != v && rate > 0) {
        // A difference of half the length or more is taken for a wrap and recorded as direction 0:
        // from 58 to 1 with d = 60, 57 is not below 30.
        const int32_t direction = 0.5f * d > std::fabs(v - w) ? (w < v ? 1 : (w > v ? -1 : 0)) : 0;
        // A step that wrapped around goes on in the direction the last one had.
        if (m_lastDirection < 0 && w < v) w += d;
        // After forward steps the example's v becomes 61, so the step is 3 frames and not -57. The
        // line above does the same for backward steps by raising w.
        if (m_lastDirection > 0 && w > v) v += d;
        float delta = (v - w) / rate;
        // Written as a negation so that NaN comes here too; a step that is not finite counts as 0.
        // Backward steps are made by SkeletonInstance_ShiftTrack, and the state is then updated by
        // 0.
        if (!(delta >= 0)) {
            for (SkelTrackEntry* entry : m_state->tracks) SkeletonInstance_ShiftTrack(entry, std::isfinite(delta) ? delta : 0);
            delta = 0;
        }
        m_lastDirection = direction;
        m_lastFrame = frame;
        SkelState_Update(m_state, delta);
    }
    SkelState_Apply(m_state, m_skeleton);
    // Place and scale must be set before the world transform, which works them into the bones.
    m_skeleton->x = x;
    m_skeleton->y = y;
    m_skeleton->scaleX = xScale;
    m_skeleton->scaleY = yScale;
    Skel_UpdateWorldTransform(m_skeleton);
    m_lastAngle = angle;
    // Cleared a second time, as script run by key events may have raised the flags since the
    // first.
    m_dirty = m_changed = false;
    return true;
}

namespace {

// The sign tells which side of the line from a to b the point is on, and 0 means on the line. For
// a = (0, 0), b = (10, 0) and the point (5, 5) it is 5 * 0 - 5 * 10 = -50.
float SkeletonInstance_Cross(const float* a, const float* b, float px, float py)
{
    return (px - a[0]) * (b[1] - a[1]) - (py - a[1]) * (b[0] - a[0]);
}

// Inside a convex outline of n points (corner(i) gives point i's x, y pair,
// in order) when the point lies on the same side of every edge, the closing
// one included: either winding, so that a pose mirrored by a negative scale
// covers what it shows.
template <typename Corner>
bool SkeletonInstance_Inside(Corner corner, size_t n, float px, float py)
{
    if (n < 2) return false;
    bool negative = true, positive = true;
    // Stops as soon as neither sign can hold for every edge. A point exactly on an edge gives 0,
    // which fails both tests, so the outline itself counts as outside.
    for (size_t i = 0; i < n && (negative || positive); ++i) {
        const float c = SkeletonInstance_Cross(corner(i), corner((i + 1) % n), px, py);
        negative = negative && c < 0;
        positive = positive && c > 0;
    }
    return negative || positive;
}

bool SkeletonInstance_Hits(const Skel* skeleton, const SkelSlot& slot, float px, float py, std::vector<float>& v)
{
    const SkelAttachment* a = slot.attachment;
    // The buffer is sized and cleared for each slot. A region reads four corners, so its length
    // must be at least 8 floats.
    v.assign(size_t(a->worldVerticesLength), 0.0f);
    if (a->type == SKEL_REGION) {
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        return SkeletonInstance_Inside([&v](size_t i) { return &v[i * 2]; }, 4, px, py);
    }
    if (a->type == SKEL_BOUNDINGBOX) {
        const size_t n = v.size() / 2;
        if (n < 2) return false;
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        return SkeletonInstance_Inside([&v](size_t i) { return &v[i * 2]; }, n, px, py);
    }
    if (a->type == SKEL_MESH) {
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        // Each triangle is tested by itself, because a mesh outline need not be convex. An
        // incomplete group of indices at the end is ignored.
        for (size_t t = 0; t + 2 < a->triangles.size(); t += 3) {
            const auto corner = [&](size_t i) { return &v[a->triangles[t + i] * 2u]; };
            if (SkeletonInstance_Inside(corner, 3, px, py)) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> SkeletonInstance_FindSlotsAtPoint(const CSkeletonInstance& instance, float px, float py)
{
    std::vector<std::string> names;
    const Skel* skeleton = instance.m_skeleton;
    if (!skeleton) return names;
    std::vector<float> scratch;
    // Draw order runs from back to front, so going through it in reverse lists the topmost slot
    // first. The vertices carry no draw angle, so the point must be given as if the sprite were
    // not turned.
    for (auto it = skeleton->drawOrder.rbegin(); it != skeleton->drawOrder.rend(); ++it) {
        const SkelSlot& slot = skeleton->slots[size_t(*it)];
        if (slot.attachment && SkeletonInstance_Hits(skeleton, slot, px, py, scratch))
            names.push_back(slot.data->name);
    }
    return names;
}

int32_t Skeleton_AnimationFrames(const SkelData* data, const char* name, float rate)
{
    const SkelAnimation* animation = SkelData_FindAnimation(data, name);
    if (!animation) return 0;
    // Adding a half before cutting rounds to the nearest frame: 1.26 seconds at rate 30 is 37.8,
    // then 38.3, then 38.
    return VM_TruncHeld32(rate * animation->duration + 0.5f);
}

// ---------------------------------------------------------------- tracks

bool CSkeletonInstance::SetAnimationExt(const char* name, int32_t track, bool loop, bool imageSpeedZero)
{
    // Track 0 goes its own way because m_currentAnimation, m_lastFrame and the dirty flag describe
    // that track. On other tracks a null name is refused and does not select the first animation.
    if (track == 0) return SetAnimation(name, loop, imageSpeedZero);
    if (!m_state || !name || track < 0) return false;
    const SkelAnimation* animation = SkelData_FindAnimation(m_data, name);
    if (!animation) return false;
    SkelTrackEntry* current = SkelState_GetCurrent(m_state, track);
    if (current && SkelStateData_GetMix(m_stateData, current->animation, animation) == 0) {
        SkelState_SetEmptyAnimation(m_state, track, 0);
        if (imageSpeedZero) SkelState_Update(m_state, 0.001f);
    }
    // The next pose shows it even where the frame stands still (track 0's
    // frame state is left as it is).
    if (SkelState_SetAnimation(m_state, track, animation, loop)) m_changed = true;
    // False here even when the animation was set; a mix is reported for track 0 only.
    return false;
}

void CSkeletonInstance::ClearTrack(int32_t track)
{
    SkelState_ClearTrack(m_state, track);
}

// Sets how long the change between two animations takes. A duration of 0 makes SetAnimation go
// through the empty animation instead of mixing.
void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration)
{
    if (m_stateData) SkelStateData_SetMixByName(m_stateData, from, to, duration);
}

// An empty track gives an empty string, which is how CopyFrom tells that nothing plays.
std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    return entry && entry->animation ? entry->animation->name : std::string();
}

float CSkeletonInstance::GetTrackFrame(int32_t track, float gameRate) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    // The negated test turns away a NaN rate along with zero and negative ones.
    if (!entry || !entry->animation || !(gameRate > 0)) return 0;
    // The track's time can run past the end, so it is wrapped: time 2.5 at rate 30 is frame 75,
    // and with a length of 60 frames that is 15.
    return Float_WrapMod(gameRate * entry->trackTime, gameRate * entry->animation->duration);
}

void CSkeletonInstance::SetTrackFrame(int32_t track, float frame, float gameRate)
{
    SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    // A frame that is no finite number has no place on the track: the track keeps its time.
    if (!entry || !entry->animation || !(gameRate > 0) || !std::isfinite(frame)) return;
    // The reverse of GetTrackFrame: frame 75 of 60 wraps to 15, which at rate 30 is time 0.5.
    entry->trackTime = Float_WrapMod(frame, gameRate * entry->animation->duration) / gameRate;
    // The jump fires no key events for the stretch skipped.
    if (entry->lastTrackTime >= 0) entry->lastTrackTime = entry->trackTime;
    // Re-posed where the track now stands: the settling step of a dirty pose
    // without a track 0 length would carry it a second past the frame set.
    m_changed = true;
}

// A looping track never counts as finished, and neither does an empty one. An entry without an
// animation has length 0 and is finished from time 0 on.
bool CSkeletonInstance::IsTrackFinished(int32_t track) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    if (!entry || entry->loop) return false;
    return entry->trackTime >= (entry->animation ? entry->animation->duration : 0);
}

bool CSkeletonInstance::IsTrackLooping(int32_t track) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    return entry && entry->loop;
}

std::vector<float> CSkeletonInstance::GetEventFrames(const char* animationName, const char* event,
                                                     float gameRate) const
{
    std::vector<float> frames;
    const SkelAnimation* animation = m_data ? SkelData_FindAnimation(m_data, animationName) : nullptr;
    if (!animation) {
        ErrorConsole_Output("WARNING: Could not find animation \"%s\"\n", animationName);
        return frames;
    }
    if (animation->timelines.empty()) {
        ErrorConsole_Output("WARNING: Animation \"%s\" has no timelines\n", animationName);
        return frames;
    }
    const SkelTimeline* events = nullptr;
    // Only the first event timeline is read.
    for (const SkelTimeline& t : animation->timelines)
        if (t.type == SKEL_TL_EVENT) {
            events = &t;
            break;
        }
    if (!events) {
        ErrorConsole_Output("WARNING: Could not find any events in animation \"%s\"\n", animationName);
        return frames;
    }
    // Keys with a negative event index are skipped, as they have no entry in the event table. A
    // key at 0.5 seconds gives frame 15 at rate 30; frames are not rounded.
    for (const SkelKey& key : events->keys)
        if (key.event >= 0 && m_data->events[size_t(key.event)].name == event) frames.push_back(gameRate * key.time);
    if (frames.empty())
        ErrorConsole_Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event,
                            animationName);
    return frames;
}

// ---------------------------------------------------------------- bounds

void CSkeletonInstance::UpdateBounds()
{
    if (!m_skeleton || !m_bounds) return;
    // Bones' y axis down, as every pose has it (also before the first pose).
    Skel_SetYDown(true);
    Skel_UpdateWorldTransform(m_skeleton);
    // Refills the polygons from the skeleton on each call. The loop below turns them in place, so
    // working on the old ones would turn them twice.
    SkelBounds_Update(m_bounds, m_skeleton);
    const float t = Geometry_Radians(-m_lastAngle);
    const float c = std::cos(t), s = std::sin(t);
    const float ox = m_skeleton->x, oy = m_skeleton->y;
    bool any = false;
    for (std::vector<float>& polygon : m_bounds->polygons)
        for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
            // Turned about the skeleton's position by the same formula DrawSkeleton uses, so the
            // outlines match the drawn sprite.
            const float px = polygon[i] - ox, py = polygon[i + 1] - oy;
            const float x = c * px - s * py + ox, y = s * px + c * py + oy;
            polygon[i] = x;
            polygon[i + 1] = y;
            // The first turned point replaces the box left by SkelBounds_Update, which belongs to
            // the unturned polygons. If there are no points, that box stays.
            if (!any) {
                m_bounds->minX = m_bounds->maxX = x;
                m_bounds->minY = m_bounds->maxY = y;
                any = true;
            }
            m_bounds->minX = std::fmin(m_bounds->minX, x);
            m_bounds->maxX = std::fmax(m_bounds->maxX, x);
            m_bounds->minY = std::fmin(m_bounds->minY, y);
            m_bounds->maxY = std::fmax(m_bounds->maxY, y);
        }
}

// The order is minX, minY, maxX, maxY, as of the last bounds update. With no polygons it returns
// false and leaves out untouched.
bool CSkeletonInstance::GetMinMax(float out[4]) const
{
    if (!m_bounds || m_bounds->polygons.empty()) return false;
    out[0] = m_bounds->minX;
    out[1] = m_bounds->minY;
    out[2] = m_bounds->maxX;
    out[3] = m_bounds->maxY;
    return true;
}

// ---------------------------------------------------------------- skins

std::string CSkeletonInstance::GetSkin() const
{
    return m_skeleton && m_skeleton->skin ? m_skeleton->skin->name : std::string();
}

// An owning object frees the skin itself. The serial ties the skin to the data it was built from,
// with 0 for no data.
CSkeletonSkin::CSkeletonSkin(SkelSkin* skin, bool owns, const SkelData* data)
    : ZBObjectBase(0, VALUE_UNSET), m_skin(skin), m_owns(owns), m_dataSerial(data ? data->serial : 0)
{
    Register(OBJECT_KIND_SKELETON_SKIN);
    m_className = "SkeletonSkin";
}

CSkeletonSkin::~CSkeletonSkin()
{
    if (m_owns) SkelSkin_Free(m_skin);
    m_skin = nullptr;
}

void CSkeletonSkin::PreFree()
{
    if (m_owns) SkelSkin_Free(m_skin);
    m_skin = nullptr;
    // Ownership is given up here so that the destructor does not free the skin again; with m_skin
    // null, SetCustomSkin also refuses the object.
    m_owns = false;
    ZBObjectBase::PreFree();
}

CSkeletonSkin* SkeletonSkin_FromValue(const RValue* value)
{
    if (KindOf(value) != VALUE_STRUCT || !value->pObj || value->pObj->m_kind != OBJECT_KIND_SKELETON_SKIN)
        return nullptr;
    return static_cast<CSkeletonSkin*>(value->pObj);
}

// Merges the named skins into a new one owned by the returned object. A name the data lacks is
// reported and left out, so the result may have fewer attachments than asked for, or none.
CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const std::vector<std::string>& skins) const
{
    SkelSkin* skin = SkelSkin_Create(name);
    for (const std::string& n : skins) {
        const SkelSkin* found = m_data ? SkelData_FindSkin(m_data, n.c_str()) : nullptr;
        if (found) SkelSkin_AddSkin(skin, found);
        else ErrorConsole_Output("Skin %s not found in skeleton\n", n.c_str());
    }
    return new CSkeletonSkin(skin, true, m_data);
}

// The last instance that stops showing a skin object lets the collector have it.
void CSkeletonInstance::ReleaseCustomSkin()
{
    if (!m_customSkin) return;
    // The skeleton lets go of the skin before the collector may take the object that owns it.
    if (m_skeleton) Skel_SetSkin(m_skeleton, nullptr);
    CSkeletonSkin* skin = m_customSkin;
    m_customSkin = nullptr;
    // The count is the number of instances showing the object. With two of them, the first release
    // leaves 1 and the root stays; the second reaches 0 and removes it.
    if (skin->m_useCount > 0 && --skin->m_useCount == 0) GC_RemoveRoot(skin);
}

void CSkeletonInstance::SetCustomSkin(CSkeletonSkin* skin)
{
    // Showing the skin already shown ends here, so the use count does not grow without a matching
    // release.
    if (!m_skeleton || !skin || !skin->m_skin || m_skeleton->skin == skin->m_skin) return;
    // Its attachments belong to another skeleton (their slots and bones are not these).
    if (!m_data || skin->m_dataSerial != m_dataSerial) {
        ErrorConsole_Output("WARNING: Skin \"%s\" was made for another skeleton\n", skin->m_skin->name.c_str());
        return;
    }
    if (skin->m_useCount++ == 0) GC_AddRoot(skin);  // before the release: the same object may be shown again
    ReleaseCustomSkin();
    m_customSkin = skin;
    Skel_SetSkin(m_skeleton, skin->m_skin);
    Skel_SetSlotsToSetupPose(m_skeleton);
    m_changed = true;
}

// ---------------------------------------------------------------- attachments

void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool customOnly)
{
    if (!m_skeleton) {
        ErrorConsole_Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                            SkeletonInstance_Text(name), SkeletonInstance_Text(slotName));
        return;
    }
    // A skin is required even to empty a slot with a null name.
    if (!m_skeleton->skin) {
        ErrorConsole_Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                            SkeletonInstance_Text(name), SkeletonInstance_Text(slotName));
        return;
    }
    const int32_t slot = Skel_FindSlot(m_skeleton, SkeletonInstance_Text(slotName));
    if (slot < 0) return;
    SkelSlot& s = m_skeleton->slots[size_t(slot)];
    if (!name) {
        s.attachment = nullptr;
        m_changed = true;
        return;
    }
    SkelAttachment* found = nullptr;
    // The skin shown is searched first, then the data's other skins, then the custom attachments.
    // A custom one that shares its name with a skin's attachment for this slot is therefore
    // reached only with customOnly.
    if (!customOnly) {
        found = SkelSkin_GetAttachment(m_skeleton->skin, slot, name);
        for (size_t i = 0; !found && i < m_data->skins.size(); ++i)
            if (m_data->skins[i] != m_skeleton->skin) found = SkelSkin_GetAttachment(m_data->skins[i], slot, name);
    }
    for (size_t i = 0; !found && i < m_customAttachments.size(); ++i)
        if (m_customAttachments[i]->name == name) found = m_customAttachments[i];
    // An unknown name leaves the slot showing what it did.
    if (!found) return;
    s.attachment = found;
    m_changed = true;
}

// An empty string can mean no skeleton, an unknown slot or a slot with nothing in it.
std::string CSkeletonInstance::GetAttachment(const char* slotName) const
{
    if (!m_skeleton) return std::string();
    const int32_t slot = Skel_FindSlot(m_skeleton, slotName);
    if (slot < 0 || !m_skeleton->slots[size_t(slot)].attachment) return std::string();
    return m_skeleton->slots[size_t(slot)].attachment->name;
}

bool CSkeletonInstance::FindAttachment(const char* slotName, const char* name, bool customOnly) const
{
    if (!m_data || !name) return false;
    if (!customOnly) {
        const int32_t slot = SkelData_FindSlot(m_data, SkeletonInstance_Text(slotName));
        for (const SkelSkin* skin : m_data->skins)
            if (SkelSkin_GetAttachment(skin, slot, name)) return true;
    }
    // Custom attachments belong to no slot, so a matching name is enough whatever slot was asked
    // about.
    for (const SkelAttachment* a : m_customAttachments)
        if (a->name == name) return true;
    return false;
}

// Must run before the old attachment is freed, or slots would keep pointing at freed memory. A
// null replacement empties them.
void CSkeletonInstance::ReplaceAttachmentInSlots(const SkelAttachment* old, SkelAttachment* replacement)
{
    if (!m_skeleton) return;
    for (SkelSlot& slot : m_skeleton->slots)
        if (slot.attachment == old) slot.attachment = replacement;
}

bool CSkeletonInstance::CreateRegionAttachment(const char* name, const char* pageName, int32_t textureId,
                                               int32_t textureWidth, int32_t textureHeight, int32_t width,
                                               int32_t height, float u, float v, float u2, float v2, float x,
                                               float y, float xScale, float yScale, float rotation, SkelColor colour,
                                               bool replace, int32_t sprite, int32_t frame)
{
    // An index equal to the size stands for not found. A clash without replace is turned down
    // before anything is allocated.
    size_t existing = m_customAttachments.size();
    for (size_t i = 0; i < m_customAttachments.size(); ++i)
        if (m_customAttachments[i]->name == name) existing = i;
    if (existing < m_customAttachments.size() && !replace) {
        Error_Report("Custom attachment with name '%s' already exists", name);
        return false;
    }
    auto* ref = new SkeletonPageRef;
    ref->textureId = textureId;
    // The page refers to a texture held elsewhere, so freeing this attachment must not free the
    // texture.
    ref->notOwned = 1;
    ref->sprite = sprite;
    ref->frame = frame;
    SkelAtlas* atlas = SkelAtlas_MakeSingle(pageName, textureWidth, textureHeight, ref);
    SkelAtlasRegion& region = atlas->regions[0];
    region.name = name;
    // Sizes are held to at least 1, so a width or height of 0 or less becomes 1.
    region.width = region.originalWidth = std::max(width, 1);
    region.height = region.originalHeight = std::max(height, 1);
    region.u = u, region.v = v, region.u2 = u2, region.v2 = v2;
    SkelAttachment* a = SkelAttachment_MakeRegion(atlas, name, name);
    a->x = x, a->y = y, a->scaleX = xScale, a->scaleY = yScale, a->rotation = rotation;
    a->color = colour;
    // Run once position, scale and rotation are set, because the corner offsets are worked out
    // from them.
    SkelAttachment_UpdateOffset(a);
    if (existing < m_customAttachments.size()) {
        // Slots move to the new attachment first, then the old one is freed, and last the atlas it
        // was made from. Both lists change at the same index, which keeps each attachment paired
        // with its atlas.
        ReplaceAttachmentInSlots(m_customAttachments[existing], a);
        SkelAttachment_Free(m_customAttachments[existing]);
        SkeletonCustomAtlas_Free(m_customAtlases[existing]);
        m_customAttachments[existing] = a;
        m_customAtlases[existing] = atlas;
    } else {
        m_customAttachments.push_back(a);
        m_customAtlases.push_back(atlas);
    }
    m_changed = true;
    return true;
}

bool CSkeletonInstance::DestroyAttachment(const char* name)
{
    for (size_t i = 0; i < m_customAttachments.size(); ++i) {
        if (m_customAttachments[i]->name != name) continue;
        ReplaceAttachmentInSlots(m_customAttachments[i], nullptr);
        SkelAttachment_Free(m_customAttachments[i]);
        SkeletonCustomAtlas_Free(m_customAtlases[i]);
        // Both lists lose the same index to stay in step. The loop returns straight after, so the
        // shifted elements are not walked over.
        m_customAttachments.erase(m_customAttachments.begin() + ptrdiff_t(i));
        m_customAtlases.erase(m_customAtlases.begin() + ptrdiff_t(i));
        m_changed = true;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- slots

namespace {

SkelSlot* SkeletonInstance_Slot(Skel* skeleton, const char* name)
{
    const int32_t index = skeleton ? Skel_FindSlot(skeleton, SkeletonInstance_Text(name)) : -1;
    return index < 0 ? nullptr : &skeleton->slots[size_t(index)];
}

int64_t SkeletonInstance_Byte(float v)
{
    return int64_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f);
}

}  // namespace

// Packs the colour with red lowest and the top byte full: pure red gives 0xFF0000FF. The 64-bit
// result keeps that positive, so -1 is free to mean an unknown slot.
int64_t CSkeletonInstance::GetSlotColour(const char* slot) const
{
    const SkelSlot* s = SkeletonInstance_Slot(m_skeleton, slot);
    if (!s) return -1;
    return 0xFF000000LL + SkeletonInstance_Byte(s->color.b) * 65536 + SkeletonInstance_Byte(s->color.g) * 256 +
           SkeletonInstance_Byte(s->color.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const
{
    const SkelSlot* s = SkeletonInstance_Slot(m_skeleton, slot);
    return s ? s->color.a : 1.0f;
}

// Alpha is left alone, as SetSlotAlpha handles it. No flag is raised, because DrawSkeleton reads
// the slot's colour at each draw.
void CSkeletonInstance::SetSlotColour(const char* slot, uint32_t colour)
{
    SkelSlot* s = SkeletonInstance_Slot(m_skeleton, slot);
    if (!s) return;
    s->color.r = float(colour & 0xFF) / 255.0f;
    s->color.g = float((colour >> 8) & 0xFF) / 255.0f;
    s->color.b = float((colour >> 16) & 0xFF) / 255.0f;
}

// The value is stored as given; it is clamped when DrawSkeleton packs the vertex colour.
void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha)
{
    if (SkelSlot* s = SkeletonInstance_Slot(m_skeleton, slot)) s->color.a = alpha;
}

// ---------------------------------------------------------------- copies

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& source)
{
    // Build frees what this instance held first, so the source must be a different instance. The
    // two then share the data but have their own skeleton and tracks.
    Build(source.m_data);
    if (!m_skeleton || !source.m_skeleton) return;
    const std::string animation = source.GetTrackAnimationName(0);
    const SkelTrackEntry* playing = SkelState_GetCurrent(source.m_state, 0);
    if (!animation.empty()) SetAnimation(animation.c_str(), !playing || playing->loop);
    else ClearTrack(0);  // the source plays nothing there (the build started the first animation)
    if (source.m_customSkin) {
        // Counts this instance as one more user of the skin object, so it outlives the source's
        // release.
        SetCustomSkin(source.m_customSkin);
    } else {
        const SkelSkin* skin = source.m_skeleton->skin;
        const std::string name = skin && !skin->name.empty()
                                     ? skin->name
                                     : (m_data->defaultSkin ? m_data->defaultSkin->name : std::string());
        if (!name.empty()) SetSkin(name.c_str());
    }
    for (size_t i = 0; i < source.m_customAttachments.size(); ++i) {
        const SkelAttachment* a = source.m_customAttachments[i];
        const SkelAtlas* atlas = source.m_customAtlases[i];
        const auto* ref = static_cast<const SkeletonPageRef*>(atlas->pages[0].rendererObject);
        const SkelAtlasRegion& r = atlas->regions[0];
        // Makes a separate attachment, atlas and page reference, so either instance can destroy
        // its own. This comes before the slots are copied, which look attachments up by name.
        CreateRegionAttachment(a->name.c_str(), atlas->pages[0].name.c_str(), ref ? ref->textureId : -1,
                               atlas->pages[0].width, atlas->pages[0].height, r.width, r.height, r.u, r.v, r.u2,
                               r.v2, a->x, a->y, a->scaleX, a->scaleY, a->rotation, a->color, true,
                               ref ? ref->sprite : -1, ref ? ref->frame : 0);
    }
    for (size_t i = 0; i < source.m_skeleton->slots.size() && i < m_skeleton->slots.size(); ++i) {
        const SkelAttachment* shown = source.m_skeleton->slots[i].attachment;
        if (!shown) {
            m_skeleton->slots[i].attachment = nullptr;  // a slot the source shows nothing in
            continue;
        }
        const char* slotName = source.m_skeleton->slots[i].data->name.c_str();
        SetAttachment(slotName, shown->name.empty() ? nullptr : shown->name.c_str(), false);
    }
    // Copied after the animation was set, so the change from the one Build started did not pick up
    // a mix time from the source.
    for (const SkelStateData::Mix& mix : source.m_stateData->mixes)
        if (mix.from && mix.to) SetAnimationMix(mix.from->name.c_str(), mix.to->name.c_str(), mix.duration);
    m_drawCollision = source.m_drawCollision;
    // The copy stands where the source's last pose stood.
    SkelTrackEntry* mine = SkelState_GetCurrent(m_state, 0);
    const SkelTrackEntry* theirs = SkelState_GetCurrent(source.m_state, 0);
    // The key events the source has passed are behind the copy too: its
    // first step fires only what lies beyond.
    if (mine && theirs) {
        mine->trackTime = theirs->trackTime;
        mine->lastTrackTime = theirs->lastTrackTime;
    }
    // The next Update measures its step from the source's last frame, so the copy plays on without
    // a jump.
    m_lastFrame = source.m_lastFrame;
    m_lastAngle = source.m_lastAngle;
    SkelState_Apply(m_state, m_skeleton);
    m_skeleton->x = source.m_skeleton->x;
    m_skeleton->y = source.m_skeleton->y;
    m_skeleton->scaleX = source.m_skeleton->scaleX;
    m_skeleton->scaleY = source.m_skeleton->scaleY;
    // Needs the place, scale and angle set above. It also recomputes the bones, so the copy is
    // fully posed without an Update.
    UpdateBounds();
    m_lastDirection = 0;
    // The pose is complete, so an Update with the same frame, place, scale and angle does nothing.
    m_dirty = m_changed = false;
}
