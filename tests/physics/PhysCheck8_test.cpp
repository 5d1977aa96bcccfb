// Finite values whose products overflow inside the step: joint motors of a
// huge speed and torque (or force), forces that each fit the floats but
// whose sum does not, and static shapes so large that Box2D's squared
// distances overflow (bodies fall through them, or Box2D stops the program);
// polygons Box2D's own hull sees as a line; bodies whose fixtures give no
// mass; and a getter whose argument's valueOf frees the body it found.
// A body ends no step at no position or speed: the sum and the shape are
// refused at the call, and what the solver itself overflows is put back where
// the sub-step found it, with one line on the error console.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "NativeMember.h"
#include "PhysicsGame.h"
#include "core/Struct.h"
#include "physics/Physics_BodyAccess.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysCheck8 : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Both objects collide with both, so every body meets every other.
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}})}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
    }
    // A dynamic box of half size h pixels at (x, y).
    CInstance* Check8Box(int32_t object, float x, float y, float h = 4)
    {
        CInstance* i = Create(object, x, y);
        Call("physics_fixture_bind", {Num(Box(h, h, 1)), Num(i->m_id)}, i);
        return i;
    }
    static bool Check8Finite(const CInstance* i)
    {
        const b2Body* b = Physics_ObjectOf(i)->body;
        return std::isfinite(i->m_x) && std::isfinite(i->m_y) && std::isfinite(i->m_imageAngle) &&
               b->GetLinearVelocity().IsValid() && std::isfinite(b->GetAngularVelocity());
    }
};

size_t Check8Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PhysCheck8, AMotorOfHugeFiniteValuesLeavesNoBodyNowhere)
{
    const struct {
        const char* what;
        std::function<double(CInstance*, CInstance*)> make;
    } cases[] = {
        {"revolute",
         [&](CInstance* a, CInstance* b) {
             return Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0),
                                                           Num(0), Num(0), Num(1e38), Num(1e38), Num(1), Num(0)});
         }},
        {"revolute, set later",
         [&](CInstance* a, CInstance* b) {
             const double j =
                 Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(0),
                                                        Num(0), Num(0), Num(0), Num(0), Num(0)});
             Call("physics_joint_set_value", {Num(j), Num(10), Num(3e38)});
             Call("physics_joint_set_value", {Num(j), Num(7), Num(3e38)});
             Call("physics_joint_enable_motor", {Num(j), Num(1)});
             return j;
         }},
        {"prismatic",
         [&](CInstance* a, CInstance* b) {
             return Call("physics_joint_prismatic_create",
                         {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(1), Num(0), Num(0), Num(0),
                          Num(1e38), Num(1e38), Num(1), Num(0)});
         }},
        {"wheel",
         [&](CInstance* a, CInstance* b) {
             return Call("physics_joint_wheel_create", {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(1),
                                                        Num(1), Num(3e38), Num(3e38), Num(0), Num(0), Num(0)});
         }},
    };
    for (const auto& c : cases) {
        for (bool onGround : {false, true}) {
            ConsoleCapture console;
            // A static ground, and a box dropped onto it away from the motor.
            CInstance* ground = Create(1, 100, 100);
            Call("physics_fixture_bind", {Num(Box(200, 4, 0)), Num(ground->m_id)}, ground);
            CInstance* dropped = Check8Box(0, 250, 80);
            CInstance* a = onGround ? ground : Check8Box(0, 100, 50);
            CInstance* b = Check8Box(1, 130, 50, 1);
            ASSERT_GT(c.make(a, b), 0) << c.what;
            for (int32_t k = 0; k < 40; ++k) Step();
            for (CInstance* i : {ground, a, b, dropped})
                EXPECT_TRUE(Check8Finite(i)) << c.what << onGround << ": " << i->m_x << ", " << i->m_y;
            // The ground hands nothing on to what lands on it.
            EXPECT_NEAR(dropped->m_y, 92, 0.5) << c.what << onGround;
            // One line for each body put back, however often it was.
            const std::string text = console.error.Text();
            const size_t lines = Check8Count(text, "at no finite position or speed; it was put back");
            EXPECT_TRUE(lines >= 1 && lines <= 3) << c.what << onGround << ": " << text;
            for (CInstance* i : {ground, a, b, dropped}) i->m_instanceFlags |= INSTANCE_DESTROYED;
            Step();
        }
    }
}

