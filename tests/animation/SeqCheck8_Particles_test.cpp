// A particle track's system destroyed by game code by its number, with the
// game's own system made in the freed slot: the sequence must let the id go,
// not place, step, draw or finally destroy the game's system.
#include "../graphics/LayerDrawTest.h"
#include "../runner/RoomGame.h"
#include "SeqParticleRoomTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "runner/Run_SequenceHooks.h"

using namespace drawtest;

namespace {

double SeqCheck8Part_Number(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    const double d = RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

void SeqCheck8Part_Do(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    RValue_Release(&v);
}

class SeqCheck8PartTest : public SeqParticleRoomTest {
protected:
    // One room with one sequence whose particle track shows a system asset
    // (one streaming emitter) for the whole sequence.
    void SeqCheck8Part_Start() { StartRoom(SeqParticleGame_Make(false, false)); }
};

}  // namespace

TEST_F(SeqCheck8PartTest, AParticleTrackLetsGoOfASystemTheGameDestroyedAndLeavesTheSlotsNewSystemAlone)
{
    SeqCheck8Part_Start();
    Frame();
    CLayerSequenceElement* e = Element();
    ASSERT_NE(e, nullptr);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->particleSystems.size(), 1u);
    const int32_t made = inst->particleSystems.begin()->second.system;
    ASSERT_TRUE(ParticleSystem_Exists(made));

    // The game ends the track's system by its number and makes its own, with
    // a streaming emitter of its own, in the slot.
    SeqCheck8Part_Do("part_system_destroy", {testval::Num(made)});
    const auto mine = static_cast<int32_t>(SeqCheck8Part_Number("part_system_create", {}));
    ASSERT_EQ(mine, made) << "the freed slot is taken again";
    const auto type = SeqCheck8Part_Number("part_type_create", {});
    const auto em = SeqCheck8Part_Number("part_emitter_create", {testval::Num(mine)});
    SeqCheck8Part_Do("part_emitter_region",
                     {testval::Num(mine), testval::Num(em), testval::Num(0), testval::Num(4), testval::Num(0),
                      testval::Num(4), testval::Num(PART_REGION_RECTANGLE), testval::Num(PART_DIST_LINEAR)});
    SeqCheck8Part_Do("part_emitter_stream",
                     {testval::Num(mine), testval::Num(em), testval::Num(type), testval::Num(3)});
    float kept[16];
    std::memcpy(kept, ParticleSystem_Get(mine)->matrix, sizeof kept);

    // Frames of the sequence only (no particle step of the game's own).
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_TRUE(ParticleSystem_Exists(mine));
    EXPECT_EQ(ParticleSystem_CountParticles(mine), 0) << "the sequence stepped the game's system";
    EXPECT_EQ(std::memcmp(kept, ParticleSystem_Get(mine)->matrix, sizeof kept), 0)
        << "the sequence placed the game's system";
    int32_t filled = 0, highest = 0, length = 0;
    ParticleSystem_CountLive(filled, highest, length);
    EXPECT_EQ(filled, 1) << "the key showing is not given a system again";

    // The element's end leaves the game's system standing.
    SeqCheck8Part_Do("layer_sequence_destroy", {testval::Num(e->m_id)});
    Frame();
    EXPECT_EQ(SeqCheck8Part_Number("part_system_exists", {testval::Num(mine)}), 1)
        << "the sequence's release destroyed the game's system";
}
