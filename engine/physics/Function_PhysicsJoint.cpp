// The joint built-ins: two instances resolved, their bodies checked, the
// joint made from pixels and degrees; and the joint's motor, values and deletion.
#include <utility>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Room.h"
#include "physics/Function_Physics.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_World.h"

namespace {

#define JOINT_FN(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

constexpr const char* kNoJointWorld = "The current room does not have a physics world representation";

// -1 self, -2 other, an object's first instance, or the instance of an id;
// null when that is none or not an instance (a struct's self, global). All
// (-3) is no object: it names none, not the room's first instance.
CInstance* ResolveInstance(int32_t value, CInstance* self, CInstance* other)
{
    if (value == TARGET_ALL) return nullptr;
    InstanceIterator it;
    it.Start(value, self, other, false);
    ZBObjectBase* o = it.Next();
    return ZBObject_IsInstance(o) ? static_cast<CInstance*>(o) : nullptr;
}

struct JointBodies {
    CPhysicsWorld* world = nullptr;
    b2Body* a = nullptr;
    b2Body* b = nullptr;
    float ptm = 1;
    int32_t first = -1, second = -1;  // the two instance arguments
};

// The body checks every creator shares, on the two instances found.
bool CheckBodies(const char* name, CInstance* ia, CInstance* ib, JointBodies& out);

// The checks every creator shares; false after its report. The creators make
// them again (BodiesAgain) once their other arguments are read: a struct
// argument converts through its valueOf, script code that may change an
// instance's object and so replace its body.
// The instance of argument i, or null after "Unable to find instance: <n>".
// Read whole: past the int32 range (or as no number) it names none, where
// its low word named another, self (2^32 - 1) or other (2^32 - 2).
CInstance* InstanceArgument(RValue* args, int32_t i, CInstance* self, CInstance* other, int32_t* id)
{
    double whole = 0;
    if (!ZBGetInt32InRange(args, i, id, &whole)) {
        *id = TARGET_NOONE;
        Error_Report("Unable to find instance: %.0f", whole);
        return nullptr;
    }
    CInstance* found = ResolveInstance(*id, self, other);
    if (found == nullptr) Error_Report("Unable to find instance: %d", *id);
    return found;
}

bool ResolveBodies(const char* name, RValue* args, CInstance* self, CInstance* other, JointBodies& out)
{
    CInstance* ia = InstanceArgument(args, 0, self, other, &out.first);
    if (ia == nullptr) return false;
    CInstance* ib = InstanceArgument(args, 1, self, other, &out.second);
    if (ib == nullptr) return false;
    return CheckBodies(name, ia, ib, out);
}

bool BodiesAgain(const char* name, CInstance* self, CInstance* other, JointBodies& out)
{
    CInstance* ia = ResolveInstance(out.first, self, other);
    if (ia == nullptr) {
        Error_Report("Unable to find instance: %d", out.first);
        return false;
    }
    CInstance* ib = ResolveInstance(out.second, self, other);
    if (ib == nullptr) {
        Error_Report("Unable to find instance: %d", out.second);
        return false;
    }
    return CheckBodies(name, ia, ib, out);
}

bool CheckBodies(const char* name, CInstance* ia, CInstance* ib, JointBodies& out)
{
    out.world = Physics_CurrentWorld();
    if (Physics_ObjectOf(ia) == nullptr || Physics_ObjectOf(ib) == nullptr) {
        if (out.world)
            Error_Report("%s: An instance does not have an associated physics representation", name);
        else
            Error_Report("%s", kNoJointWorld);
        return false;
    }
    if (out.world == nullptr) {
        Error_Report("%s", kNoJointWorld);
        return false;
    }
    // A body in another room's world (an instance of a kept room, found by
    // its id) is none here: Box2D cannot join bodies of two worlds.
    if (Physics_ObjectOf(ia)->world != out.world || Physics_ObjectOf(ib)->world != out.world) {
        Error_Report("%s: An instance does not have an associated physics representation", name);
        return false;
    }
    out.a = Physics_ObjectOf(ia)->body;
    out.b = Physics_ObjectOf(ib)->body;
    out.ptm = out.world->m_pixelsToMetres;
    return true;
}

b2Vec2 Point(RValue* args, int32_t i, float ptm)
{
    const auto [x, y] = ZBGetFloats<2>(args, i);
    return b2Vec2(x * ptm, y * ptm);
}
b2Vec2 Axis(RValue* args, int32_t i)
{
    const auto [x, y] = ZBGetFloats<2>(args, i);
    return b2Vec2(x, y);
}

JOINT_FN(F_JointDistanceCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_distance_create", args, self, other, j)) return;
    const b2Vec2 anchorA = Point(args, 2, j.ptm);
    const b2Vec2 anchorB = Point(args, 4, j.ptm);
    if (!BodiesAgain("physics_joint_distance_create", self, other, j)) return;
    b2DistanceJointDef def;
    def.Initialize(j.a, j.b, anchorA, anchorB);
    def.collideConnected = ZBGetBool(args, 6);
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_DISTANCE));
}

