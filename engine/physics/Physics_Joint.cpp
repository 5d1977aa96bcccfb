#include "physics/Physics_Joint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "objects/Room.h"
#include "physics/Physics_World.h"

namespace {

std::map<int32_t, CPhysicsJoint*> s_joints;
int32_t s_lastJointId = 0;

// Held at the floats' ends: a frequency (or a mass) so large that the
// spring's stiffness or damping overflows would make Box2D's soft constraint
// give both bodies velocities of no number; held, it is the stiffest spring
// the floats hold.
float HeldSpring(float v) { return std::clamp(v, -b2_maxFloat, b2_maxFloat); }

void ApplySpring(CPhysicsJoint* j)
{
    b2Body* a = j->joint->GetBodyA();
    b2Body* b = j->joint->GetBodyB();
    float stiffness = 0, damping = 0;
    switch (j->kind) {
    case JOINT_DISTANCE: {
        auto* d = static_cast<b2DistanceJoint*>(j->joint);
        if (j->frequency > 0) {
            b2LinearStiffness(stiffness, damping, j->frequency, j->dampingRatio, a, b);
            d->SetMinLength(0);
            d->SetMaxLength(b2_maxFloat);
        } else {
            // Box2D holds the minimum at or below the maximum it has: the
            // maximum is opened first, or a longer length would leave the
            // joint slack between the old length and the new.
            d->SetMaxLength(b2_maxFloat);
            d->SetMinLength(d->GetLength());
            d->SetMaxLength(d->GetLength());
        }
        d->SetStiffness(HeldSpring(stiffness));
        d->SetDamping(HeldSpring(damping));
        break;
    }
    case JOINT_WHEEL:
        // As for the other springs, none at a frequency of 0 or below: a
        // negative one would give a stiffness (its square) and a damping
        // that adds speed at each step.
        if (j->frequency > 0) b2LinearStiffness(stiffness, damping, j->frequency, j->dampingRatio, a, b);
        static_cast<b2WheelJoint*>(j->joint)->SetStiffness(HeldSpring(stiffness));
        static_cast<b2WheelJoint*>(j->joint)->SetDamping(HeldSpring(damping));
        break;
    case JOINT_WELD:
        if (j->frequency > 0) b2AngularStiffness(stiffness, damping, j->frequency, j->dampingRatio, a, b);
        static_cast<b2WeldJoint*>(j->joint)->SetStiffness(HeldSpring(stiffness));
        static_cast<b2WeldJoint*>(j->joint)->SetDamping(HeldSpring(damping));
        break;
    default: break;
    }
}

// Whether every number of the definition is finite: Box2D takes any, and a
// joint with one that is not (an anchor, axis, length, motor or spring value
// the script gave as infinite or not a number) leaves both bodies nowhere.
bool FiniteDefinition(const b2JointDef& def, float frequency, float dampingRatio)
{
    auto anchors = [](const auto& d) { return d.localAnchorA.IsValid() && d.localAnchorB.IsValid(); };
    bool ok = b2IsValid(frequency) && b2IsValid(dampingRatio);
    switch (def.type) {
    case e_revoluteJoint: {
        const auto& d = static_cast<const b2RevoluteJointDef&>(def);
        ok = ok && anchors(d) && b2IsValid(d.referenceAngle) && b2IsValid(d.lowerAngle) && b2IsValid(d.upperAngle) &&
             b2IsValid(d.maxMotorTorque) && b2IsValid(d.motorSpeed);
        break;
    }
    case e_prismaticJoint: {
        const auto& d = static_cast<const b2PrismaticJointDef&>(def);
        ok = ok && anchors(d) && d.localAxisA.IsValid() && b2IsValid(d.referenceAngle) &&
             b2IsValid(d.lowerTranslation) && b2IsValid(d.upperTranslation) && b2IsValid(d.maxMotorForce) &&
             b2IsValid(d.motorSpeed);
        break;
    }
    case e_distanceJoint: {
        const auto& d = static_cast<const b2DistanceJointDef&>(def);
        ok = ok && anchors(d) && b2IsValid(d.length) && b2IsValid(d.minLength) && b2IsValid(d.maxLength);
        break;
    }
    case e_pulleyJoint: {
        const auto& d = static_cast<const b2PulleyJointDef&>(def);
        ok = ok && anchors(d) && d.groundAnchorA.IsValid() && d.groundAnchorB.IsValid() && b2IsValid(d.lengthA) &&
             b2IsValid(d.lengthB) && b2IsValid(d.ratio);
        break;
    }
    case e_gearJoint: ok = ok && b2IsValid(static_cast<const b2GearJointDef&>(def).ratio); break;
    case e_wheelJoint: {
        const auto& d = static_cast<const b2WheelJointDef&>(def);
        ok = ok && anchors(d) && d.localAxisA.IsValid() && b2IsValid(d.maxMotorTorque) && b2IsValid(d.motorSpeed);
        break;
    }
    case e_weldJoint: {
        const auto& d = static_cast<const b2WeldJointDef&>(def);
        ok = ok && anchors(d) && b2IsValid(d.referenceAngle);
        break;
    }
    case e_frictionJoint: {
        const auto& d = static_cast<const b2FrictionJointDef&>(def);
        ok = ok && anchors(d) && b2IsValid(d.maxForce) && b2IsValid(d.maxTorque);
        break;
    }
    default: break;
    }
    if (!ok) Physics_ReportAssert(PHYSICS_ASSERT_JOINT_VALUE);
    return ok;
}

// A value written by code that is not finite is refused in the same way.
bool FiniteValue(float v) { return Physics_FiniteOrReport(v, PHYSICS_ASSERT_JOINT_VALUE); }

void Forget(CPhysicsJoint* j)
{
    s_joints.erase(j->id);
    delete j;
}

// The factor forces and torques are read with: 1 / update speed. A world of
// no update speed (or a negative one) takes no steps, and its joints then
// carry no force: read as 0, not as an impulse over a step of no length.
float InverseStep(int32_t updateSpeed) { return updateSpeed > 0 ? 1.0f / float(updateSpeed) : 0.0f; }

// A force or torque of no number comes from impulses of a step the world
// undid for the joint's bodies (they were put back where it found them): the
// joint exerted none.
float Exerted(float v) { return b2IsValid(v) ? v : 0.0f; }

void WakeBoth(const CPhysicsJoint* j)
{
    j->joint->GetBodyA()->SetAwake(true);
    j->joint->GetBodyB()->SetAwake(true);
}

}  // namespace

CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    auto it = s_joints.find(id);
    return it == s_joints.end() ? nullptr : it->second;
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    for (auto& [id, j] : s_joints)
        if (j->joint == joint) return j;
    return nullptr;
}

int32_t PhysicsJoint_Create(CPhysicsWorld* world, b2JointDef& def, PhysicsJointKind kind, float frequency,
                            float dampingRatio)
{
    if (def.bodyA == def.bodyB) {
        Physics_ReportAssert("def->bodyA != def->bodyB");
        return -1;
    }
    if (!FiniteDefinition(def, frequency, dampingRatio)) return -1;
    def.bodyA->SetAwake(true);
    def.bodyB->SetAwake(true);
    auto* j = new CPhysicsJoint;
    j->world = world;
    j->joint = world->m_world.CreateJoint(&def);
    j->id = ++s_lastJointId;
    j->kind = kind;
    j->frequency = frequency;
    j->dampingRatio = dampingRatio;
    if (kind == JOINT_REVOLUTE) {
        const auto* r = static_cast<const b2RevoluteJoint*>(j->joint);
        j->lowerAngle = r->GetLowerLimit();
        j->upperAngle = r->GetUpperLimit();
    }
    ApplySpring(j);
    s_joints[j->id] = j;
    return j->id;
}

bool PhysicsJoint_Delete(int32_t id)
{
    CPhysicsJoint* j = PhysicsJoint_Find(id);
    if (j == nullptr) return false;
    // A gear joint keeps pointers to its two joints: it goes first.
    std::vector<int32_t> gears;
    for (auto& [gid, g] : s_joints) {
        if (g->kind != JOINT_GEAR) continue;
        auto* gear = static_cast<b2GearJoint*>(g->joint);
        if (gear->GetJoint1() == j->joint || gear->GetJoint2() == j->joint) gears.push_back(gid);
    }
    for (int32_t gid : gears) PhysicsJoint_Delete(gid);
    j->world->m_world.DestroyJoint(j->joint);
    Forget(j);
    return true;
}

void PhysicsJoint_DeleteOnBody(b2Body* body)
{
    std::vector<int32_t> ids;
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
        if (CPhysicsJoint* j = PhysicsJoint_FindByJoint(e->joint)) ids.push_back(j->id);
    for (int32_t id : ids) PhysicsJoint_Delete(id);
}

