// Joints between the bodies of two instances, numbered for scripts across
// rooms, with their properties read and written by a small integer code.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;
struct CPhysicsObject;

// The joint kinds as scripts number them (10: the rope, a distance joint
// with only a maximum length here).
enum PhysicsJointKind : int32_t {
    JOINT_REVOLUTE = 1,
    JOINT_PRISMATIC = 2,
    JOINT_DISTANCE = 3,
    JOINT_PULLEY = 4,
    JOINT_GEAR = 6,
    JOINT_WHEEL = 7,
    JOINT_WELD = 8,
    JOINT_FRICTION = 9,
    JOINT_ROPE = 10,
};

struct CPhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    PhysicsJointKind kind = JOINT_DISTANCE;
    // Springs (distance, wheel, weld) keep frequency and damping ratio and
    // turn them into Box2D's stiffness and damping for the bodies' masses.
    float frequency = 0, dampingRatio = 0;
    // A hinge's limits (radians) as the game last gave them, in either order.
    float lowerAngle = 0, upperAngle = 0;
};

// What a joint or joint value with a number that is not finite is refused with.
constexpr const char* PHYSICS_ASSERT_JOINT_VALUE = "b2IsValid(joint value)";

CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// The record that wraps a Box2D joint, or null (a walk over every record).
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Makes the joint and its record; the new id, or -1 (reported) for a
// definition Box2D would refuse.
int32_t PhysicsJoint_Create(CPhysicsWorld* world, b2JointDef& def, PhysicsJointKind kind, float frequency = 0,
                            float dampingRatio = 0);
// Deletes the record and its joint, the gear joints over it first.
bool PhysicsJoint_Delete(int32_t id);
// Deletes the records of every joint on the body (before it is destroyed).
void PhysicsJoint_DeleteOnBody(b2Body* body);
// Forgets the records of a world that is going.
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);
// Springs follow the masses of their bodies.
void PhysicsJoint_UpdateSprings(const CPhysicsWorld* world);
void PhysicsJoint_EnableMotor(CPhysicsJoint* j, bool enable);
float PhysicsJoint_GetValue(CPhysicsJoint* j, int32_t code);
void PhysicsJoint_SetValue(CPhysicsJoint* j, int32_t code, float value);
void PhysicsJoint_FreeAll();
