// Physics built-ins called from outside on worlds, bodies, contacts and
// particles in the states game code leaves them in.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NativeMember.h"
#include "PhysicsGame.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "physics/Physics_Particles.h"

using namespace objtest;
using namespace phytest;

namespace {

std::function<void()> g_Audit17Action;  // what the valueOf below runs

void F_Audit17ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Audit17Action) g_Audit17Action();
    RValue_SetReal(&r, 1);
}

std::function<void(CInstance*, CInstance*)> g_Audit17Collide;  // obj_a's collision event with obj_b

struct Audit17Phys : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        auto a = [](CInstance* self, CInstance* other) {
            if (g_Audit17Collide) g_Audit17Collide(self, other);
        };
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, a}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}})}));
        UsePhysics();
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        g_Audit17Action = nullptr;
        g_Audit17Collide = nullptr;
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    // A struct whose valueOf runs g_Audit17Action.
    static RValue Audit17Struct()
    {
        RValue v;
        TestStruct_PutNative(RValue_SetNewStruct(&v), "valueOf", F_Audit17ValueOf);
        return v;
    }
};

TEST_F(Audit17Phys, ARegionPolygonListDestroyedByItsOwnValueIsReadWhole)
{
    // A particle inside the square (1, 1) - (20, 20) and one outside it.
    for (double at : {10.0, 50.0})
        Call("physics_particle_create", {Num(0), Num(at), Num(at), Num(0), Num(0), Num(0), Num(1), Num(0)});
    // The first x is a struct whose valueOf destroys the list being read.
    const int32_t list = DsList_CreateIndex();
    {
        RValue first = Audit17Struct();
        DsLock lock;
        CDS_List* l = g_DsListPool.Get(list);
        l->Add(&first);
        RValue_Release(&first);
        for (double v : {1.0, 20.0, 1.0, 20.0, 20.0, 1.0, 20.0}) {
            RValue n = Num(v);
            l->Add(&n);
        }
    }
    g_Audit17Action = [list] { DsList_DestroyIndex(list); };
    EXPECT_EQ(ReportOf([&] { Call("physics_particle_delete_region_poly", {Num(list)}); }), "");
    EXPECT_EQ(g_DsListPool.Get(list), nullptr);
    // The polygon is the list as it was when the call read it.
    Step();
    EXPECT_EQ(Call("physics_particle_count"), 1);
    EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_particles.position[0].x, 5.0f);
}

TEST_F(Audit17Phys, AFarOffsetLeavesTheTemplateAsItWas)
{
    // A box of half size 3 pixels (0.3 m, which no float sum far away keeps).
    const int32_t f = Box(3, 3, 0);
    const b2PolygonShape before = PhysicsFixture_Find(f)->polygon;
    auto unchanged = [&] {
        const b2PolygonShape& now = PhysicsFixture_Find(f)->polygon;
        bool same = now.m_count == before.m_count;
        for (int32_t k = 0; same && k < now.m_count; ++k) same = now.m_vertices[k] == before.m_vertices[k];
        return same;
    };
    CInstance* far = Create(0, 100, 100);
    CInstance* farther = Create(0, 100, 100);
    const struct {
        CInstance* target;
        double density, offsetY;
        const char* report;
    } cases[] = {
        {far, 0, 1e5, ""},  // a static box 10 km away
        // A dynamic one 1e9 m away, its corners rounded together: refused.
        {farther, 1, 1e10, "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        Call("physics_fixture_set_density", {Num(f), Num(c.density)});
        EXPECT_EQ(ReportOf([&] {
                      Call("physics_fixture_bind_ext", {Num(f), Num(c.target->m_id), Num(0), Num(c.offsetY)}, c.target);
                  }),
                  c.report);
        EXPECT_EQ(Body(c.target) != nullptr, *c.report == 0) << c.offsetY;
        EXPECT_TRUE(unchanged()) << c.offsetY;
    }
    ASSERT_TRUE(unchanged());
    // Bound again, it is the box it was made as.
    CInstance* near = Create(1, 200, 100);
    EXPECT_EQ(Call("physics_fixture_bind", {Num(f), Num(near->m_id)}, near), 0);
    const auto* shape = static_cast<const b2PolygonShape*>(Body(near)->body->GetFixtureList()->GetShape());
    for (int32_t k = 0; k < shape->m_count; ++k) EXPECT_EQ(shape->m_vertices[k], before.m_vertices[k]) << k;
    Step();
}

}  // namespace
