// The skeletal state of one instance: its own skeleton pose, animation state
// (tracks and mixing), skin and bounds over the sprite's shared skeleton
// data, posed by frame numbers (the engine's unit) converted to seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZBObjectBase.h"
#include "sys/skeleton/Skeleton.h"

// The listener every instance's animation state reports to (key events go
// to the posing instance's Animation Event); the run-time module provides it.
extern const SkelStateListener g_pSkeletonAnimationEvent;

// A key event crossed by a pose that had no instance to give it to (a
// collision test or bounding box of the instance's own skeleton): kept
// until the instance's next pose delivers it.
struct SkeletonHeldEvent {
    std::string name;
    int32_t track = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string text;
};
constexpr size_t kSkeletonHeldEventsMax = 16;  // the latest: a state long undrawn keeps no more

struct CSkeletonInstance {
    const SkelData* m_data = nullptr;
    uint64_t m_dataSerial = 0;  // m_data's serial: another read at the same address differs
    Skel* m_skeleton = nullptr;
    SkelStateData* m_stateData = nullptr;
    SkelState* m_state = nullptr;
    SkelBounds* m_bounds = nullptr;
    const SkelAnimation* m_currentAnimation = nullptr;
    float m_lastFrame = 0;
    float m_lastAngle = 0;
    int32_t m_lastDirection = 0;
    bool m_dirty = true;
    // Script changed slots, skin, bones, tracks or track frames: the next
    // update re-poses where the tracks stand (no time step, as m_dirty gives
    // one without track 0).
    bool m_changed = false;
    bool m_drawCollision = false;
    // Poses running script events (58, 59) on this state: freeing it waits
    // until the outermost one ends.
    int32_t m_posing = 0;
    bool m_freePending = false;
    // Its Animation Update event (58) runs: a pose that event asks for (a
    // slot query, a draw) performs it no second time.
    bool m_inUpdateEvent = false;
    // Key events of poses without an instance, oldest first.
    std::vector<SkeletonHeldEvent> m_heldEvents;
    // Region attachments made from bitmap frames, each on a one-page atlas of
    // its own (same index).
    std::vector<SkelAttachment*> m_customAttachments;
    std::vector<SkelAtlas*> m_customAtlases;
    class CSkeletonSkin* m_customSkin = nullptr;

    CSkeletonInstance() = default;
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance() { Free(); }

    // Skeleton, state (first animation, looping) and default skin of the data.
    void Build(const SkelData* data);
    void Free();
    // A copy of the source's pose state: track 0's animation (or none) and its
    // looping, skin, custom attachments, shown attachments (and slots showing
    // none), mixes, draw-collision flag and last pose.
    void CopyFrom(const CSkeletonInstance& source);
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
    // As SetAnimation on any track: a null name means the first animation
    // on track 0 only; other tracks answer false and leave the frame state.
    bool SetAnimationExt(const char* name, int32_t track, bool loop, bool imageSpeedZero = false);
    void ClearTrack(int32_t track);
    void SetAnimationMix(const char* from, const char* to, float duration);
    std::string GetTrackAnimationName(int32_t track) const;
    // Track time in frames at the game rate, wrapped into the animation.
    float GetTrackFrame(int32_t track, float gameRate) const;
    void SetTrackFrame(int32_t track, float frame, float gameRate);
    bool IsTrackFinished(int32_t track) const;
    bool IsTrackLooping(int32_t track) const;
    // Frames (at the game rate) where the animation fires the event; empty
    // with the warning line when there are none.
    std::vector<float> GetEventFrames(const char* animation, const char* event, float gameRate) const;
    // Bounding polygons of the pose turned by the last angle about the skeleton's position.
    void UpdateBounds();
    std::string GetSkin() const;
    // A new skin object holding the attachments of the named skins; "Skin %s
    // not found in skeleton" for each name the data lacks.
    CSkeletonSkin* CreateSkin(const char* name, const std::vector<std::string>& skins) const;
    // Shows the skin object (held while any instance shows it).
    void SetCustomSkin(CSkeletonSkin* skin);
    void ReleaseCustomSkin();

    // Shows the slot's attachment (null name: none) from the shown skin,
    // the data's other skins, then the custom attachments.
    void SetAttachment(const char* slot, const char* name, bool customOnly);
    std::string GetAttachment(const char* slot) const;
    bool FindAttachment(const char* slot, const char* name, bool customOnly) const;
    // A custom region attachment over (u, v)-(u2, v2) of a texture, taken
    // from the frame of a sprite (-1: none), which draws nothing once that
    // frame no longer has the texture; an existing name is replaced with
    // replace set, else refused with the script error (false).
    bool CreateRegionAttachment(const char* name, const char* pageName, int32_t textureId, int32_t textureWidth,
                                int32_t textureHeight, int32_t width, int32_t height, float u, float v, float u2,
                                float v2, float x, float y, float xScale, float yScale, float rotation,
                                SkelColor colour, bool replace, int32_t sprite = -1, int32_t frame = 0);
    bool DestroyAttachment(const char* name);
    void ReplaceAttachmentInSlots(const SkelAttachment* old, SkelAttachment* replacement);

    // Slot colour as 0xFF000000 + BGR bytes (-1 without the slot) and alpha (1 without it).
    int64_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    bool GetMinMax(float out[4]) const;
};

// A skin made at run time from named skins (skeleton_skin_create), shown by
// instances through SetCustomSkin. A collector object: rooted while any
// instance shows it, otherwise alive while script refers to it.
constexpr int32_t OBJECT_KIND_SKELETON_SKIN = 23;
class CSkeletonSkin : public ZBObjectBase {
public:
    CSkeletonSkin(SkelSkin* skin, bool owns, const SkelData* data);
    ~CSkeletonSkin() override;
    void PreFree() override;

    SkelSkin* m_skin = nullptr;
    bool m_owns = false;
    int32_t m_useCount = 0;
    // The serial of the skeleton data whose attachments the skin holds: only
    // instances over that data may show it.
    uint64_t m_dataSerial = 0;
};
// The skin object of a struct value, else null.
CSkeletonSkin* SkeletonSkin_FromValue(const RValue* value);

// Names of the slots whose shown attachment covers the world point, topmost
// first: inside a region, a mesh triangle or a (convex) bounding box when on
// the same side of each of its edges, whichever way they run.
std::vector<std::string> SkeletonInstance_FindSlotsAtPoint(const CSkeletonInstance& instance, float px, float py);

// Whole frames of an animation at a rate: (int)(rate x duration + 0.5); 0 when missing.
int32_t Skeleton_AnimationFrames(const SkelData* data, const char* name, float rate);
