// The particle built-ins called through the table with the numbers scripts
// may pass: spawn counts at the end of the integers beside ordinary ones.
#include <climits>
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

}  // namespace partsyscheck
