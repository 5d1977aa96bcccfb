// The physics built-ins of the world, the fixture templates and the bodies.
#include "physics/Function_Physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Room.h"
#include "physics/Physics_Draw.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_Particles.h"
#include "physics/Physics_Step.h"
#include "physics/Physics_World.h"

namespace {

#define PHY_FN(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
#define PHY_UNUSED (void)result, (void)self, (void)other, (void)argc, (void)args

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";

CPhysicsWorld* WorldOrReport(const char* message = kNoWorld)
{
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (w == nullptr) Error_Report("%s", message);
    return w;
}

// The world a setting built-in changes; with no room the room message comes first.
CPhysicsWorld* SettingWorld()
{
    if (g_RunRoom == nullptr) {
        Error_Report("No room is available to create a physics world for");
        return nullptr;
    }
    return WorldOrReport();
}

CPhysicsFixture* FixtureOrReport(int32_t id)
{
    CPhysicsFixture* f = PhysicsFixture_Find(id);
    if (f == nullptr) Error_Report("The physics fixture does not exist");
    return f;
}

// Self's body and the world, in that order of checks; null after a report.
// The body built-ins find it again once their other arguments are read: a
// struct argument converts through its valueOf, script code that may change
// self's object and so replace its body.
CPhysicsObject* BodyOrReport(CInstance* self, bool needWorld = true)
{
    CPhysicsObject* o = ZBObject_IsInstance(self) ? Physics_ObjectOf(self) : nullptr;
    if (o == nullptr) {
        Error_Report("%s", kNoBody);
        return nullptr;
    }
    if (needWorld && WorldOrReport() == nullptr) return nullptr;
    return o;
}

PHY_FN(F_PhysicsWorldCreate)
{
    PHY_UNUSED;
    if (g_RunRoom == nullptr) {
        Error_Report("No room is available to create a physics world for");
        return;
    }
    const float scale = ZBGetFloat(args, 0);
    // Pixels are metres divided by the scale: 0 (or no number) would put
    // every instance with a body nowhere at the next step.
    if (scale == 0 || !std::isfinite(scale)) {
        Error_Report("physics_world_create: the pixels-to-metres scale must be a non-zero number");
        return;
    }
    // A negative one turns the world over: gravity pulls up the room, every
    // box gets negative half extents (and never binds), every circle a
    // radius whose bounds are inside out.
    if (scale < 0) {
        Error_Report("physics_world_create: the pixels-to-metres scale must be a positive number");
        return;
    }
    if (CPhysicsWorld* w = Physics_CurrentWorld()) {
        w->m_pixelsToMetres = scale;
        w->m_updateSpeed = Physics_GameUpdateSpeed(g_RunRoom);
        return;
    }
    g_RunRoom->m_physicsWorld = new CPhysicsWorld(scale, Physics_GameUpdateSpeed(g_RunRoom));
}

PHY_FN(F_PhysicsWorldGravity)
{
    PHY_UNUSED;
    if (CPhysicsWorld* w = SettingWorld()) {
        const auto [x, y] = ZBGetFloats<2>(args, 0);
        w->SetGravity(x, y);
    }
}

// A count of a world setting (steps a second, iterations), read whole: one
// past the int32 range (or no number) is refused with a report, where the
// int32 getter keeps its low word: 1e12 steps a second became a negative
// speed at which the world never stepped again, 2^32 + 30 became 30.
bool WorldCountArgument(RValue* args, const char* name, int32_t* out)
{
    double whole = 0;
    if (ZBGetInt32InRange(args, 0, out, &whole)) return true;
    Error_Report("%s: %.0f is outside the range of a 32-bit integer", name, whole);
    return false;
}

PHY_FN(F_PhysicsWorldUpdateSpeed)
{
    PHY_UNUSED;
    CPhysicsWorld* w = SettingWorld();
    int32_t speed = 0;
    if (w && WorldCountArgument(args, "physics_world_update_speed", &speed)) w->m_updateSpeed = speed;
}

PHY_FN(F_PhysicsWorldUpdateIterations)
{
    PHY_UNUSED;
    if (CPhysicsWorld* w = SettingWorld()) {
        // Box2D needs at least one iteration of each solver.
        int32_t n = 0;
        if (!WorldCountArgument(args, "physics_world_update_iterations", &n)) return;
        if (n < 1) {
            Physics_ReportAssert("velocityIterations > 0");
            return;
        }
        w->m_updateIterations = n;
    }
}

PHY_FN(F_PhysicsWorldDrawDebug)
{
    PHY_UNUSED;
    if (CPhysicsWorld* w = WorldOrReport()) PhysicsWorld_DrawDebug(w, ZBGetInt32(args, 0));
}

PHY_FN(F_PhysicsDrawDebug)
{
    PHY_UNUSED;
    // Needs the world; an instance without a body draws nothing, silently.
    CPhysicsWorld* w = WorldOrReport();
    if (w == nullptr || !ZBObject_IsInstance(self)) return;
    if (CPhysicsObject* o = Physics_ObjectOf(self); o && o->body) PhysicsObject_DrawDebug(o->body, w->m_pixelsToMetres);
}

PHY_FN(F_PhysicsPauseEnable)
{
    PHY_UNUSED;
    if (CPhysicsWorld* w = WorldOrReport("physics_pause_enable() The current room does not have a physics world representation"))
        w->m_paused = ZBGetBool(args, 0);
}

// ---- fixture templates ----

// Fixture ids, of templates and of a body's fixtures, are read held inside the
// int32 range: past it they name none, where their low word named another
// (2^32 + 1 deleted template 1). Instance targets likewise name no instance
// past it (or as no number), where their low word named one, self (2^32 - 1)
// or every instance (2^32 - 3).

PHY_FN(F_PhysicsFixtureCreate)
{
    PHY_UNUSED;
    RValue_SetReal(&result, PhysicsFixture_Create()->id);
}

PHY_FN(F_PhysicsFixtureDelete)
{
    PHY_UNUSED;
    const int32_t id = ZBGetInt32Held(args, 0);
    if (FixtureOrReport(id)) PhysicsFixture_Delete(id);
}

// The setters read their other arguments after the fixture is found; those
// reading a number find it again then: a struct argument converts through its
// valueOf, script code that may delete the fixture (a Boolean reads none).
template <void (*Set)(int32_t, RValue*)>
PHY_FN(F_PhysicsFixtureDo)
{
    PHY_UNUSED;
    const int32_t id = ZBGetInt32Held(args, 0);
    if (FixtureOrReport(id)) Set(id, args);
}

void FixKinematic(int32_t id, RValue*) { PhysicsFixture_Find(id)->kinematic = true; }
void FixAwake(int32_t id, RValue* args) { PhysicsFixture_Find(id)->awake = ZBGetBool(args, 1); }
void FixDensity(int32_t id, RValue* args)
{
    const float v = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->def.density = v;
}
void FixRestitution(int32_t id, RValue* args)
{
    const float v = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->def.restitution = v;
}
void FixFriction(int32_t id, RValue* args)
{
    const float v = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->def.friction = std::max(0.0f, v);
}
void FixGroup(int32_t id, RValue* args)
{
    const int32_t v = ZBGetInt32(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->group = static_cast<int16_t>(v);
}
void FixSensor(int32_t id, RValue* args) { PhysicsFixture_Find(id)->def.isSensor = ZBGetBool(args, 1); }
void FixLinearDamping(int32_t id, RValue* args)
{
    const float v = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->linearDamping = v;
}
void FixAngularDamping(int32_t id, RValue* args)
{
    const float v = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) f->angularDamping = v;
}
void FixPolygon(int32_t id, RValue*) { PhysicsFixture_SetPolygon(PhysicsFixture_Find(id)); }
void FixChain(int32_t id, RValue* args) { PhysicsFixture_SetChain(PhysicsFixture_Find(id), ZBGetBool(args, 1)); }

// The shape setters that take lengths need the world's scale.
template <void (*Set)(int32_t, RValue*, float)>
PHY_FN(F_PhysicsFixtureScaled)
{
    PHY_UNUSED;
    const int32_t id = ZBGetInt32Held(args, 0);
    if (FixtureOrReport(id) == nullptr) return;
    if (CPhysicsWorld* w = WorldOrReport()) Set(id, args, w->m_pixelsToMetres);
}

void FixCircle(int32_t id, RValue* args, float s)
{
    const float radius = ZBGetFloat(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) PhysicsFixture_SetCircle(f, radius * s);
}
void FixBox(int32_t id, RValue* args, float s)
{
    const auto [halfWidth, halfHeight] = ZBGetFloats<2>(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) PhysicsFixture_SetBox(f, halfWidth * s, halfHeight * s);
}
void FixEdge(int32_t id, RValue* args, float s)
{
    const auto [x1, y1, x2, y2] = ZBGetFloats<4>(args, 1);
    if (CPhysicsFixture* f = FixtureOrReport(id)) PhysicsFixture_SetEdge(f, x1 * s, y1 * s, x2 * s, y2 * s);
}
void FixAddPoint(int32_t id, RValue* args, float s)
{
    const auto [x, y] = ZBGetFloats<2>(args, 1);
    CPhysicsFixture* f = FixtureOrReport(id);
    if (f && !PhysicsFixture_AddPoint(f, x * s, y * s))
        Error_Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

PHY_FN(F_PhysicsFixtureBind)
{
    PHY_UNUSED;
    const int32_t fixture = ZBGetInt32Held(args, 0), target = ZBGetIdHeld(args, 1, TARGET_NOONE);
    RValue_SetReal(&result, Physics_BindFixture(self, fixture, target, 0, 0));
}

PHY_FN(F_PhysicsFixtureBindExt)
{
    PHY_UNUSED;
    const int32_t fixture = ZBGetInt32Held(args, 0), target = ZBGetIdHeld(args, 1, TARGET_NOONE);
    const auto [offsetX, offsetY] = ZBGetFloats<2>(args, 2);
    RValue_SetReal(&result, Physics_BindFixture(self, fixture, target, offsetX, offsetY));
}

// ---- bodies ----

// Physics_VelocityStaysFinite, reported when not.
bool VelocityStaysFinite(const b2Body* b, b2Vec2 p, b2Vec2 v, float torque)
{
    if (Physics_VelocityStaysFinite(b, p, v, torque)) return true;
    Physics_ReportAssert(PHYSICS_ASSERT_BODY_VALUE);
    return false;
}

// A force or impulse at a point: acts on dynamic bodies only, waking them.
template <bool Impulse, bool Local>
PHY_FN(F_PhysicsApplyAt)
{
    PHY_UNUSED;
    CPhysicsObject* o = BodyOrReport(self);
    if (o == nullptr || o->body->GetType() != b2_dynamicBody) return;
    const auto [px, py, vx, vy] = ZBGetFloats<4>(args, 0);
    if ((o = BodyOrReport(self)) == nullptr || o->body->GetType() != b2_dynamicBody) return;
    const float s = o->world->m_pixelsToMetres;
    b2Vec2 p(px * s, py * s);
    b2Vec2 v(vx, vy);
    if (Local) {
        p = o->body->GetWorldPoint(p);
        v = o->body->GetWorldVector(v);
    }
    if (!p.IsValid() || !v.IsValid()) {
        Physics_ReportAssert(PHYSICS_ASSERT_BODY_VALUE);
        return;
    }
    if (Impulse) {
        if (VelocityStaysFinite(o->body, p, v, 0)) o->body->ApplyLinearImpulse(v, p, true);
        return;
    }
    // Forces add up until the step: each may be finite and their sum not.
    const b2Vec2 centre = o->body->GetWorldCenter();
    const b2Vec2 force = o->heldForce + v;
    const float torque = o->heldTorque + b2Cross(p - centre, v);
    if (!VelocityStaysFinite(o->body, centre, force, torque)) return;
    o->body->ApplyForce(v, p, true);
    o->heldForce = force;
    o->heldTorque = torque;
}

PHY_FN(F_PhysicsApplyAngularImpulse)
{
    PHY_UNUSED;
    CPhysicsObject* o = BodyOrReport(self);
    if (o && o->body->GetType() == b2_dynamicBody) {
        const float impulse = ZBGetFloat(args, 0);
        if ((o = BodyOrReport(self)) == nullptr || o->body->GetType() != b2_dynamicBody) return;
        if (Physics_FiniteOrReport(impulse, PHYSICS_ASSERT_BODY_VALUE) &&
            VelocityStaysFinite(o->body, o->body->GetWorldCenter(), b2Vec2(0, 0), impulse))
            o->body->ApplyAngularImpulse(impulse, true);
    }
}

PHY_FN(F_PhysicsApplyTorque)
{
    PHY_UNUSED;
    CPhysicsObject* o = BodyOrReport(self, false);
    if (o && o->body->GetType() == b2_dynamicBody) {
        const float torque = ZBGetFloat(args, 0);
        if ((o = BodyOrReport(self, false)) == nullptr || o->body->GetType() != b2_dynamicBody) return;
        if (!Physics_FiniteOrReport(torque, PHYSICS_ASSERT_BODY_VALUE)) return;
        // Added to the forces and torques already applied this frame.
        const float held = o->heldTorque + torque;
        if (!VelocityStaysFinite(o->body, o->body->GetWorldCenter(), o->heldForce, held)) return;
        o->body->ApplyTorque(torque, true);
        o->heldTorque = held;
    }
}

PHY_FN(F_PhysicsMassProperties)
{
    PHY_UNUSED;
    CPhysicsObject* o = BodyOrReport(self);
    if (o == nullptr) return;
    const auto [mass, cx, cy, inertia] = ZBGetFloats<4>(args, 0);
    if ((o = BodyOrReport(self)) == nullptr) return;
    const float s = o->world->m_pixelsToMetres;
    PhysicsObject_SetMassData(o, mass, cx * s, cy * s, inertia);
}

PHY_FN(F_PhysicsTestOverlap)
{
    PHY_UNUSED;
    RValue_SetReal(&result, 0);
    CPhysicsObject* o = BodyOrReport(self);
    if (o == nullptr) return;
    const auto [px, py, degrees] = ZBGetFloats<3>(args, 0);
    const int32_t object = ZBGetIdHeld(args, 3, TARGET_NOONE);
    if ((o = BodyOrReport(self)) == nullptr) return;
    const float s = o->world->m_pixelsToMetres;
    const float x = px * s, y = py * s;
    const float angle = degrees * PHYSICS_PI / 180.0f;
    // Box2D finds every shape overlapping one placed at no number.
    if (!b2IsValid(x) || !b2IsValid(y) || !b2IsValid(angle)) {
        Physics_ReportAssert("b2IsValid(transform)");
        return;
    }
    const int32_t target = object == -1 ? self->m_id : object;
    InstanceIterator it;
    it.Start(target, self, other, false);
    for (ZBObjectBase* b; (b = it.Next()) != nullptr; it.Advance()) {
        if (!ZBObject_IsInstance(b)) continue;  // a struct or global target has no body
        auto* i = static_cast<CInstance*>(b);
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING)) continue;
        if (Physics_TestOverlap(self, i, x, y, angle)) {
            RValue_SetReal(&result, 1);
            return;
        }
    }
}

