// Particle counts no emitter can hold: a huge count from script, an emission
// number or a death spawn is refused with a line on the error console, and
// the particles already there live on.
#include <climits>
#include <cstring>

#include "ConsoleCapture.h"
#include "ParticleGame.h"

using namespace parttest;
using testval::Num;

namespace {

TEST_F(ParticleGame, HugeCountsFromScriptAreRefusedAndKeepTheParticlesThere)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(10)});
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 10);

    const struct {
        const char* name;
        std::vector<RValue> args;
    } cases[] = {
        {"part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(INT32_MAX)}},
        {"part_particles_create_colour", {Num(ps), Num(0), Num(0), Num(t), Num(0xFF), Num(INT32_MAX - 5)}},
        {"part_emitter_burst", {Num(ps), Num(e), Num(t), Num(200000000)}},
        {"part_emitter_burst", {Num(ps), Num(e), Num(t), Num(INT32_MAX)}},
    };
    int32_t expected = 10;
    for (const auto& c : cases) {
        // A refusal is told again once the emitter took particles in between.
        Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(1)});
        ++expected;
        ConsoleCapture console;
        Real(c.name, c.args);
        EXPECT_EQ(ParticleSystem_CountParticles(ps), expected) << c.name;
        EXPECT_NE(std::strstr(console.error.Text(), "Particles not created"), nullptr) << c.name;
        EXPECT_LT(ParticleEmitter_Get(ps, e)->particles.size(), 1000u) << c.name;
    }
    // An ordinary count still works afterwards.
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(5)});
    EXPECT_EQ(ParticleSystem_CountParticles(ps), expected + 5);
}

TEST_F(ParticleGame, AHugeStreamNumberEmitsNothingAndTheSystemStillSteps)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    // A relative region turns a plain number into a far larger one.
    Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(100000), Num(0), Num(100000), Num(0), Num(0)});
    Real("part_emitter_relative", {Num(ps), Num(e), Num(1)});
    Real("part_emitter_stream", {Num(ps), Num(e), Num(t), Num(100000)});
    ConsoleCapture console;
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    EXPECT_NE(std::strstr(console.error.Text(), "Particles not created"), nullptr);
}

TEST_F(ParticleGame, AHugeDeathSpawnIsRefusedWhateverItsType)
{
    for (const bool typeExists : {true, false}) {
        const int32_t ps = Handle("part_system_create", {});
        const int32_t t = Handle("part_type_create", {});
        const int32_t spawned = typeExists ? Handle("part_type_create", {}) : 9999;
        Real("part_type_life", {Num(t), Num(1), Num(1)});
        Real("part_type_death", {Num(t), Num(INT32_MAX), Num(spawned)});
        Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(3)});
        ConsoleCapture console;
        Real("part_system_update", {Num(ps)});
        EXPECT_EQ(ParticleSystem_CountParticles(ps), 0) << typeExists;
        EXPECT_LT(ParticleEmitter_Get(ps, 0)->particles.size(), 1000u) << typeExists;
        // One line for the three refusals of the pass.
        const char* first = std::strstr(console.error.Text(), "Particles not created");
        EXPECT_EQ(first != nullptr, typeExists);
        if (first) {
            EXPECT_EQ(std::strstr(first + 1, "Particles not created"), nullptr);
        }
        Real("part_system_destroy", {Num(ps)});
    }
}

}  // namespace
