// Soft-body particles stepped by a world whose update speed is not a whole
// multiple of the frame rate: a frame then ends in a short sub-step, which
// must not leave the particles with speeds sized for it.
#include <cmath>

#include "PhysicsGame.h"
#include "physics/Physics_Particles.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Ck36PhysSubStepTest : PhysicsTest {
    CPhysicsWorld* w = nullptr;

    void World()
    {
        ASSERT_TRUE(LoadGame({ObjectDef("obj_floor")}));
        w = MakeWorld(0.1f);
        Call("physics_particle_set_radius", {Num(1)});
    }
    // A 20 x 20 pixel box group of the particle flags at (100, 100); its slot.
    int32_t Group(uint32_t flags, uint32_t groupFlags = 0)
    {
        Call("physics_particle_group_begin", {Num(flags), Num(groupFlags), Num(100), Num(100), Num(0), Num(0), Num(0),
                                              Num(0), Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(10), Num(10), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    }
    // The farthest any particle lies from (100, 100) in x plus y, in pixels;
    // infinity when one is at no number.
    float Spread() const
    {
        float far = 0;
        for (const b2Vec2& p : w->m_particles.position) {
            const float d = std::fabs(p.x / 0.1f - 100) + std::fabs(p.y / 0.1f - 100);
            far = std::isfinite(d) ? std::max(far, d) : INFINITY;
        }
        return far;
    }
    // The spread after two seconds at 60 frames a second, the world stepping
    // `speed` times a second.
    float SpreadAfter(uint32_t flags, int32_t speed)
    {
        for (int32_t i = 0; i < w->m_particles.Count(); ++i) Call("physics_particle_delete", {Num(i)});
        Step();
        Group(flags);
        Call("physics_world_update_speed", {Num(speed)});
        for (int32_t k = 0; k < 120; ++k) Step();
        Call("physics_world_update_speed", {Num(60)});
        return Spread();
    }
};

TEST_F(Ck36PhysSubStepTest, AShortLastSubStepMovesGroupsAsWholeStepsDo)
{
    World();
    // At 61 (121) steps a second each frame ends in a sub-step of a sixtieth
    // of a step; every kind of particle keeps near what 60 (120) give it.
    struct Case {
        const char* what;
        uint32_t flags;
    };
    const Case cases[] = {{"water", 0},
                          {"spring", PARTICLE_FLAG_SPRING},
                          {"elastic", PARTICLE_FLAG_ELASTIC},
                          {"viscous", PARTICLE_FLAG_VISCOUS},
                          {"powder", PARTICLE_FLAG_POWDER},
                          {"tensile", PARTICLE_FLAG_TENSILE}};
    for (const Case& c : cases) {
        for (int32_t speed : {60, 120}) {
            const float whole = SpreadAfter(c.flags, speed);
            ASSERT_TRUE(std::isfinite(whole)) << c.what;
            const float shortLast = SpreadAfter(c.flags, speed + 1);
            EXPECT_LT(shortLast, 1.25f * whole + 3) << c.what << " at " << speed + 1 << " steps a second";
        }
        // At 30 a second each frame takes one step of a sixtieth of a second,
        // as at 60: the same steps, the same particles.
        EXPECT_EQ(SpreadAfter(c.flags, 30), SpreadAfter(c.flags, 60)) << c.what;
    }
}

TEST_F(Ck36PhysSubStepTest, ARigidGroupLandsOnAFloorAlsoAfterAShortSubStep)
{
    World();
    UsePhysics();
    CInstance* floor = Create(0, 100, 130);
    Call("physics_fixture_bind", {Num(Box(100, 8, 0)), Num(floor->m_id)}, floor);
    w->SetGravity(0, 10);
    const int32_t g = Group(0, PARTICLE_GROUP_RIGID);
    Call("physics_world_update_speed", {Num(61)});
    for (int32_t k = 0; k < 180; ++k) Step();
    // Resting on the floor's top (y 122), not thrown off it.
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", {Num(g)}), 0, 20);
    EXPECT_NEAR(Call("physics_particle_group_get_y", {Num(g)}), 100 + 12, 12);
    EXPECT_LT(Spread(), 60);
}

}  // namespace
