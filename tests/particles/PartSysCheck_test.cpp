// The particle and effect built-ins called through the table with numbers at
// the ends of what scripts may pass, and with a shared effect system's slot
// taken by a script's own system: step spawns, colour ranges, weather lives.
#include <climits>
#include <cstdint>
#include <cstring>

#include "ConsoleCapture.h"
#include "ParticleGame.h"

using namespace parttest;
using testval::Num;

namespace partsyscheck {

// One particle asking for the largest number of step spawns after another
// that already spawned in the same pass: the huge one is refused with its
// line, the small one's spawn is kept.
TEST_F(ParticleGame, AHugeStepSpawnAfterASmallOneIsRefusedAndTheSmallKept)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t small = Handle("part_type_create", {});
    const int32_t huge = Handle("part_type_create", {});
    const int32_t spawned = Handle("part_type_create", {});
    Real("part_type_step", {Num(small), Num(1), Num(spawned)});
    Real("part_type_step", {Num(huge), Num(INT32_MAX), Num(spawned)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(small), Num(1)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(huge), Num(1)});
    ConsoleCapture console;
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 3);
    EXPECT_NE(std::strstr(console.error.Text(), "Particles not created"), nullptr);
    EXPECT_EQ(Errors(), "");
}


// A script that destroys a shared effect system by its number and then makes
// a system of its own in that slot: the effects make a new shared system
// instead of drawing into the script's, and effect_clear leaves the script's
// particles alone.
TEST_F(ParticleGame, EffectsDoNotTakeOverAScriptsSystemInADestroyedSharedSlot)
{
    Real("effect_create_below", {Num(12), Num(0), Num(0), Num(1), Num(0)});
    const int32_t below = g_EffectsBelow;
    ASSERT_TRUE(ParticleSystem_Exists(below));
    Real("part_system_destroy", {Num(below)});
    const int32_t mine = Handle("part_system_create", {});
    ASSERT_EQ(mine, below);  // the slot is reused
    const int32_t t = Handle("part_type_create", {});
    Real("part_particles_create", {Num(mine), Num(0), Num(0), Num(t), Num(4)});

    Real("effect_create_below", {Num(6), Num(10), Num(10), Num(1), Num(0xFFFFFF)});  // one star
    EXPECT_EQ(ParticleSystem_CountParticles(mine), 4);
    ASSERT_TRUE(ParticleSystem_Exists(g_EffectsBelow));
    EXPECT_NE(g_EffectsBelow, mine);
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), 1);
    UpdateActiveLists();
    EXPECT_EQ(Placement(g_EffectsBelow), "dynamic 50");
    EXPECT_EQ(Placement(mine), "dynamic 0");

    Real("effect_clear", {});
    EXPECT_EQ(ParticleSystem_CountParticles(mine), 4);
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), 0);
    EXPECT_EQ(Errors(), "");
}


// Saturation and value ranges are clamped to 0..255 at birth, also from the
// far end of the integers (which a float draw rounds past it).
TEST_F(ParticleGame, HsvRangesAtTheEndOfTheIntegersClampTo255)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const struct {
        int32_t sat, val;
        uint32_t colour;
    } cases[] = {{INT32_MAX, 255, 0x0000FF}, {255, INT32_MAX, 0x0000FF}, {0, INT32_MAX, 0xFFFFFF}, {INT32_MIN, 255, 0xFFFFFF}};
    for (const auto& c : cases) {
        Real("part_particles_clear", {Num(ps)});
        Real("part_type_colour_hsv", {Num(t), Num(0), Num(0), Num(c.sat), Num(c.sat), Num(c.val), Num(c.val)});
        Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(1)});
        EXPECT_EQ(ParticleEmitter_Get(ps, 0)->particles[0]->colour, c.colour) << c.sat << " " << c.val;
    }
}


// Rain and snow live a share of the room's height scaled by the frame rate:
// a room too high for that many steps holds the life at the largest integer
// instead of wrapping it to a life that ends at once.
TEST_F(ParticleGame, WeatherInAVeryHighRoomLivesAtMostTheLargestLife)
{
    g_pEffectFrameRates = [](double* speed, double* measured) { *speed = *measured = 120; };  // f = 0.25
    room->m_width = 640;
    room->m_height = INT32_MAX;
    Real("effect_create_above", {Num(11), Num(0), Num(0), Num(0), Num(0xFFFFFF)});  // one snow flake
    const CParticleType* snow = ParticleType_Get(Effect_CachedType(34));
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->lifeMin, INT32_MAX);
    EXPECT_EQ(snow->lifeMax, INT32_MAX);
    ASSERT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 1);
    Real("part_system_update", {Num(g_EffectsAbove)});
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 1);
}

}  // namespace partsyscheck
