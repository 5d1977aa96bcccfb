// Soft-body particles over a room's Box2D world: building and deleting groups
// and particles, their statistics and read-outs, and the solver run after each
// sub-step. Lengths are metres and angles radians; the world operations
// convert from pixels.
#pragma once

#include <cstdint>

#include "physics/Physics_ParticleSystem.h"

class CPhysicsWorld;
class IBuffer;

// The colour bytes of an engine colour (0xBBGGRR) and an alpha of 0 to 1.
PhysicsParticleColour PhysicsParticles_Colour(int32_t colour, float alpha);

// Building groups; lengths in pixels, angles in degrees.
void PhysicsParticles_BeginGroup(CPhysicsWorld* w, uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                 float vx, float vy, float angularVelocity, int32_t colour, float alpha,
                                 float strength, int32_t category);
void PhysicsParticles_SetGroupBox(CPhysicsWorld* w, float halfWidth, float halfHeight);
void PhysicsParticles_SetGroupCircle(CPhysicsWorld* w, float radius);
void PhysicsParticles_SetGroupPolygon(CPhysicsWorld* w);
void PhysicsParticles_AddGroupPoint(CPhysicsWorld* w, float x, float y);
// The new group's slot in the table.
int32_t PhysicsParticles_EndGroup(CPhysicsWorld* w);

// A single particle's index, or -1 when the maximum count is reached.
int32_t PhysicsParticles_Create(CPhysicsWorld* w, uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                float alpha, int32_t category);
void PhysicsParticles_Delete(CPhysicsWorld* w, int32_t index);
void PhysicsParticles_DeleteInBox(CPhysicsWorld* w, float x, float y, float halfWidth, float halfHeight);
void PhysicsParticles_DeleteInCircle(CPhysicsWorld* w, float x, float y, float radius);
void PhysicsParticles_DeleteInPolygon(CPhysicsWorld* w, const float* xy, int32_t count);
void PhysicsParticles_DeleteGroup(CPhysicsWorld* w, int32_t slot);
void PhysicsParticles_JoinGroups(CPhysicsWorld* w, int32_t first, int32_t second);

void PhysicsParticles_SetFlags(CPhysicsWorld* w, int32_t index, uint32_t flags);
void PhysicsParticles_SetCategoryFlags(CPhysicsWorld* w, int32_t category, uint32_t flags);
void PhysicsParticles_SetGroupFlags(CPhysicsWorld* w, int32_t slot, uint32_t groupFlags);

// The group in a slot, or null for a slot outside the table or free.
PhysicsParticleGroup* PhysicsParticles_Group(CPhysicsWorld* w, int32_t slot);

enum class ParticleGroupStat : uint8_t {
    Count, GroupFlags, Mass, Inertia, CentreX, CentreY, VelX, VelY, AngVel, X, Y, Angle
};
// A group statistic in engine units; 0 for a bad slot.
double PhysicsParticles_GroupStat(CPhysicsWorld* w, int32_t slot, ParticleGroupStat stat);

// Writes particles [first, end) interleaved by the data flags (1 flags,
// 2 position, 4 velocity, 8 colour, 16 category) and leaves the buffer's
// position as it was; nothing for a bad range.
void PhysicsParticles_WriteData(CPhysicsWorld* w, IBuffer* buffer, uint32_t dataFlags, int32_t first, int32_t end);

// Removes deleted particles and the groups they emptied (clearing their
// slots), then moves the rest by one sub-step of dt seconds, a part of the
// frame's whole sub-step of fullDt (a frame's last sub-step may be shorter).
void PhysicsParticles_Solve(CPhysicsWorld* w, float dt, float fullDt);

void PhysicsParticles_AttachBuiltins();