JOINT_FN(F_JointRopeCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_rope_distance_create", args, self, other, j)) return;
    const b2Vec2 anchorA = Point(args, 2, j.ptm);
    const b2Vec2 anchorB = Point(args, 4, j.ptm);
    const float maxLength = ZBGetFloat(args, 6) * j.ptm;
    if (!BodiesAgain("physics_rope_distance_create", self, other, j)) return;
    // A distance joint that only holds a maximum length.
    b2DistanceJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    def.localAnchorA = j.a->GetLocalPoint(anchorA);
    def.localAnchorB = j.b->GetLocalPoint(anchorB);
    def.maxLength = maxLength;
    def.length = def.maxLength;
    def.minLength = 0;
    def.collideConnected = ZBGetBool(args, 7);
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_ROPE));
}

JOINT_FN(F_JointRevoluteCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_revolute_create", args, self, other, j)) return;
    const b2Vec2 anchor = Point(args, 2, j.ptm);
    const float lower = ZBGetFloat(args, 4) * PHYSICS_PI / 180.0f;
    const float upper = ZBGetFloat(args, 5) * PHYSICS_PI / 180.0f;
    const bool enableLimit = ZBGetBool(args, 6);
    const auto [maxMotorTorque, motorSpeed] = ZBGetFloats<2>(args, 7);
    if (!BodiesAgain("physics_joint_revolute_create", self, other, j)) return;
    b2RevoluteJointDef def;
    def.Initialize(j.a, j.b, anchor);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = enableLimit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = ZBGetBool(args, 9);
    def.collideConnected = ZBGetBool(args, 10);
    // Limits in either order make the joint (Box2D takes them as given).
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_REVOLUTE));
}

JOINT_FN(F_JointPrismaticCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_prismatic_create", args, self, other, j)) return;
    const b2Vec2 anchor = Point(args, 2, j.ptm);
    const b2Vec2 axis = Axis(args, 4);
    const float lower = ZBGetFloat(args, 6) * j.ptm;
    const float upper = ZBGetFloat(args, 7) * j.ptm;
    const bool enableLimit = ZBGetBool(args, 8);
    const auto [maxMotorForce, motorSpeed] = ZBGetFloats<2>(args, 9);
    if (!BodiesAgain("physics_joint_prismatic_create", self, other, j)) return;
    b2PrismaticJointDef def;
    def.Initialize(j.a, j.b, anchor, axis);
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = enableLimit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = ZBGetBool(args, 11);
    def.collideConnected = ZBGetBool(args, 12);
    // Box2D stops on limits out of order, also where they are switched off
    // (and so never used nor read back): those are put in order.
    if (!def.enableLimit && def.upperTranslation < def.lowerTranslation)
        std::swap(def.lowerTranslation, def.upperTranslation);
    if (!(def.lowerTranslation <= def.upperTranslation)) {
        Physics_ReportAssert("def->lowerTranslation <= def->upperTranslation");
        return;
    }
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_PRISMATIC));
}

