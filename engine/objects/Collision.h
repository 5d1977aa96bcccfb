// Collision events: once per frame the candidates of the collision tree are
// searched for overlapping instances whose objects have a Collision event
// with each other, and each pair found is tested precisely and gets both
// instances' events, mover first; solid instances are moved back around them.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionPair {
    CInstance* mover;
    CInstance* other;
};

// Marks the types that take part in collision events and fills the pair set
// (installed as the event-list rebuild's hook).
void CreateColPairs();
// Empties the pair set (shut-down).
void FreeColPairs();
// Performs the frame's Collision events.
void HandleCollision();
// The tests and handling of one pair.
void Collision_ProcessPair(CInstance* mover, CInstance* other);

// Pass counter and the statistics of the last pass.
extern int32_t g_CollisionPass;
extern int32_t g_CollisionTestCount;
extern int32_t g_CollisionHitCount;
// The pair set: (larger index << 32) | smaller index.
int32_t Collision_PairSetCount();
bool Collision_PairSetHas(int32_t objectA, int32_t objectB);
// The pairs collected by the last search.
int32_t Collision_PairCount();
const CollisionPair* Collision_Pairs();
