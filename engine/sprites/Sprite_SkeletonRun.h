// Skeletal instances at run time: the state an instance keeps for its
// skeletal sprite (made on first use, freed with the instance or on a sprite
// change), its pose for an image frame with the Animation Update and
// Animation Event events, and the collision tests on its posed bounds.
#pragma once

#include <cstdint>

#include "sprites/Sprite_SkeletonInstance.h"

class CInstance;
class CSprite;
struct CSkeletonSprite;

// The game speed in frames per second: filled by the runner with its game
// speed; without it the header's game speed (version-2 data) or the room's
// speed, 30 without a room.
extern double (*g_pSkeletonGameFps)();
float SkeletonRun_GameFps();
// The game rate of track frames, event frames and animation frames: the
// game speed when the game runs on the game-speed setting (version-2 data),
// else the current room's speed, 30 without a room.
float SkeletonRun_GameRate();
// The sprite's playback rate in frames per second (the game speed for a
// sprite counted in game frames, or none).
float SkeletonRun_SpriteRate(const CSprite* sprite);

// The instance's state for its sprite (null when that is no skeletal sprite).
CSkeletonInstance* SkeletonRun_Get(CInstance* instance);
// The state its collision tests use: the mask sprite's when it has a mask.
CSkeletonInstance* SkeletonRun_GetForCollision(CInstance* instance);
// A new state over the sprite's skeleton (null without one).
CSkeletonInstance* SkeletonRun_Make(const CSkeletonSprite* skeleton);

// Poses the state for a frame (bones' y axis down). With an instance its
// Other event 58 runs after the pose and key events reach its event 59;
// the bounds follow. The rate is the sprite's (given, else the instance's).
// An event may free the instance's state, or drop the skeleton of the sprite
// the state was made over: callers holding it check the instance's
// m_skeleton and SkeletonRun_HasData afterwards.
bool SkeletonRun_Pose(CSkeletonInstance* state, CInstance* instance, const CSprite* sprite, float frame, float x,
                      float y, float xScale, float yScale, float angle);

// CSkeletonInstance::SetAnimationExt on the state (track 0: SetAnimation) and
// its answer. A cut-over's hair step moves the other tracks on, whose key
// events reach script as in a pose: kept is false when an event let go of
// the state (freed here) or deleted its sprite, and the state may then not
// be used.
bool SkeletonRun_SetAnimation(CSkeletonInstance* state, const char* name, int32_t track, bool loop,
                              bool imageSpeedZero, bool* kept);

// Whether the sprite the state was made over still holds its data (a state
// whose sprite was deleted or refilled may not read it).
bool SkeletonRun_HasData(const CSkeletonInstance* state);

// The skeleton layer's listener: key events to the posing instance's event 59.
void SkeletonRun_OnAnimationEvent(SkelState* state, SkelEventType type, SkelTrackEntry* entry,
                                  const SkelEvent* event);

// Fills the instance hooks (free, copy, collision tests, frame counts), the
// sprites' frame count of a skeletal sprite and the draw hook.
void SkeletonRun_Install();

// Draws the bounds as lines in the draw colour.
void SkeletonRun_DrawBounds(const SkelBounds* bounds);
