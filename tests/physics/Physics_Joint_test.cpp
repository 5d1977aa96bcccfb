// Joints: ids across rooms, the values by code, springs and ropes on Box2D's
// distance joint, the reaction formula, and joints going with their bodies.
#include "PhysicsGame.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysicsJointTest : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;

    // Two dynamic boxes at (100, 50) and (160, 50) in a world of the scale.
    void TwoBodies(float scale)
    {
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(scale);
        a = Create(0, 100, 50);
        b = Create(1, 160, 50);
        const int32_t box = Box(4, 4, 1);
        Call("physics_fixture_bind", {Num(box), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(box), Num(b->m_id)}, b);
    }
    int32_t Revolute()
    {
        return int32_t(Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(-10),
                                                              Num(10), Num(1), Num(5), Num(1), Num(1), Num(0)}));
    }
    double Get(int32_t joint, int32_t code) { return Call("physics_joint_get_value", {Num(joint), Num(code)}); }
    void Set(int32_t joint, int32_t code, double v) { Call("physics_joint_set_value", {Num(joint), Num(code), Num(v)}); }
};

TEST_F(PhysicsJointTest, AnchorReadsInPixelsWhateverTheScale)
{
    for (float scale : {0.1f, 0.05f, 1.0f}) {
        TearDown();
        SetUp();
        TwoBodies(scale);
        const int32_t j = Revolute();
        EXPECT_NEAR(Get(j, 0), 100, 1e-3) << scale;
        EXPECT_NEAR(Get(j, 1), 50, 1e-3) << scale;
    }
}

TEST_F(PhysicsJointTest, ValuesByCode)
{
    TwoBodies(0.1f);
    const int32_t revolute = Revolute();
    const int32_t rope = int32_t(Call("physics_joint_rope_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(50),
                                                                    Num(160), Num(50), Num(120), Num(0)}));
    const int32_t distance = int32_t(Call("physics_joint_distance_create",
                                          {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(0)}));
    EXPECT_EQ(rope, revolute + 1);
    EXPECT_EQ(distance, rope + 1);
    struct Case {
        int32_t joint, code;
        double write, read;
    };
    const Case cases[] = {
        {revolute, 20, 45, 45},    // degrees in and out
        {revolute, 19, 30, 30},
        {revolute, 21, 0.4, 0},    // limit off
        {revolute, 21, 0.6, 1},    // limit on
        {revolute, 7, 2, 2},       // motor speed
        {rope, 22, 200, 200},      // the maximum length in pixels
        {distance, 15, 80, 80},    // the length in pixels
        {distance, 7, 5, 0},       // a distance joint has no motor
        {distance, 18, 4, 4},      // frequency
        {distance, 17, 0.5, 0.5},  // damping ratio
        {revolute, 40, 1, 0},      // no such code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportOf([&] { Set(c.joint, c.code, c.write); }), "") << c.joint << " code " << c.code;
        EXPECT_NEAR(Get(c.joint, c.code), c.read, 1e-4) << c.joint << " code " << c.code;
    }
    // A lower limit above the upper one is refused (Box2D asserts on it).
    EXPECT_EQ(ReportOf([&] { Set(revolute, 19, 90); }), "lower <= upper ");
    EXPECT_NEAR(Get(revolute, 19), 30, 1e-4);
    // The joint angle reads radians: body B turned by 30 degrees.
    Body(b)->body->SetTransform(Body(b)->body->GetPosition(), 30 * PHYSICS_PI / 180);
    EXPECT_NEAR(Get(revolute, 8), 30 * PHYSICS_PI / 180, 1e-5);
}

// Frequency 0 holds the length rigidly; a frequency makes it a spring.
TEST_F(PhysicsJointTest, DistanceJointIsRigidOrSoftByItsFrequency)
{
    TwoBodies(0.1f);
    const int32_t j = int32_t(Call("physics_joint_distance_create",
                                   {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(0)}));
    auto* d = static_cast<b2DistanceJoint*>(PhysicsJoint_Find(j)->joint);
    EXPECT_FLOAT_EQ(d->GetMinLength(), d->GetLength());
    EXPECT_FLOAT_EQ(d->GetMaxLength(), d->GetLength());
    EXPECT_EQ(d->GetStiffness(), 0);
    Set(j, 18, 4);
    Set(j, 17, 0.5);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, 4, 0.5f, Body(a)->body, Body(b)->body);
    EXPECT_FLOAT_EQ(d->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(d->GetDamping(), damping);
    EXPECT_LT(d->GetMinLength(), d->GetLength());
    // A rope is a distance joint with only a maximum length, kind 10.
    const int32_t rope = int32_t(Call("physics_joint_rope_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(50),
                                                                    Num(160), Num(50), Num(200), Num(0)}));
    EXPECT_EQ(PhysicsJoint_Find(rope)->kind, JOINT_ROPE);
    EXPECT_NEAR(static_cast<b2DistanceJoint*>(PhysicsJoint_Find(rope)->joint)->GetMaxLength(), 20, 1e-5);
}

