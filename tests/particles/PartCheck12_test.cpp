// Particle systems driven through the built-in table: emitters paused and
// then destroyed or destroyed before their delay ran out, and systems moved
// onto the layer they already sit on.
#include "ParticleGame.h"

using namespace parttest;
using testval::Num;

namespace partcheck12 {

// A paused (disabled) emitter is neither updated nor drawn, and once destroyed
// nothing can enable it again: its particles go with it instead of staying
// frozen and counted for ever, and its slot is free for the next emitter. A
// destroyed emitter that was not paused still lets its particles live on.
TEST_F(ParticleGame, APausedEmitterDestroyedLeavesNoFrozenParticlesAndFreesItsSlot)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    for (int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int32_t e = Handle("part_emitter_create", {Num(ps)});
        EXPECT_EQ(e, 0);
        Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
        Real("part_emitter_burst", {Num(ps), Num(e), Num(t), Num(4)});
        Real("part_emitter_enable", {Num(ps), Num(e), Num(0)});
        Real("part_emitter_destroy", {Num(ps), Num(e)});
        EXPECT_EQ(Real("part_emitter_exists", {Num(ps), Num(e)}), 0);
        EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);
        Real("part_system_update", {Num(ps)});
    }
    EXPECT_EQ(ParticleSystem_Get(ps)->emitters.size(), 1u);
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);

    // The slot's new emitter starts enabled and empty; destroyed while
    // enabled, its particles finish their lives first.
    const int32_t e = Handle("part_emitter_create", {Num(ps)});
    ASSERT_EQ(e, 0);
    Real("part_emitter_region", {Num(ps), Num(e), Num(0), Num(10), Num(0), Num(10), Num(0), Num(0)});
    Real("part_emitter_burst", {Num(ps), Num(e), Num(t), Num(3)});
    Real("part_emitter_destroy", {Num(ps), Num(e)});
    EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 3);
    EXPECT_EQ(Handle("part_emitter_create", {Num(ps)}), 1);
    EXPECT_EQ(Errors(), "");
}

// A destroyed emitter whose delayed emission had not fired yet cannot fire it
// any more: a long delay does not keep its slot from the next emitter.
TEST_F(ParticleGame, ADestroyedEmittersPendingDelayDoesNotHoldItsSlot)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t t = Handle("part_type_create", {});
    const struct {
        double delay;
        int32_t unit;
    } cases[] = {{1e9, PART_UNIT_FRAMES}, {1e30, PART_UNIT_SECONDS}, {INFINITY, PART_UNIT_FRAMES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        const int32_t e = Handle("part_emitter_create", {Num(ps)});
        EXPECT_EQ(e, 0);
        Real("part_emitter_delay", {Num(ps), Num(e), Num(c.delay), Num(c.delay), Num(c.unit)});
        Real("part_emitter_stream", {Num(ps), Num(e), Num(t), Num(2)});
        Real("part_emitter_destroy", {Num(ps), Num(e)});
        Real("part_system_update", {Num(ps)});
        EXPECT_EQ(Real("part_particles_count", {Num(ps)}), 0);
    }
    EXPECT_EQ(ParticleSystem_Get(ps)->emitters.size(), 1u);
    EXPECT_EQ(Errors(), "");
}

// part_system_layer naming the layer the system is on, and part_system_depth
// with the depth of its dynamic layer: the system stays on that layer, which
// is not removed and made again under another id.
TEST_F(ParticleGame, ASystemMovedOntoItsOwnLayerKeepsThatLayer)
{
    const int32_t ps = Handle("part_system_create", {});
    const int32_t own = static_cast<int32_t>(Real("part_system_get_layer", {Num(ps)}));
    ASSERT_NE(Room_FindLayer(room, own), nullptr);
    ASSERT_EQ(Placement(ps), "dynamic 0");

    Real("part_system_layer", {Num(ps), Num(own)});
    EXPECT_NE(Room_FindLayer(room, own), nullptr);
    EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), own);
    EXPECT_EQ(Placement(ps), "dynamic 0");

    Real("part_system_depth", {Num(ps), Num(0.5)});
    ParticleSystem_ApplyPendingDepths();
    EXPECT_NE(Room_FindLayer(room, own), nullptr);
    EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), own);
    EXPECT_EQ(Placement(ps), "dynamic 0");

    // Another depth still moves it, and the emptied dynamic layer goes.
    Real("part_system_depth", {Num(ps), Num(490)});
    ParticleSystem_ApplyPendingDepths();
    EXPECT_EQ(Placement(ps), "dynamic 490");
    EXPECT_EQ(Room_FindLayer(room, own), nullptr);
    // A room layer named by id takes it, and naming it again keeps it there.
    CLayer* named = Layer_Create(room, 300, "effects");
    ASSERT_NE(named, nullptr);
    for (int32_t k = 0; k < 2; ++k) {
        Real("part_system_layer", {Num(ps), Num(named->m_id)});
        EXPECT_EQ(Placement(ps), "300");
        EXPECT_EQ(Real("part_system_get_layer", {Num(ps)}), named->m_id);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace partcheck12
