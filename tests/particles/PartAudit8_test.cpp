// Particle systems driven through the built-in table with counts, numbers
// and lifetimes that game code may pass at the ends of their ranges.
#include <climits>
#include <cmath>
#include <cstring>

#include "ConsoleCapture.h"
#include "ParticleGame.h"
#include "data/Form.h"
#include "particles/Function_Particle.h"
#include "render/Graphics_MatrixMath.h"

using namespace parttest;
using testval::Num;

namespace partaudit8 {

// Many systems each asking for a large count: every request fits one emitter,
// but together they would take more memory than any game has. The request
// past the bound is refused with a line and the particles already made stay;
// clearing a system gives its room back.
TEST_F(ParticleGame, LargeCountsInManySystemsStayWithinOneBound)
{
    const int32_t t = Handle("part_type_create", {});
    const int32_t first = Handle("part_system_create", {});
    const int32_t second = Handle("part_system_create", {});
    const int32_t large = 600000;
    Real("part_particles_create", {Num(first), Num(0), Num(0), Num(t), Num(large)});
    ASSERT_EQ(Real("part_particles_count", {Num(first)}), large);

    ConsoleCapture console;
    Real("part_particles_create_colour", {Num(second), Num(0), Num(0), Num(t), Num(0xFF), Num(large)});
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), 0);
    EXPECT_NE(std::strstr(console.error.Text(), "Particles not created"), nullptr);
    EXPECT_EQ(Real("part_particles_count", {Num(first)}), large);
    // A small count still fits.
    Real("part_particles_create", {Num(second), Num(0), Num(0), Num(t), Num(10)});
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), 10);

    Real("part_particles_clear", {Num(first)});
    Real("part_particles_create", {Num(second), Num(0), Num(0), Num(t), Num(large)});
    EXPECT_EQ(Real("part_particles_count", {Num(second)}), large + 10);
    EXPECT_EQ(Errors(), "");
}

}  // namespace partaudit8