// Reaction force and motor torque use 1 / update speed as their time step.
TEST_F(PhysicsJointTest, ReactionAndMotorUseTheUpdateSpeed)
{
    TwoBodies(0.1f);
    Physics_CurrentWorld()->SetGravity(0, 10);
    Physics_CurrentWorld()->m_updateSpeed = 30;
    const int32_t j = Revolute();
    Step(30);
    b2Joint* joint = PhysicsJoint_Find(j)->joint;
    EXPECT_FLOAT_EQ(float(Get(j, 5)), joint->GetReactionForce(1.0f / 30).y);
    EXPECT_FLOAT_EQ(float(Get(j, 6)), joint->GetReactionTorque(1.0f / 30));
    EXPECT_FLOAT_EQ(float(Get(j, 9)), static_cast<b2RevoluteJoint*>(joint)->GetMotorTorque(1.0f / 30));
    EXPECT_NE(Get(j, 5), 0);
}

TEST_F(PhysicsJointTest, JointsGoWithTheirBodyAndGearsGoFirst)
{
    TwoBodies(0.1f);
    const int32_t r1 = Revolute();
    const int32_t r2 = Revolute();
    const int32_t gear =
        int32_t(Call("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(r1), Num(r2), Num(1)}));
    ASSERT_GT(gear, 0);
    Call("physics_joint_delete", {Num(r1)});
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    EXPECT_NE(PhysicsJoint_Find(r2), nullptr);
    const int32_t rope = int32_t(Call("physics_joint_rope_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(50),
                                                                    Num(160), Num(50), Num(120), Num(0)}));
    PhysicsObject_Destroy(b);
    for (int32_t j : {r2, rope})
        EXPECT_EQ(ReportOf([&] { Get(j, 0); }), "A joint does not exist") << j;
    Step();
}

TEST_F(PhysicsJointTest, CreatorsReportWhatTheyMiss)
{
    TwoBodies(0.1f);
    CInstance* bare = Create(0, 10, 10);
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_rope_create",
                       {Num(a->m_id), Num(bare->m_id), Num(0), Num(0), Num(0), Num(0), Num(10), Num(0)});
              }),
              "physics_rope_distance_create: An instance does not have an associated physics representation");
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_distance_create",
                       {Num(a->m_id), Num(999999), Num(0), Num(0), Num(0), Num(0), Num(0)});
              }),
              "Unable to find instance: 999999");
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(77), Num(78), Num(1)});
              }),
              "A joint does not exist");
    // Box2D's own refusals: a joint of a body with itself, a pulley ratio of 0.
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_distance_create", {Num(a->m_id), Num(a->m_id), Num(0), Num(0), Num(1), Num(0), Num(0)});
              }),
              "def->bodyA != def->bodyB ");
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_pulley_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(0), Num(160), Num(0),
                                                       Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
              }),
              "ratio > b2_epsilon ");
}

// An instance of another room keeps its body in that room's world: found by
// its id it has no body here, and joints of that world are none here either.
TEST_F(PhysicsJointTest, JointsTakeOnlyTheCurrentWorldsBodiesAndJoints)
{
    TwoBodies(0.1f);
    const int32_t hinge = Revolute();
    const int32_t slide = int32_t(Call("physics_joint_prismatic_create",
                                       {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(1), Num(0), Num(0), Num(0),
                                        Num(0), Num(0), Num(0), Num(0), Num(0)}));
    CRoom* first = room;
    room = new CRoom();
    g_RunRoom = room;
    MakeWorld();
    CInstance* c = Create(0, 100, 50);
    CInstance* d = Create(1, 160, 50);
    const int32_t box = Box(4, 4, 1);
    Call("physics_fixture_bind", {Num(box), Num(c->m_id)}, c);
    Call("physics_fixture_bind", {Num(box), Num(d->m_id)}, d);
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_distance_create",
                       {Num(c->m_id), Num(a->m_id), Num(100), Num(50), Num(100), Num(50), Num(0)}, c);
              }),
              "physics_joint_distance_create: An instance does not have an associated physics representation");
    EXPECT_EQ(ReportOf([&] {
                  Call("physics_joint_gear_create", {Num(c->m_id), Num(d->m_id), Num(hinge), Num(slide), Num(1)}, c);
              }),
              "A joint does not exist");
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 0);
    Step();
    delete room;
    room = first;
    g_RunRoom = room;
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 2);
    Step();
}

}  // namespace
