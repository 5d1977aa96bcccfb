#include "sprites/Sprite_SkeletonInstance.h"

#include <cmath>

#include "sprites/Sprite_Draw.h"

namespace {

constexpr float kSkeletonFrameEpsilon = 0.00001f;

void SkeletonInstance_ShiftTrack(SkelTrackEntry* entry, float delta)
{
    for (; entry; entry = entry->mixingFrom) {
        entry->trackTime += delta;
        if (entry->trackTime < 0) {
            const float duration = entry->animation ? entry->animation->duration : 0;
            entry->trackTime = entry->loop && duration > 0 ? duration - std::fmod(-entry->trackTime, duration) : 0;
        }
        // No key events for the stretch stepped back over.
        if (entry->lastTrackTime >= 0) entry->lastTrackTime = entry->trackTime;
    }
}

}  // namespace

void CSkeletonInstance::Build(const SkelData* data)
{
    Free();
    m_data = data;
    m_skeleton = Skel_Create(data);
    if (!m_skeleton) return;
    m_stateData = SkelStateData_Create(data);
    m_state = SkelState_Create(m_stateData);
    m_state->userData = this;
    if (!data->animations.empty()) SetAnimation(nullptr, true);
    SetSkin(nullptr);
    m_bounds = new SkelBounds;
}

void CSkeletonInstance::Free()
{
    SkelState_Free(m_state);
    SkelStateData_Free(m_stateData);
    Skel_Free(m_skeleton);
    delete m_bounds;
    m_state = nullptr;
    m_stateData = nullptr;
    m_skeleton = nullptr;
    m_bounds = nullptr;
    m_currentAnimation = nullptr;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, bool imageSpeedZero)
{
    if (!m_state) return false;
    const SkelAnimation* animation = name ? SkelData_FindAnimation(m_data, name)
                                          : (m_data->animations.empty() ? nullptr : &m_data->animations[0]);
    if (!animation) return false;
    SkelTrackEntry* current = SkelState_GetCurrent(m_state, 0);
    if (current && SkelStateData_GetMix(m_stateData, current->animation, animation) == 0) {
        SkelState_SetEmptyAnimation(m_state, 0, 0);
        if (imageSpeedZero) SkelState_Update(m_state, 0.001f);
    }
    SkelTrackEntry* entry = SkelState_SetAnimation(m_state, 0, animation, loop);
    m_currentAnimation = animation;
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
    SkelSkin* skin = name ? SkelData_FindSkin(m_data, name) : m_data->defaultSkin;
    if (name && !skin) return false;
    Skel_SetSkin(m_skeleton, skin);
    Skel_SetSlotsToSetupPose(m_skeleton);
    m_dirty = true;
    return true;
}

float CSkeletonInstance::GetTrackDuration(int32_t track, float rate) const
{
    const SkelTrackEntry* entry = SkelState_GetCurrent(m_state, track);
    if (!entry || !entry->animation) return 0;
    return entry->animation->duration * rate;
}

bool CSkeletonInstance::Update(float frame, float x, float y, float xScale, float yScale, float angle, float rate)
{
    if (!m_skeleton) return false;
    const bool frameChanged = std::fabs(m_lastFrame - frame) > kSkeletonFrameEpsilon;
    if (!m_dirty && !frameChanged && x == m_skeleton->x && y == m_skeleton->y && xScale == m_skeleton->scaleX &&
        yScale == m_skeleton->scaleY && angle == m_lastAngle)
        return false;
    const float d = GetTrackDuration(0, rate);
    float v = Float_WrapMod(frame, d);
    float w = Float_WrapMod(m_lastFrame, d);
    if (m_dirty && d == 0) {
        SkelState_Update(m_state, 1);
    } else if (frameChanged && w != v && rate > 0) {
        const int32_t direction = 0.5f * d > std::fabs(v - w) ? (w < v ? 1 : (w > v ? -1 : 0)) : 0;
        // A step that wrapped around goes on in the direction the last one had.
        if (m_lastDirection < 0 && w < v) w += d;
        if (m_lastDirection > 0 && w > v) v += d;
        float delta = (v - w) / rate;
        if (!(delta >= 0)) {
            for (SkelTrackEntry* entry : m_state->tracks) SkeletonInstance_ShiftTrack(entry, std::isfinite(delta) ? delta : 0);
            delta = 0;
        }
        SkelState_Update(m_state, delta);
        m_lastDirection = direction;
        m_lastFrame = frame;
    }
    SkelState_Apply(m_state, m_skeleton);
    m_skeleton->x = x;
    m_skeleton->y = y;
    m_skeleton->scaleX = xScale;
    m_skeleton->scaleY = yScale;
    Skel_UpdateWorldTransform(m_skeleton);
    m_lastAngle = angle;
    m_dirty = false;
    return true;
}

namespace {

float SkeletonInstance_Cross(const float* a, const float* b, float px, float py)
{
    return (px - a[0]) * (b[1] - a[1]) - (py - a[1]) * (b[0] - a[0]);
}

bool SkeletonInstance_Hits(const Skel* skeleton, const SkelSlot& slot, float px, float py, std::vector<float>& v)
{
    const SkelAttachment* a = slot.attachment;
    v.assign(size_t(a->worldVerticesLength), 0.0f);
    if (a->type == SKEL_REGION) {
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        const float* c = v.data();
        return SkeletonInstance_Cross(c, c + 2, px, py) < 0 && SkeletonInstance_Cross(c + 4, c + 6, px, py) < 0 &&
               SkeletonInstance_Cross(c + 2, c + 4, px, py) < 0 && SkeletonInstance_Cross(c + 6, c, px, py) < 0;
    }
    if (a->type == SKEL_BOUNDINGBOX) {
        const size_t n = v.size() / 2;
        if (n < 2) return false;
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        for (size_t i = 0; i < n; ++i)
            if (!(SkeletonInstance_Cross(&v[i * 2], &v[((i + 1) % n) * 2], px, py) > 0)) return false;
        return true;
    }
    if (a->type == SKEL_MESH) {
        Skel_ComputeWorldVertices(skeleton, slot, a, v.data(), 0, 2);
        for (size_t t = 0; t + 2 < a->triangles.size(); t += 3) {
            const float* p0 = &v[a->triangles[t] * 2u];
            const float* p1 = &v[a->triangles[t + 1] * 2u];
            const float* p2 = &v[a->triangles[t + 2] * 2u];
            if (SkeletonInstance_Cross(p0, p1, px, py) < 0 && SkeletonInstance_Cross(p1, p2, px, py) < 0 &&
                SkeletonInstance_Cross(p2, p0, px, py) < 0)
                return true;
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
    return int32_t(rate * animation->duration + 0.5f);
}
