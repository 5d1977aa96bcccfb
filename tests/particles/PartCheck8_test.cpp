// Particle systems driven through the built-in table: large counts spread
// over many systems, and effects whose cached types a script destroyed by
// number and replaced with its own.
#include <cstring>

#include "ConsoleCapture.h"
#include "ParticleGame.h"

using namespace parttest;
using testval::Num;

namespace partcheck8 {

// Counts of a text in the console's output.
int32_t PartCheck8_Lines(const char* text, const char* what)
{
    int32_t n = 0;
    for (const char* at = std::strstr(text, what); at; at = std::strstr(at + 1, what)) ++n;
    return n;
}

// Many systems each asking for a large count: every request fits one emitter,
// but together they would take more memory than any game has. The requests
// past the bound are refused, each emitter told once until it has room again
// (two emitters refused in turn every step must not write a line each time),
// and the particles already made stay; clearing a system gives its room back.
TEST_F(ParticleGame, LargeCountsInManySystemsStayWithinOneBound)
{
    const int32_t t = Handle("part_type_create", {});
    const int32_t first = Handle("part_system_create", {});
    const int32_t second = Handle("part_system_create", {});
    const int32_t third = Handle("part_system_create", {});
    const int32_t large = 600000;
    Real("part_particles_create", {Num(first), Num(0), Num(0), Num(t), Num(large)});
    ASSERT_EQ(Real("part_particles_count", {Num(first)}), large);

    ConsoleCapture console;
    for (int32_t k = 0; k < 3; ++k) {
        Real("part_particles_create_colour", {Num(second), Num(0), Num(0), Num(t), Num(0xFF), Num(large)});
        Real("part_particles_create", {Num(third), Num(0), Num(0), Num(t), Num(large)});
    }
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), 0);
    EXPECT_EQ(Real("part_particles_count", {Num(third)}), 0);
    EXPECT_EQ(PartCheck8_Lines(console.error.Text(), "Particles not created"), 2);
    EXPECT_EQ(Real("part_particles_count", {Num(first)}), large);
    // A small count still fits.
    Real("part_particles_create", {Num(second), Num(0), Num(0), Num(t), Num(10)});
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), 10);

    Real("part_particles_clear", {Num(first)});
    Real("part_particles_create", {Num(second), Num(0), Num(0), Num(t), Num(large)});
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), large + 10);
    EXPECT_EQ(Errors(), "");
}

// A script that destroys an effect's cached type by its number and then makes
// a type of its own in that slot: the next effect makes a new type for
// itself instead of rewriting the script's (its shape, size and life) and
// emitting particles of it.
TEST_F(ParticleGame, EffectsDoNotRewriteAScriptsTypeInADestroyedCachedSlot)
{
    const int32_t ps = Handle("part_system_create", {});
    Real("effect_create_below", {Num(EFFECT_RING), Num(0), Num(0), Num(0), Num(0xFF)});
    const int32_t ring = Effect_CachedType(6);  // the small ring
    ASSERT_TRUE(ParticleType_Exists(ring));
    Real("part_type_destroy", {Num(ring)});
    const int32_t mine = Handle("part_type_create", {});
    ASSERT_EQ(mine, ring);  // the slot is reused
    Real("part_type_shape", {Num(mine), Num(2)});
    Real("part_type_life", {Num(mine), Num(7), Num(7)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(mine), Num(2)});
    const int32_t shared = ParticleSystem_CountParticles(g_EffectsBelow);

    Real("effect_create_below", {Num(EFFECT_RING), Num(0), Num(0), Num(0), Num(0xFF)});
    const CParticleType* t = ParticleType_Get(mine);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->shape, 2);
    EXPECT_EQ(t->lifeMin, 7);
    EXPECT_EQ(t->lifeMax, 7);
    EXPECT_EQ(t->sizeXIncr, 0);
    // The ring is still shown, with a type of its own.
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), shared + 1);
    const int32_t again = Effect_CachedType(6);
    EXPECT_NE(again, mine);
    ASSERT_TRUE(ParticleType_Exists(again));
    EXPECT_EQ(ParticleType_Get(again)->shape, 6);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    EXPECT_EQ(Errors(), "");
}

}  // namespace partcheck8
