// A global-space particle track of a sequence placed or scaled with a value
// that is no finite number: the system keeps the last finite placement, so
// the particles it emits meanwhile have finite positions and directions (and
// show where the sequence last was once it is placed finitely again).
#include <cmath>
#include <limits>

#include "Builtins.h"
#include "SeqParticleRoomTest.h"
#include "TestValues.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "particles/Particle_Main.h"

namespace {

void Ck48Leads3SeqPart_Do(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    RValue_Release(&v);
}

class Ck48Leads3SeqParticlePlace : public SeqParticleRoomTest {
protected:
    // The element at (16, 16), then set by the built-in to the value for a
    // few frames: every particle of its system lies at a finite place near
    // (16, 16) and runs in a finite direction.
    void PlacedAt(const char* builtin, double value)
    {
        PackGame g = SeqParticleGame_Make(false, false);
        g.particleSystems[0].globalSpace = 1;
        StartRoom(g);
        if (HasFatalFailure()) return;
        CLayerSequenceElement* e = Element();
        ASSERT_NE(e, nullptr);
        Ck48Leads3SeqPart_Do("layer_sequence_x", {testval::Num(e->m_id), testval::Num(16)});
        Ck48Leads3SeqPart_Do("layer_sequence_y", {testval::Num(e->m_id), testval::Num(16)});
        for (int i = 0; i < 3; ++i) Frame();
        Ck48Leads3SeqPart_Do(builtin, {testval::Num(e->m_id), testval::Num(value)});
        for (int i = 0; i < 6; ++i) Frame();
        CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(inst->particleSystems.size(), 1u);
        const CParticleSystem* system = ParticleSystem_Get(inst->particleSystems.begin()->second.system);
        ASSERT_NE(system, nullptr);
        int32_t seen = 0;
        for (const CParticleEmitter* em : system->emitters)
            for (int32_t i = 0; em && i < em->count; ++i) {
                const CParticle* p = em->particles[static_cast<size_t>(i)];
                if (p == nullptr || !p->alive) continue;
                ++seen;
                EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << p->x << "," << p->y;
                EXPECT_TRUE(std::isfinite(p->direction)) << p->direction;
                EXPECT_LT(std::fabs(p->x - 16), 16) << p->x;
                EXPECT_LT(std::fabs(p->y - 16), 16) << p->y;
            }
        EXPECT_GT(seen, 0);
    }
};

}  // namespace

TEST_F(Ck48Leads3SeqParticlePlace, AtNaNX) { PlacedAt("layer_sequence_x", std::numeric_limits<double>::quiet_NaN()); }

TEST_F(Ck48Leads3SeqParticlePlace, AtInfiniteX)
{
    PlacedAt("layer_sequence_x", std::numeric_limits<double>::infinity());
}

TEST_F(Ck48Leads3SeqParticlePlace, AtInfiniteScale)
{
    PlacedAt("layer_sequence_xscale", std::numeric_limits<double>::infinity());
}
