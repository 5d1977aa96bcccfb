// The skeletal state of one instance: its own skeleton pose, animation state
// (tracks and mixing), skin and bounds over the sprite's shared skeleton
// data, posed by frame numbers (the engine's unit) converted to seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/skeleton/Skeleton.h"

struct CSkeletonInstance {
    const SkelData* m_data = nullptr;
    Skel* m_skeleton = nullptr;
    SkelStateData* m_stateData = nullptr;
    SkelState* m_state = nullptr;
    SkelBounds* m_bounds = nullptr;
    const SkelAnimation* m_currentAnimation = nullptr;
    float m_lastFrame = 0;
    float m_lastAngle = 0;
    int32_t m_lastDirection = 0;
    bool m_dirty = true;

    CSkeletonInstance() = default;
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance() { Free(); }

    // Skeleton, state (first animation, looping) and default skin of the data.
    void Build(const SkelData* data);
    void Free();
    // Track 0 plays the named animation (null: the first). True when it mixes
    // in; false when it starts at once (the pose is redone on the next
    // update) or does not exist. imageSpeedZero: a cut-over still advances a
    // hair so that the new animation's first pose shows.
    bool SetAnimation(const char* name, bool loop, bool imageSpeedZero = false);
    // The named skin (null: the default); false when the data has none of that name.
    bool SetSkin(const char* name);
    // Poses the skeleton for an image frame at (x, y) with its scale; rate:
    // frames per second of the sprite. Steps that wrap keep the direction
    // the last step had; steps back move the tracks back. False when nothing
    // changed since the last pose.
    bool Update(float frame, float x, float y, float xScale, float yScale, float angle, float rate);
    // Track's animation duration in frames at the rate; 0 without an entry.
    float GetTrackDuration(int32_t track, float rate) const;
};

// Names of the slots whose shown attachment covers the world point (posed
// with bones' y axis down), topmost first: regions and mesh triangles wound
// the way a y-down pose winds them, bounding boxes with every edge turning
// the other way.
std::vector<std::string> SkeletonInstance_FindSlotsAtPoint(const CSkeletonInstance& instance, float px, float py);

// Whole frames of an animation at a rate: (int)(rate x duration + 0.5); 0 when missing.
int32_t Skeleton_AnimationFrames(const SkelData* data, const char* name, float rate);
