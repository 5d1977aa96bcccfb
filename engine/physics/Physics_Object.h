// Fixture templates (numbered shapes with their material and the settings of
// a body made from them), their binding to instances, and the body each such
// instance owns with its operations. Lengths here are metres; the built-ins
// convert from pixels.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/Physics_Body.h"

class CInstance;
class CRoom;
class CPhysicsWorld;

enum class PhysicsShapeKind : uint8_t { None, Circle, Box, Edge, Polygon, Chain };

struct CPhysicsFixture {
    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    bool kinematic = false;
    bool chainLoop = false;
    int32_t id = 0;
    PhysicsShapeKind kind = PhysicsShapeKind::None;
    std::vector<b2Vec2> points;  // polygon or chain points, or the edge's two ends
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    b2ChainShape chain;
    b2FixtureDef def;  // material; its shape points at one of the above
    int16_t group = 0;
};


// Templates.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
void PhysicsFixture_FreeAll();
// False (reported) for a radius below 0.
bool PhysicsFixture_SetCircle(CPhysicsFixture* f, float radius);
// False (reported) for a box Box2D cannot give mass to.
bool PhysicsFixture_SetBox(CPhysicsFixture* f, float halfWidth, float halfHeight);
void PhysicsFixture_SetEdge(CPhysicsFixture* f, float x1, float y1, float x2, float y2);
void PhysicsFixture_SetPolygon(CPhysicsFixture* f);
void PhysicsFixture_SetChain(CPhysicsFixture* f, bool loop);
bool PhysicsFixture_AddPoint(CPhysicsFixture* f, float x, float y);

// Binding: the new fixture id on the instance's body, or -1.
int32_t PhysicsWorld_AddFixture(CPhysicsWorld* world, CPhysicsFixture* f, CInstance* instance, float offsetX,
                                float offsetY, bool centred);
int32_t Physics_BindFixture(CInstance* self, int32_t fixtureId, int32_t target, float offsetX, float offsetY);

// Bodies.
void PhysicsObject_SetLinearVelocity(CPhysicsObject* o, float vx, float vy);
void PhysicsObject_SetAngularVelocity(CPhysicsObject* o, float degrees);
void PhysicsObject_SetPosition(CPhysicsObject* o, float x, float y);
void PhysicsObject_SetRotation(CPhysicsObject* o, float degrees);
// False (reported) for mass data Box2D would refuse.
bool PhysicsObject_SetMassData(CPhysicsObject* o, float mass, float cx, float cy, float inertia);
// Why Box2D cannot give a body of the type its mass from the fixtures listed,
// with a shape of the density added (or none) and with one fixture's density
// changed (0: the fixture gone), rotation fixed or free as given; null when
// it can. It stops on a rotational inertia about the centre that rounding
// took to 0 or below (a small dense shape far from the body origin), and a
// mass or inertia so small that its inverse overflows (a tiny shape, a tiny
// density) leaves the body at no position after its next step.
const char* Physics_MassResetFault(b2BodyType type, const b2Fixture* fixtures, const b2Shape* added,
                                   float addedDensity, const b2Fixture* changed, float changedDensity,
                                   bool fixedRotation);
// The assertion Box2D stops on then.
constexpr const char* PHYSICS_ASSERT_INERTIA = "m_I > 0.0f";
// What mass data whose inverse is not finite (or that is not) is refused with.
constexpr const char* PHYSICS_ASSERT_MASS_DATA = "b2IsValid(massData)";
// What a velocity, force, impulse, torque or damping that is not finite is
// refused with: Box2D takes it and the body ends at no position.
constexpr const char* PHYSICS_ASSERT_BODY_VALUE = "b2IsValid(body value)";
// Whether the body's velocities stay finite with the vector acting at the
// point and the torque added (an impulse at once, a force over a step of at
// most a second): a finite value on a body of a tiny mass may still overflow
// them. A body whose velocity is not finite ends at no position, where its
// bounds meet every other body's and its contacts hand the NaN on to them.
bool Physics_VelocityStaysFinite(const b2Body* b, b2Vec2 p, b2Vec2 v, float torque);
// Whether a body set moving at v metres and w radians a second keeps the
// square of its fastest point's speed (the speed plus the spin times the
// reach of its fixtures from the centre of mass) within the floats, as the
// products of Box2D's step need: past them Box2D stops the body dead, and a
// spin past the floats leaves it and what it touches at no finite state.
bool Physics_MotionStaysSound(const b2Body* b, b2Vec2 v, float w);
// A dynamic body whose fixtures give it no mass takes a mass of 1 at its
// origin (and no rotational inertia), as Box2D before 2.4 gave it. Box2D 2.4
// leaves it none: an inverse mass of 0, so that the body neither falls nor
// is pushed by anything, and holds up whatever rests on it. Called after
// each change that has Box2D sum the fixtures' mass again.
void Physics_KeepPositiveMass(b2Body* body);
// Destroys the body and frees the object; the instance's link is cleared.
void PhysicsObject_Destroy(CInstance* instance);
bool Physics_TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);

// The instance's body from its object type's physics settings.
void Physics_SetupBody(CInstance* instance, CRoom* room);
