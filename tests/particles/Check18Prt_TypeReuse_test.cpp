// Particles whose type was destroyed while they live, when a new type takes
// the freed slot: drawn under the offscreen driver and read back.
#include "ParticleDrawTest.h"

namespace check18prt {

using particletest::kBlack;

class Check18PrtTypeReuse : public particletest::DrawTest {
protected:
    Check18PrtTypeReuse() : DrawTest(5) {}
};

// A type destroyed under its live particles leaves them invisible until
// their life ends; a type made afterwards takes the freed slot (ids are
// reused), and must not lend the old particles its look, motion or spawns.
TEST_F(Check18PrtTypeReuse, ANewTypeInAFreedSlotDoesNotAdoptTheOldParticles)
{
    const int32_t old = ParticleType_Create();
    ParticleType_SetShape(old, 0);  // a white pixel
    ParticleType_SetLife(old, 50, 50);
    const int32_t ps = ParticleSystem_NewInstance(false);
    ParticleSystem_CreateParticles(ps, 8, 8, old, 1);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 1);

    ParticleType_Destroy(old);
    const int32_t fresh = ParticleType_Create();
    ASSERT_EQ(fresh, old);  // the freed slot
    ParticleType_SetShape(fresh, 2);  // a square
    ParticleType_SetSize(fresh, 0.5f, 0.5f, 0, 0);
    ParticleType_SetSpeed(fresh, 3, 3, 0, 0);
    ParticleType_SetStep(fresh, 1, fresh + 1);  // a type that does not exist: spawns nothing either way
    ParticleType_SetDeath(fresh, 0, 0);

    ParticleSystem_Update(ps, 16666);
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    const std::vector<uint32_t> p = Read(target);
    size_t lit = 0;
    for (uint32_t c : p) lit += c != kBlack;
    EXPECT_EQ(lit, 0u) << "the old particle drawn with the new type";
    // Still counted: it lives on until its own life ends.
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 1);
    // A particle of the new type is drawn.
    ParticleSystem_CreateParticles(ps, 20, 20, fresh, 1);
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    const std::vector<uint32_t> q = Read(target);
    lit = 0;
    for (uint32_t c : q) lit += c != kBlack;
    EXPECT_GT(lit, 0u);
}

}  // namespace check18prt
