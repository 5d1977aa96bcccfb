// The body an instance owns in a world: its fixtures by id, its offset from
// the instance's origin and its collision category.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>

class CInstance;
class CPhysicsWorld;

// Where a body was and how it moved, in metres, radians and per second.
struct PhysicsBodyState {
    b2Vec2 position = b2Vec2(0, 0);
    b2Vec2 velocity = b2Vec2(0, 0);
    float angle = 0;
    float spin = 0;
};

struct CPhysicsObject {
    CPhysicsWorld* world = nullptr;
    b2Body* body = nullptr;
    float offsetX = 0, offsetY = 0;      // pixels, in the body's frame
    float previousX = 0, previousY = 0;  // metres, before the last step
    // The forces and torque applied since the step last cleared them, as
    // Box2D sums them (it keeps its sums to itself).
    b2Vec2 heldForce = b2Vec2(0, 0);
    float heldTorque = 0;
    PhysicsBodyState beforeSubStep;  // the state a sub-step began with
    bool putBack = false;            // a sub-step once left it at no finite state
    int32_t categorySlot = -1;
    int32_t nextFixtureId = 0;
    std::unordered_map<int32_t, b2Fixture*> fixtures;

    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    b2Fixture* Find(int32_t id) const;
};

// The instance's body, or null.
CPhysicsObject* Physics_ObjectOf(const CInstance* instance);