PHY_FN(F_PhysicsRemoveFixture)
{
    PHY_UNUSED;
    RValue_SetReal(&result, -1);
    if (WorldOrReport("Cannot bind a fixture if no physics world exists for the current room") == nullptr) return;
    const int32_t target = ZBGetIdHeld(args, 0, TARGET_NOONE), id = ZBGetInt32Held(args, 1);
    InstanceIterator it;
    it.Start(target, self, other, false);
    for (ZBObjectBase* b; (b = it.Next()) != nullptr; it.Advance()) {
        if (!ZBObject_IsInstance(b)) continue;  // a struct or global target has no body
        auto* i = static_cast<CInstance*>(b);
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING)) continue;
        if (CPhysicsObject* o = Physics_ObjectOf(i)) RValue_SetReal(&result, o->RemoveFixture(id) ? 1 : 0);
    }
}

enum class Material : uint8_t { Density, Friction, Restitution };

template <Material M>
PHY_FN(F_PhysicsGetMaterial)
{
    PHY_UNUSED;
    RValue_SetReal(&result, -1);
    if (BodyOrReport(self) == nullptr) return;
    const int32_t id = ZBGetInt32Held(args, 0);
    // Found again: the id's conversion may have replaced self's body.
    CPhysicsObject* o = BodyOrReport(self);
    if (o == nullptr) return;
    const b2Fixture* f = o->Find(id);
    double v = 0;
    if (f) v = M == Material::Density ? f->GetDensity() : M == Material::Friction ? f->GetFriction() : f->GetRestitution();
    RValue_SetReal(&result, v);
}