void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world)
{
    for (auto it = s_joints.begin(); it != s_joints.end();) {
        if (it->second->world == world) {
            delete it->second;
            it = s_joints.erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsJoint_UpdateSprings(const CPhysicsWorld* world)
{
    for (auto& [id, j] : s_joints)
        if (j->world == world && j->frequency > 0) ApplySpring(j);
}

void PhysicsJoint_EnableMotor(CPhysicsJoint* j, bool enable)
{
    switch (j->kind) {
    case JOINT_REVOLUTE: WakeBoth(j), static_cast<b2RevoluteJoint*>(j->joint)->EnableMotor(enable); break;
    case JOINT_PRISMATIC: WakeBoth(j), static_cast<b2PrismaticJoint*>(j->joint)->EnableMotor(enable); break;
    case JOINT_WHEEL: WakeBoth(j), static_cast<b2WheelJoint*>(j->joint)->EnableMotor(enable); break;
    default: break;
    }
}

float PhysicsJoint_GetValue(CPhysicsJoint* j, int32_t code)
{
    CPhysicsWorld* current = Physics_CurrentWorld();
    const float ptm = current ? current->m_pixelsToMetres : j->world->m_pixelsToMetres;
    const float step = InverseStep(current ? current->m_updateSpeed : j->world->m_updateSpeed);
    const float ownStep = InverseStep(j->world->m_updateSpeed);
    b2Joint* b = j->joint;
    // Each cast only once the kind is known.
    auto revolute = [b] { return static_cast<b2RevoluteJoint*>(b); };
    auto prismatic = [b] { return static_cast<b2PrismaticJoint*>(b); };
    auto wheel = [b] { return static_cast<b2WheelJoint*>(b); };
    auto distance = [b] { return static_cast<b2DistanceJoint*>(b); };
    auto pulley = [b] { return static_cast<b2PulleyJoint*>(b); };
    const PhysicsJointKind k = j->kind;
    switch (code) {
    case 0: return b->GetAnchorA().x / ptm;
    case 1: return b->GetAnchorA().y / ptm;
    case 2: return b->GetAnchorB().x / ptm;
    case 3: return b->GetAnchorB().y / ptm;
    case 4: return Exerted(b->GetReactionForce(step).x);
    case 5: return Exerted(b->GetReactionForce(step).y);
    case 6: return Exerted(b->GetReactionTorque(step));
    case 7:
        if (k == JOINT_REVOLUTE) return revolute()->GetMotorSpeed();
        if (k == JOINT_PRISMATIC) return prismatic()->GetMotorSpeed();
        if (k == JOINT_WHEEL) return wheel()->GetMotorSpeed();
        return 0;
    case 8:
        if (k == JOINT_REVOLUTE) return revolute()->GetJointAngle();
        if (k == JOINT_WELD) return static_cast<b2WeldJoint*>(b)->GetReferenceAngle();
        return 0;
    case 9:
        if (k == JOINT_REVOLUTE) return Exerted(revolute()->GetMotorTorque(ownStep));
        if (k == JOINT_WHEEL) return Exerted(wheel()->GetMotorTorque(ownStep));
        return 0;
    case 10:
        if (k == JOINT_REVOLUTE) return revolute()->GetMaxMotorTorque();
        if (k == JOINT_WHEEL) return wheel()->GetMaxMotorTorque();
        return 0;
    case 11:
        if (k == JOINT_PRISMATIC) return prismatic()->GetJointTranslation() / ptm;
        if (k == JOINT_WHEEL) return wheel()->GetJointTranslation() / ptm;
        return 0;
    case 12:
        if (k == JOINT_PRISMATIC) return prismatic()->GetJointSpeed();
        if (k == JOINT_WHEEL) return wheel()->GetJointAngularSpeed();
        return 0;
    case 13: return k == JOINT_PRISMATIC ? Exerted(prismatic()->GetMotorForce(ownStep)) : 0;
    case 14: return k == JOINT_PRISMATIC ? prismatic()->GetMaxMotorForce() : 0;
    case 15:
        if (k == JOINT_DISTANCE) return distance()->GetLength() / ptm;
        if (k == JOINT_PULLEY) return pulley()->GetLengthA() / ptm;
        return 0;
    case 16: return k == JOINT_PULLEY ? pulley()->GetLengthB() / ptm : 0;
    case 17: return k == JOINT_DISTANCE || k == JOINT_WHEEL || k == JOINT_WELD ? j->dampingRatio : 0;
    case 18: return k == JOINT_DISTANCE || k == JOINT_WHEEL || k == JOINT_WELD ? j->frequency : 0;
    case 19: return k == JOINT_REVOLUTE ? j->lowerAngle * 180.0f / PHYSICS_PI : 0;
    case 20: return k == JOINT_REVOLUTE ? j->upperAngle * 180.0f / PHYSICS_PI : 0;
    case 21: return k == JOINT_REVOLUTE && revolute()->IsLimitEnabled() ? 1 : 0;
    case 22: return k == JOINT_ROPE ? distance()->GetMaxLength() / ptm : 0;
    case 23: return k == JOINT_FRICTION ? static_cast<b2FrictionJoint*>(b)->GetMaxTorque() : 0;
    case 24: return k == JOINT_FRICTION ? static_cast<b2FrictionJoint*>(b)->GetMaxForce() : 0;
    default: return 0;
    }
}

void PhysicsJoint_SetValue(CPhysicsJoint* j, int32_t code, float v)
{
    CPhysicsWorld* current = Physics_CurrentWorld();
    const float ptm = current ? current->m_pixelsToMetres : j->world->m_pixelsToMetres;
    b2Joint* b = j->joint;
    auto revolute = [b] { return static_cast<b2RevoluteJoint*>(b); };
    auto friction = [b] { return static_cast<b2FrictionJoint*>(b); };
    const PhysicsJointKind k = j->kind;
    const bool spring = k == JOINT_DISTANCE || k == JOINT_WHEEL || k == JOINT_WELD;
    switch (code) {
    case 7:
        if ((k == JOINT_REVOLUTE || k == JOINT_PRISMATIC || k == JOINT_WHEEL) && !FiniteValue(v)) return;
        if (k == JOINT_REVOLUTE) WakeBoth(j), revolute()->SetMotorSpeed(v);
        if (k == JOINT_PRISMATIC) WakeBoth(j), static_cast<b2PrismaticJoint*>(b)->SetMotorSpeed(v);
        if (k == JOINT_WHEEL) WakeBoth(j), static_cast<b2WheelJoint*>(b)->SetMotorSpeed(v);
        break;
    case 10:
        if ((k == JOINT_REVOLUTE || k == JOINT_WHEEL) && !FiniteValue(v)) return;
        if (k == JOINT_REVOLUTE) WakeBoth(j), revolute()->SetMaxMotorTorque(v);
        if (k == JOINT_WHEEL) WakeBoth(j), static_cast<b2WheelJoint*>(b)->SetMaxMotorTorque(v);
        break;
    case 14:
        if (k == JOINT_PRISMATIC && !FiniteValue(v)) return;
        if (k == JOINT_PRISMATIC) WakeBoth(j), static_cast<b2PrismaticJoint*>(b)->SetMaxMotorForce(v);
        break;
    case 15:
        if (k == JOINT_DISTANCE) {
            if (!FiniteValue(v * ptm)) return;
            static_cast<b2DistanceJoint*>(b)->SetLength(v * ptm);
            ApplySpring(j);
        }
        break;
    case 17:
        if (spring && FiniteValue(v)) j->dampingRatio = v, ApplySpring(j);
        break;
    case 18:
        if (spring && FiniteValue(v)) j->frequency = v, ApplySpring(j);
        break;
    case 19:
    case 20:
        if (k == JOINT_REVOLUTE) {
            if (!FiniteValue(v * PHYSICS_PI / 180.0f)) return;
            const float lower = code == 19 ? v * PHYSICS_PI / 180.0f : j->lowerAngle;
            const float upper = code == 20 ? v * PHYSICS_PI / 180.0f : j->upperAngle;
            if (!(lower <= upper)) Physics_ReportAssert("lower <= upper");
            // Kept as given, so that the other limit written next (a game
            // setting the lower limit first, above the old upper one) makes
            // the pair it asked for. Box2D stops the program on a pair out
            // of order: until they are in order it keeps the last it took.
            j->lowerAngle = lower;
            j->upperAngle = upper;
            if (lower <= upper) revolute()->SetLimits(lower, upper);
        }
        break;
    case 21:
        if (k == JOINT_REVOLUTE) revolute()->EnableLimit(v > 0.5f);
        break;
    case 22:
        if (k == JOINT_ROPE && FiniteValue(v * ptm)) static_cast<b2DistanceJoint*>(b)->SetMaxLength(v * ptm);
        break;
    case 23:
    case 24:
        if (k != JOINT_FRICTION) break;
        if (!(b2IsValid(v) && v >= 0)) {
            Physics_ReportAssert(code == 23 ? "b2IsValid(torque) && torque >= 0.0f" : "b2IsValid(force) && force >= 0.0f");
            return;
        }
        if (code == 23) friction()->SetMaxTorque(v);
        else friction()->SetMaxForce(v);
        break;
    default: break;
    }
}

void PhysicsJoint_FreeAll()
{
    for (auto& [id, j] : s_joints) delete j;
    s_joints.clear();
}
