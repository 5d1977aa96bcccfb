// The particle systems a sequence's particle track makes belong to its
// sequence instance: the room end leaves them to the instance, which destroys
// them when its element is released, so a system the game made meanwhile in
// a freed slot (here in the sequence's own event_clean_up) is never taken for
// the sequence's.
#include "RunRoomDrawTest.h"
#include "SeqParticleGame.h"
#include "Builtins.h"
#include "SequenceCalls.h"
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

// The system the sequence's event_clean_up makes by script (-1 none yet).
int32_t s_seqPartOwnerScriptSystem = -1;

double SeqPartOwner_Number(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    const double d = RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

void SeqPartOwner_CleanUpMakesASystem(int32_t fn, const CSequenceInstance*)
{
    if (fn != 2 || s_seqPartOwnerScriptSystem != -1) return;
    s_seqPartOwnerScriptSystem = static_cast<int32_t>(SeqPartOwner_Number("part_system_create", {}));
}

class SeqPartOwnerTest : public RunRoomDrawTest {
protected:
    void TearDown() override
    {
        seqcalls::OnCall() = nullptr;
        RunRoomDrawTest::TearDown();
    }

    // The sequence instance of the running room's one sequence element.
    static CSequenceInstance* RoomSequence()
    {
        CLayer* layer = Room_FindLayerByName(g_RunRoom, "Sequence");
        if (layer == nullptr || layer->m_elementsHead == nullptr) return nullptr;
        return SequenceInstance_Get(static_cast<CLayerSequenceElement*>(layer->m_elementsHead)->m_instanceId);
    }
    // One frame of the running room: its sequences step, its layers draw.
    void SeqPartOwner_Frame()
    {
        SequenceRoom_Update(g_RunRoom, 60);
        ClearTo(RGBA(0, 0, 0));
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
    }
};

}  // namespace

// A persistent room whose sequence has a particle track: the room end must
// not free the track's system before the instance lets it go, or the
// instance's release destroys whatever took the slot in between; coming back
// the sequence makes a system of its own and leaves the game's alone.
TEST_F(SeqPartOwnerTest, TheRoomEndLeavesASequencesParticleSystemToItsInstance)
{
    StartGame({});
    Run_InstallSequenceHooks();
    SequenceRoom_WireHooks();
    ParticleLayer_InstallHooks();
    if (Function_FindBuiltin("part_system_create") < 0) Function_AddArea(BUILTIN_AREA_PARTICLE);

    SeqParticleGame_Load(SeqParticleGame_Make(true, true));
    if (HasFatalFailure()) return;
    CSequence* seq = Sequence_Get(0);
    ASSERT_NE(seq, nullptr);
    seq->events[SEQEVENT_CLEAN_UP] = seqcalls::Id(2);
    s_seqPartOwnerScriptSystem = -1;
    seqcalls::OnCall() = SeqPartOwner_CleanUpMakesASystem;

    Run_StartRoom(0, true);
    SeqPartOwner_Frame();
    CSequenceInstance* inst = RoomSequence();
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->particleSystems.size(), 1u);
    const int32_t made = inst->particleSystems.begin()->second.system;
    ASSERT_TRUE(ParticleSystem_Exists(made));
    EXPECT_FALSE(ParticleSystem_Get(made)->autoDraw);

    // Leaving: the clean-up's system survives the room end, the sequence's goes.
    Run_EndRoom(false);
    ASSERT_NE(s_seqPartOwnerScriptSystem, -1);
    EXPECT_EQ(SeqPartOwner_Number("part_system_exists", {testval::Num(s_seqPartOwnerScriptSystem)}), 1)
        << "the sequence's release destroyed the game's system";
    int32_t filled = 0, highest = 0, length = 0;
    ParticleSystem_CountLive(filled, highest, length);
    EXPECT_EQ(filled, 1) << "only the game's system is left";

    // Away, the game makes a system in the slot the sequence's left free.
    Run_StartRoom(1, false);
    const auto inHall = static_cast<int32_t>(SeqPartOwner_Number("part_system_create", {}));
    EXPECT_EQ(inHall, made);
    SeqPartOwner_Frame();
    Run_EndRoom(false);

    // Back in the yard the sequence plays with a system of its own.
    Run_StartRoom(0, false);
    for (int i = 0; i < 3; ++i) SeqPartOwner_Frame();
    inst = RoomSequence();
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->particleSystems.size(), 1u);
    const int32_t again = inst->particleSystems.begin()->second.system;
    EXPECT_TRUE(ParticleSystem_Exists(again));
    EXPECT_GT(ParticleSystem_CountParticles(again), 0);
    for (int32_t game : {s_seqPartOwnerScriptSystem, inHall}) {
        EXPECT_NE(again, game);
        EXPECT_EQ(SeqPartOwner_Number("part_system_exists", {testval::Num(game)}), 1);
        EXPECT_EQ(ParticleSystem_CountParticles(game), 0) << "the sequence stepped the game's system " << game;
    }
}