template <Material M>
PHY_FN(F_PhysicsSetMaterial)
{
    PHY_UNUSED;
    RValue_SetReal(&result, 0);
    if (BodyOrReport(self) == nullptr) return;
    const int32_t id = ZBGetInt32Held(args, 0);
    // Found again: the id's conversion may have replaced self's body.
    CPhysicsObject* o = BodyOrReport(self);
    if (o == nullptr || o->Find(id) == nullptr) return;
    const float v = ZBGetFloat(args, 1);
    // Found again: the value's conversion may have removed the fixture or
    // the body (script code run by a struct's valueOf).
    if ((o = Physics_ObjectOf(self)) == nullptr) return;
    b2Fixture* f = o->Find(id);
    if (f == nullptr) return;
    if (M == Material::Density) {
        if (!(v >= 0)) {
            Physics_ReportAssert("density >= 0.0f");
            return;
        }
        if (!b2IsValid(v)) {
            Physics_ReportAssert("b2IsValid(density)");
            return;
        }
        const b2Body* b = o->body;
        if (const char* fault =
                Physics_MassResetFault(b->GetType(), b->GetFixtureList(), nullptr, 0, f, v, b->IsFixedRotation())) {
            Physics_ReportAssert(fault);
            return;
        }
        // A chain's back (its other side) takes the front's material.
        for (b2Fixture* side : {f, o->world->BackOf(f)})
            if (side) side->SetDensity(v);
        o->body->ResetMassData();
        Physics_KeepPositiveMass(o->body);
        return;
    }
    if (!b2IsValid(v)) {
        // Box2D mixes it into every contact of the fixture: one of no number.
        Physics_ReportAssert(M == Material::Friction ? "b2IsValid(friction)" : "b2IsValid(restitution)");
        return;
    }
    for (b2Fixture* side : {f, o->world->BackOf(f)}) {
        if (side == nullptr) continue;
        if (M == Material::Friction) side->SetFriction(std::max(0.0f, v));
        else side->SetRestitution(v);
    }
}