TEST_F(PhysCheck8, ForcesThatAddUpPastTheFloatsAreRefused)
{
    // Box2D sums a frame's forces and torques and applies the sum at the
    // step: each below is finite, and finite over a second on its own.
    const struct {
        const char* builtin;
        std::vector<double> args;
    } cases[] = {
        {"physics_apply_force", {100, 50, 1e38, 0}},
        {"physics_apply_local_force", {0, 0, 0, 1e38}},
        {"physics_apply_force", {100, 40, 1e37, 0}},  // its torque
        {"physics_apply_torque", {1e37}},
    };
    for (const auto& c : cases) {
        CInstance* a = Check8Box(0, 100, 50);
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        std::string reports;
        for (int32_t k = 0; k < 4; ++k) reports += "[" + ReportOf([&] { Call(c.builtin, args, a); }) + "]";
        // The first two fit; a sum past the floats is refused.
        EXPECT_EQ(reports.substr(0, 4), "[][]") << c.builtin;
        EXPECT_NE(reports.find("b2IsValid(body value) "), std::string::npos) << c.builtin << " " << reports;
        Step();
        EXPECT_TRUE(Check8Finite(a)) << c.builtin << ": " << a->m_x << ", " << a->m_y;
        // The step took them: the next frame starts its sum afresh.
        EXPECT_EQ(ReportOf([&] { Call(c.builtin, args, a); }), "") << c.builtin;
        a->m_instanceFlags |= INSTANCE_DESTROYED;
        Step();
    }
}

TEST_F(PhysCheck8, StaticShapesPastWhatTheFloatsCollideInAreRefused)
{
    // Each shape is static, its top at y = 100, under a box dropped at 80.
    const struct {
        const char* what;
        double reach;  // pixels; 0.1 metres each
        bool taken;
    } sizes[] = {{"within reach", 1e18, true}, {"past it", 1e20, false}, {"far past it", 1e25, false}};
    const char* kinds[] = {"edge", "thin box", "chain", "circle"};
    for (const auto& size : sizes) {
        for (const char* kind : kinds) {
            const double r = size.reach;
            CInstance* ground = Create(1, 100, 100);
            const int32_t f = int32_t(Call("physics_fixture_create"));
            const std::string k = kind;
            if (k == "edge") {
                Call("physics_fixture_set_edge_shape", {Num(f), Num(-r), Num(0), Num(r), Num(0)});
            } else if (k == "thin box") {
                Call("physics_fixture_set_box_shape", {Num(f), Num(r), Num(1e3 / r)});
            } else if (k == "chain") {
                Call("physics_fixture_set_chain_shape", {Num(f), Num(0)});
                for (double x : {-r, 0.0, r}) Call("physics_fixture_add_point", {Num(f), Num(x), Num(0)});
            } else {
                ground->m_y = 100 + r;
                Call("physics_fixture_set_circle_shape", {Num(f), Num(r)});
            }
            double id = -2;
            const std::string report = ReportOf([&] {
                id = Call("physics_fixture_bind", {Num(f), Num(ground->m_id)}, ground);
            });
            CInstance* box = Check8Box(0, 100, 80);
            for (int32_t n = 0; n < 60; ++n) Step();
            EXPECT_TRUE(Check8Finite(box)) << kind << " " << size.what;
            if (size.taken) {
                EXPECT_EQ(report, "") << kind << " " << size.what;
                EXPECT_EQ(id, 0) << kind << " " << size.what;
                // Resting on it (a circle that large is flat only as far as the floats go).
                if (k != "circle") {
                    EXPECT_NEAR(box->m_y, 96, 0.5) << kind << " " << size.what;
                }
            } else {
                EXPECT_EQ(report, "b2IsValid(shape) ") << kind << " " << size.what;
                EXPECT_EQ(Body(ground), nullptr) << kind << " " << size.what;
                EXPECT_GT(box->m_y, 120) << kind << " " << size.what;  // fell freely
            }
            ground->m_instanceFlags |= INSTANCE_DESTROYED;
            box->m_instanceFlags |= INSTANCE_DESTROYED;
            Step();
        }
    }
}