JOINT_FN(F_JointPulleyCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_pulley_create", args, self, other, j)) return;
    const b2Vec2 groundA = Point(args, 2, j.ptm), groundB = Point(args, 4, j.ptm);
    const b2Vec2 localA = Axis(args, 6), localB = Axis(args, 8);
    const float ratio = ZBGetFloat(args, 10);
    if (!BodiesAgain("physics_joint_pulley_create", self, other, j)) return;
    const b2Vec2 anchorA = j.a->GetWorldPoint(localA), anchorB = j.b->GetWorldPoint(localB);
    if (!(ratio > b2_epsilon)) {
        Physics_ReportAssert("ratio > b2_epsilon");
        return;
    }
    b2PulleyJointDef def;
    def.Initialize(j.a, j.b, groundA, groundB, anchorA, anchorB, ratio);
    def.collideConnected = ZBGetBool(args, 11);
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_PULLEY));
}

// Box2D stops on a geared joint whose second body is not dynamic; false
// after the report.
bool GearedBodiesDynamic(const CPhysicsJoint* j1, const CPhysicsJoint* j2)
{
    if (j1->joint->GetBodyB()->GetType() != b2_dynamicBody) {
        Physics_ReportAssert("m_bodyA->m_type == b2_dynamicBody");
        return false;
    }
    if (j2->joint->GetBodyB()->GetType() != b2_dynamicBody) {
        Physics_ReportAssert("m_bodyB->m_type == b2_dynamicBody");
        return false;
    }
    return true;
}

JOINT_FN(F_JointGearCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_gear_create", args, self, other, j)) return;
    const int32_t id1 = ZBGetInt32Held(args, 2), id2 = ZBGetInt32Held(args, 3);
    CPhysicsJoint* j1 = PhysicsJoint_Find(id1);
    CPhysicsJoint* j2 = PhysicsJoint_Find(id2);
    // Joints of another room's world do not exist in this one.
    if (j1 == nullptr || j2 == nullptr || j1->world != j.world || j2->world != j.world) {
        Error_Report("A joint does not exist");
        return;
    }
    auto geared = [](const CPhysicsJoint* x) { return x->kind == JOINT_REVOLUTE || x->kind == JOINT_PRISMATIC; };
    if (!geared(j1) || !geared(j2)) return;
    if (!GearedBodiesDynamic(j1, j2)) return;
    const float ratio = ZBGetFloat(args, 4);
    // Found again: the ratio's conversion (a struct's valueOf) may have
    // deleted a joint or replaced a body.
    if (!BodiesAgain("physics_joint_gear_create", self, other, j)) return;
    b2GearJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    def.ratio = ratio;
    j1 = PhysicsJoint_Find(id1);
    j2 = PhysicsJoint_Find(id2);
    if (j1 == nullptr || j2 == nullptr || j1->world != j.world || j2->world != j.world) {
        Error_Report("A joint does not exist");
        return;
    }
    // The conversion may also have given a geared body a static shape in
    // place of its own.
    if (!GearedBodiesDynamic(j1, j2)) return;
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_GEAR));
}

JOINT_FN(F_JointWeldCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_weld_create", args, self, other, j)) return;
    const b2Vec2 anchor = Point(args, 2, j.ptm);
    // The reference angle in degrees, as physics angles are.
    const float referenceAngle = ZBGetFloat(args, 4) * PHYSICS_PI / 180.0f;
    const auto [frequency, damping] = ZBGetFloats<2>(args, 5);
    if (!BodiesAgain("physics_joint_weld_create", self, other, j)) return;
    b2WeldJointDef def;
    def.Initialize(j.a, j.b, anchor);
    def.referenceAngle = referenceAngle;
    def.collideConnected = ZBGetBool(args, 7);
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_WELD, frequency, damping));
}

