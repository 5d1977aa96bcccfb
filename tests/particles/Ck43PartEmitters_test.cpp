// part_emitter_destroy_all on emitters that still hold particles: the
// particles live out their lives, the emitters are gone for the script at
// once, and their slots are taken again only once the particles are gone.
#include "ParticleGame.h"

namespace Ck43PartEmitters {

using testval::Num;

struct Ck43PartEmittersDestroyAll : parttest::ParticleGame {};

TEST_F(Ck43PartEmittersDestroyAll, ParticlesLiveOnAndSlotsComeFreeWhenTheyAreGone)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    Real("part_type_life", {Num(t), Num(2), Num(2)});
    const int32_t e0 = Handle("part_emitter_create", {Num(ps)});
    const int32_t e1 = Handle("part_emitter_create", {Num(ps)});
    ASSERT_EQ(e0, 0);
    ASSERT_EQ(e1, 1);
    Real("part_emitter_burst", {Num(ps), Num(e0), Num(t), Num(3)});
    Real("part_emitter_burst", {Num(ps), Num(e1), Num(t), Num(4)});
    ASSERT_EQ(Real("part_particles_count", {Num(ps)}), 7);

    Real("part_emitter_destroy_all", {Num(ps)});
    EXPECT_EQ(Real("part_emitter_exists", {Num(ps), Num(e0)}), 0);
    EXPECT_EQ(Real("part_emitter_exists", {Num(ps), Num(e1)}), 0);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    // A destroyed emitter emits nothing more; its particles stay.
    Real("part_emitter_burst", {Num(ps), Num(e0), Num(t), Num(5)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 7);

    // While they live the slots stay taken: a new emitter gets a new slot.
    const int32_t e2 = Handle("part_emitter_create", {Num(ps)});
    EXPECT_EQ(e2, 2);
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 7);
    Real("part_system_update", {Num(ps)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);
    // Gone: the first slot is taken again.
    EXPECT_EQ(Handle("part_emitter_create", {Num(ps)}), 0);
    EXPECT_EQ(Handle("part_emitter_create", {Num(ps)}), 1);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 3);
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck43PartEmitters