TEST_F(PhysCheck8, ADynamicBodyWhoseFixturesGiveNoMassStillFalls)
{
    // Box2D 2.4 gives such a body an inverse mass of 0: it hangs where it
    // is and holds up what lands on it, where a body of mass 1 falls.
    const struct {
        const char* what;
        std::function<void(CInstance*)> make;
    } cases[] = {
        {"its last fixture removed",
         [&](CInstance* i) {
             Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
             Call("physics_remove_fixture", {Num(i->m_id), Num(0)});
         }},
        {"its density set to 0",
         [&](CInstance* i) {
             Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
             Call("physics_set_density", {Num(0), Num(0)}, i);
         }},
        {"a circle of no radius",
         [&](CInstance* i) {
             const int32_t f = int32_t(Call("physics_fixture_create"));
             Call("physics_fixture_set_circle_shape", {Num(f), Num(0)});
             Call("physics_fixture_set_density", {Num(f), Num(1)});
             Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i);
         }},
        {"then its rotation fixed",
         [&](CInstance* i) {
             Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
             Call("physics_set_density", {Num(0), Num(0)}, i);
             PhysicsBodyAccess_Write(i, "phy_fixed_rotation", 1);
         }},
    };
    for (const auto& c : cases) {
        CInstance* i = Create(0, 100, 50);
        c.make(i);
        ASSERT_NE(Body(i), nullptr) << c.what;
        EXPECT_EQ(Body(i)->body->GetType(), b2_dynamicBody) << c.what;
        EXPECT_FLOAT_EQ(Body(i)->body->GetMass(), 1) << c.what;
        for (int32_t k = 0; k < 30; ++k) Step();
        // Half a second at 10 m/s^2: 1.25 m, 12.5 pixels.
        EXPECT_NEAR(i->m_y, 62.5, 0.5) << c.what;
        i->m_instanceFlags |= INSTANCE_DESTROYED;
        Step();
    }
}

TEST_F(PhysCheck8, APolygonBox2DSeesAsALineBindsNothing)
{
    // Three points all but in a line: the area about the origin (with its
    // rounding) is above Box2D's least, but Box2D's hull of them has two
    // points, and it stops the program. At a scale of 1 the pixels are the
    // very floats Box2D is given.
    Call("physics_world_create", {Num(1)});
    const struct {
        float points[6];
        bool taken;
    } cases[] = {{{4.31941032f, 6.01489162f, 10.3745604f, 15.3801241f, 16.4297104f, 24.7453575f}, false},
                 {{6.14782572f, 7.84271717f, 2.05489874f, 2.9460907f, 4.10136223f, 5.39440393f}, false},
                 {{0, 0, 10, 0, 0, 10}, true}};
    for (const auto& c : cases) {
        CInstance* i = Create(0, 100, 100);
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_polygon_shape", {Num(f)});
        for (int32_t k = 0; k < 3; ++k)
            Call("physics_fixture_add_point", {Num(f), Num(c.points[2 * k]), Num(c.points[2 * k + 1])});
        double id = -2;
        const std::string report = ReportOf([&] { id = Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i); });
        EXPECT_EQ(report, c.taken ? "" : "area > b2_epsilon ") << c.points[0];
        EXPECT_EQ(Body(i) != nullptr, c.taken) << c.points[0];
        if (c.taken) {
            EXPECT_EQ(id, 0);
        }
    }
}

// What the valueOf below runs, and a struct converting through it to 0.
std::function<void()> g_Check8ValueOfAction;

void F_Check8ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check8ValueOfAction) g_Check8ValueOfAction();
    RValue_SetReal(&r, 0);
}

RValue Check8Struct(std::function<void()> action)
{
    g_Check8ValueOfAction = std::move(action);
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_Check8ValueOf);
    return v;
}

TEST_F(PhysCheck8, AMaterialGetterFindsTheBodyAgainAfterItsArgument)
{
    // The fixture id converts through script code that changes self's
    // object, which frees the body the getter found first.
    const struct {
        const char* name;
        double value;  // of the box template's fixture
    } getters[] = {{"physics_get_density", 1}, {"physics_get_friction", 0.2}, {"physics_get_restitution", 0}};
    for (const auto& getter : getters) {
        const char* const name = getter.name;
        const double value = getter.value;
        CInstance* i = Check8Box(0, 40, 40);
        double got = 0;
        const std::string report = ReportOf([&] { got = Call(name, {Check8Struct([i] { i->ChangeObject(1); })}, i); });
        EXPECT_EQ(Body(i), nullptr) << name;
        EXPECT_EQ(report, "The instance does not have an associated physics representation") << name;
        EXPECT_EQ(got, 0) << name;  // the call raised before it returned
        // A conversion that leaves the body alone reads the fixture.
        CInstance* j = Check8Box(0, 80, 40);
        EXPECT_NEAR(Call(name, {Check8Struct([] {})}, j), value, 1e-6) << name;
    }
    g_Check8ValueOfAction = nullptr;
}

}  // namespace