JOINT_FN(F_JointWheelCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_wheel_create", args, self, other, j)) return;
    const b2Vec2 anchor = Point(args, 2, j.ptm);
    const b2Vec2 axis = Axis(args, 4);
    const bool enableMotor = ZBGetBool(args, 6);
    const auto [maxMotorTorque, motorSpeed, frequency, damping] = ZBGetFloats<4>(args, 7);
    if (!BodiesAgain("physics_joint_wheel_create", self, other, j)) return;
    b2WheelJointDef def;
    def.Initialize(j.a, j.b, anchor, axis);
    def.enableMotor = enableMotor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = ZBGetBool(args, 11);
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_WHEEL, frequency, damping));
}

JOINT_FN(F_JointFrictionCreate)
{
    RValue_SetReal(&result, -1);
    JointBodies j;
    if (!ResolveBodies("physics_joint_friction_create", args, self, other, j)) return;
    const b2Vec2 anchor = Point(args, 2, j.ptm);
    const auto [maxForce, maxTorque] = ZBGetFloats<2>(args, 4);
    if (!BodiesAgain("physics_joint_friction_create", self, other, j)) return;
    b2FrictionJointDef def;
    def.Initialize(j.a, j.b, anchor);
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = ZBGetBool(args, 6);
    if (!(def.maxForce >= 0 && def.maxTorque >= 0)) {
        Physics_ReportAssert("b2IsValid(force) && force >= 0.0f");
        return;
    }
    RValue_SetReal(&result, PhysicsJoint_Create(j.world, def, JOINT_FRICTION));
}

// The joint of that id, or null after the report. Ids and value codes are
// read held inside the int32 range: past it they name nothing, where their
// low word named another joint (2^32 + 1 deleted joint 1) or code. The
// built-ins find the joint again once their other numbers are read: a struct
// argument converts through its valueOf, script code that may delete it.
CPhysicsJoint* JointOrReport(int32_t id)
{
    CPhysicsJoint* j = PhysicsJoint_Find(id);
    if (j == nullptr) Error_Report("A joint does not exist");
    return j;
}

JOINT_FN(F_JointEnableMotor)
{
    if (CPhysicsJoint* j = JointOrReport(ZBGetInt32Held(args, 0))) PhysicsJoint_EnableMotor(j, ZBGetBool(args, 1));
}

JOINT_FN(F_JointGetValue)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    if (JointOrReport(id) == nullptr) return;
    const int32_t code = ZBGetInt32Held(args, 1);
    if (CPhysicsJoint* j = JointOrReport(id)) RValue_SetReal(&result, PhysicsJoint_GetValue(j, code));
}

JOINT_FN(F_JointSetValue)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    if (JointOrReport(id) == nullptr) return;
    const int32_t code = ZBGetInt32Held(args, 1);
    const float value = ZBGetFloat(args, 2);
    if (CPhysicsJoint* j = JointOrReport(id)) PhysicsJoint_SetValue(j, code, value);
}

JOINT_FN(F_JointDelete)
{
    if (Physics_CurrentWorld() == nullptr) {
        Error_Report("%s", kNoJointWorld);
        return;
    }
    PhysicsJoint_Delete(ZBGetInt32Held(args, 0));
}

#undef JOINT_FN

const BuiltinFunctionRow kJointFunctions[] = {
    {"physics_joint_distance_create", F_JointDistanceCreate, 7},
    {"physics_joint_rope_create", F_JointRopeCreate, 8},
    {"physics_joint_revolute_create", F_JointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_JointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_JointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_JointWheelCreate, 12},
    {"physics_joint_gear_create", F_JointGearCreate, 5},
    {"physics_joint_weld_create", F_JointWeldCreate, 8},
    {"physics_joint_friction_create", F_JointFrictionCreate, 7},
    {"physics_joint_enable_motor", F_JointEnableMotor, 2},
    {"physics_joint_get_value", F_JointGetValue, 2},
    {"physics_joint_set_value", F_JointSetValue, 3},
    {"physics_joint_delete", F_JointDelete, 1},
};

}  // namespace

void PhysicsJoint_AttachBuiltins() { Function_Attach(kJointFunctions); }
