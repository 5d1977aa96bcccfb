// A handle given as NaN names no particle system, type or emitter: read as 0
// it named the first of each, and part_system_destroy (NaN) destroyed the
// game's first system.
#include <cmath>
#include <string>

#include "ParticleGame.h"

namespace Ck40Part {

using testval::Num;

struct Ck40PartNaN : parttest::ParticleGame {};

TEST_F(Ck40PartNaN, NaNHandlesNameNothing)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    ASSERT_EQ(ps, 0);
    ASSERT_EQ(e, 0);
    ASSERT_TRUE(ParticleType_Exists(0));
    const RValue nan = Num(NAN);

    // Quiet questions and destroys: nothing is named, nothing goes.
    EXPECT_EQ(Real("part_system_exists", {nan}), 0);
    EXPECT_EQ(Real("part_type_exists", {nan}), 0);
    EXPECT_EQ(Real("part_emitter_exists", {Num(ps), nan}), 0);
    EXPECT_EQ(Real("part_emitter_exists", {nan, Num(e)}), 0);
    Real("part_system_destroy", {nan});
    Real("part_emitter_destroy", {Num(ps), nan});
    EXPECT_TRUE(ParticleSystem_Exists(ps));
    EXPECT_TRUE(ParticleEmitter_Exists(ps, e));

    // Checked handles report the invalid reference and do nothing.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"part_type_destroy", {nan}, "part_type_destroy argument 1 invalid reference to (particle type)"},
        {"part_system_clear", {nan}, "part_system_clear argument 1 invalid reference to (particle system instance)"},
        {"part_emitter_clear", {Num(ps), nan}, "part_emitter_clear argument 2 invalid reference to (particle emitter)"},
        {"part_particles_create",
         {Num(ps), Num(0), Num(0), nan, Num(3)},
         "part_particles_create argument 4 invalid reference to (particle type)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportOf([&] { Call(c.name, c.args); }), c.message) << c.name;
    EXPECT_TRUE(ParticleType_Exists(0));
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);

    // A spawn type of NaN spawns nothing (type 0 would be spawned).
    Real("part_type_step", {Num(t), Num(1), nan});
    Real("part_particles_create", {Num(ps), Num(0), Num(0), Num(t), Num(1)});
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 1);
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck40Part