const BuiltinFunctionRow kPhysicsFunctions[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureDo<FixKinematic>, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureDo<FixAwake>, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureDo<FixDensity>, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureDo<FixRestitution>, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureDo<FixFriction>, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureDo<FixGroup>, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureDo<FixSensor>, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureDo<FixLinearDamping>, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureDo<FixAngularDamping>, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureScaled<FixCircle>, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureScaled<FixBox>, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureScaled<FixEdge>, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureDo<FixPolygon>, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureDo<FixChain>, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureScaled<FixAddPoint>, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsApplyAt<false, false>, 4},
    {"physics_apply_impulse", F_PhysicsApplyAt<true, false>, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_PhysicsApplyAt<false, true>, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyAt<true, true>, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetMaterial<Material::Friction>, 1},
    {"physics_get_density", F_PhysicsGetMaterial<Material::Density>, 1},
    {"physics_get_restitution", F_PhysicsGetMaterial<Material::Restitution>, 1},
    {"physics_set_friction", F_PhysicsSetMaterial<Material::Friction>, 2},
    {"physics_set_density", F_PhysicsSetMaterial<Material::Density>, 2},
    {"physics_set_restitution", F_PhysicsSetMaterial<Material::Restitution>, 2},
};

#undef PHY_FN
#undef PHY_UNUSED

}  // namespace

void Physics_RegisterBuiltins()
{
    Function_Attach(kPhysicsFunctions);
    PhysicsJoint_AttachBuiltins();
    PhysicsParticles_AttachBuiltins();
    PhysicsWorld_InstallHooks();
}

void Physics_Reset()
{
    PhysicsFixture_FreeAll();
    PhysicsJoint_FreeAll();
}
