// Spawn chains driven through the built-in table: a chain that loops is cut
// at the bound of one update and told once, not every frame it goes on
// looping; spawns that were refused (a type that does not exist) do not use
// up the bound that other particles' spawns share.
#include <algorithm>
#include <cstring>

#include "ConsoleCapture.h"
#include "ParticleGame.h"

namespace Ck46ParticlesSpawns {

using parttest::ParticleGame;
using testval::Num;

int32_t Ck46ParticlesSpawns_Count(const char* text, const char* what)
{
    int32_t n = 0;
    for (const char* at = std::strstr(text, what); at; at = std::strstr(at + 1, what)) ++n;
    return n;
}

constexpr const char* kStopped = "Particle spawns stopped";

TEST_F(ParticleGame, Ck46ParticlesALoopingChainIsToldOnceWhileItLoops)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t a = Handle("part_type_create", {});
    const int32_t b = Handle("part_type_create", {});
    Real("part_type_life", {Num(a), Num(1000), Num(1000)});
    Real("part_type_life", {Num(b), Num(1000), Num(1000)});
    Real("part_type_step", {Num(a), Num(1), Num(b)});
    Real("part_type_step", {Num(b), Num(1), Num(a)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(a), Num(1)});

    ConsoleCapture console;
    for (int32_t frame = 0; frame < 4; ++frame) Real("part_system_update", {Num(ps)});
    EXPECT_GT(Real("part_particles_count", {Num(ps)}), 300000);
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), kStopped), 1);

    // Started again, it is the same emitter's loop.
    Real("part_particles_clear", {Num(ps)});
    Real("part_system_update", {Num(ps)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(a), Num(1)});
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), kStopped), 1);
}

// A stream that feeds a chain whose particles die at once and spawn two each:
// every emission is cut, with updates of nothing to spawn in between.
TEST_F(ParticleGame, Ck46ParticlesALoopAStreamFeedsIsToldOnce)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    Real("part_type_life", {Num(t), Num(1), Num(1)});
    Real("part_type_death", {Num(t), Num(2), Num(t)});
    Real("part_emitter_interval", {Num(ps), Num(e), Num(3), Num(3), Num(1)});
    Real("part_emitter_stream", {Num(ps), Num(e), Num(t), Num(1)});

    ConsoleCapture console;
    for (int32_t frame = 0; frame < 12; ++frame) Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), kStopped), 1);
    // Another emitter's loop is its own.
    const int32_t other = Handle("part_system_create", {});
    Real("part_particles_create", {Num(other), Num(0), Num(0), Num(t), Num(1)});
    Real("part_system_update", {Num(other)});
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), kStopped), 2);
}

TEST_F(ParticleGame, Ck46ParticlesRefusedSpawnsLeaveTheBoundToOthers)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t asker = Handle("part_type_create", {});
    const int32_t dying = Handle("part_type_create", {});
    const int32_t born = Handle("part_type_create", {});
    // Every step the first particle asks for more spawns than the bound, of
    // a type that does not exist: none is made.
    Real("part_type_step", {Num(asker), Num(200000), Num(9999)});
    Real("part_type_life", {Num(dying), Num(1), Num(1)});
    Real("part_type_death", {Num(dying), Num(3), Num(born)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(asker), Num(1)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(dying), Num(1)});

    ConsoleCapture console;
    Real("part_system_update", {Num(ps)});
    // The asker and the three born where the other died.
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 4);
    EXPECT_EQ(std::strstr(console.error.Text(), kStopped), nullptr) << console.error.Text();
}

// A loop that fills every particle record: its spawns are refused until its
// particles die, then some fit again and the rest are refused once more, in
// every life of the chain. Each line is written once while it goes on.
TEST_F(ParticleGame, Ck46ParticlesALoopAtTheRecordBoundIsToldOnce)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t a = Handle("part_type_create", {});
    const int32_t b = Handle("part_type_create", {});
    Real("part_type_life", {Num(a), Num(12), Num(12)});
    Real("part_type_life", {Num(b), Num(12), Num(12)});
    Real("part_type_step", {Num(a), Num(1), Num(b)});
    Real("part_type_step", {Num(b), Num(1), Num(a)});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(a), Num(1)});

    ConsoleCapture console;
    double least = 1e9;
    for (int32_t frame = 0; frame < 30; ++frame) {
        Real("part_system_update", {Num(ps)});
        if (frame >= 12) least = std::min(least, Real("part_particles_count", {Num(ps)}));
    }
    // The chain died down and grew again in between.
    EXPECT_LT(least, 1000000);
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), kStopped), 1);
    EXPECT_EQ(Ck46ParticlesSpawns_Count(console.error.Text(), "Particles not created"), 1);
}

}  // namespace Ck46ParticlesSpawns
