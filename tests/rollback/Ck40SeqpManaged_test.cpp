// A sequence whose instance track shows a managed object makes a managed
// instance; when the sequence lets go of it (its element destroyed, or its
// channel overridden), the rollback session's managed-object rules hold as
// for instance_destroy: refused while the session locks managed objects, and
// during a frame of a running session the instance waits for the frame to be
// confirmed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"
#include "runner/Run_Modules.h"

using namespace rollcheck;
using testval::Num;

namespace Ck40Seqp {

constexpr int32_t SHIP = 0;  // managed
constexpr int32_t ROCK = 1;  // managed

std::function<void()> s_update, s_draw;
void Update()
{
    if (s_update) s_update();
}
void Draw()
{
    if (s_draw) s_draw();
}

struct Ck40SeqpManaged : GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        SequenceRoom_WireHooks();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        Run_AttachBuiltins();
        if (Function_FindBuiltin("sequence_create") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("layer_sequence_create") < 0) Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        s_update = nullptr;
        s_draw = nullptr;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // A sequence of one instance track showing the ship, played on a layer
    // of an emptied room and updated once, so the ship is made; its element.
    int32_t ShipSequence(int32_t* shipId)
    {
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) Call("instance_destroy", {}, i);
        room->RemoveDestroyedInstances(false);
        UpdateActiveLists();
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Layer_CreateInRoom(room, 0, "Instances");
        CSequence* seq = Sequence_Create();
        seq->length = 20;
        seq->playbackSpeed = 1;
        seq->playbackSpeedType = 1;
        auto track = std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE);
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
        key->channel = 0;
        key->objectIndex = SHIP;
        channels[0] = std::move(key);
        track->store->AddKeyframe(0, 20, false, false, channels);
        seq->tracks.push_back(std::move(track));
        const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
        RValue r = CallBuiltin("layer_sequence_create", {Num(layer), Num(0), Num(0), Num(seq->index)});
        const int32_t element = static_cast<int32_t>(r.val);
        RValue_Release(&r);
        SequenceRoom_Update(room, 60);
        UpdateActiveLists();
        *shipId = -1;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == SHIP) *shipId = i->m_id;
        return element;
    }
    static void RunSyncTest(int32_t frames)
    {
        ConsoleCapture quiet;
        Call("rollback_create_game", {Num(1)});
        g_RollbackRunnerSteps.update = Update;
        g_RollbackRunnerSteps.draw = Draw;
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames; ++f) {
            Rollback_FrameHook();
            UpdateActiveLists();
        }
        testing::internal::GetCapturedStderr();
        s_update = nullptr;
        s_draw = nullptr;
        Call("rollback_leave_game", {});
        Rollback_FrameHook();
    }
};

// The ways game code makes a sequence let go of the instance it made.
struct ReleaseCase {
    const char* name;
    std::string (*release)(int32_t element);
};

std::string DestroyElement(int32_t element) { return GameTest::Call("layer_sequence_destroy", {Num(element)}); }

std::string OverrideShip(int32_t element)
{
    RValue inst = CallBuiltin("layer_sequence_get_instance", {Num(element)});
    RValue ship;
    RValue_InitRef(&ship, REFTYPE_OBJECT, SHIP);
    const std::string report = GameTest::Call("sequence_instance_override_object", {inst, ship, Num(ROCK)});
    RValue_Release(&inst);
    return report;
}

const ReleaseCase kReleases[] = {{"layer_sequence_destroy", DestroyElement},
                                 {"sequence_instance_override_object", OverrideShip}};

// Let go of in the game's update of a running sync test, the ship waits for
// its frame to be confirmed: gone for the game at once, its Destroy not run.
TEST_F(Ck40SeqpManaged, AReleasedManagedInstanceWaitsForItsFrame)
{
    for (const ReleaseCase& c : kReleases) {
        SCOPED_TRACE(c.name);
        int32_t shipId = -1;
        const int32_t element = ShipSequence(&shipId);
        ASSERT_GE(shipId, 0);
        ASSERT_TRUE(Instance_FindById(shipId)->m_instanceFlags & INSTANCE_MANAGED);
        bool done = false;
        uint32_t flagsAfter = 0;
        double existsAfter = -1;
        s_update = [&] {
            CInstance* s = Instance_FindById(shipId);
            if (done || g_Rollback.currentFrame != 2 || s == nullptr) return;
            done = true;
            EXPECT_EQ(c.release(element), "");
            flagsAfter = s->m_instanceFlags;
            RValue r = CallBuiltin("instance_exists", {Num(shipId)});
            existsAfter = r.val;
            RValue_Release(&r);
        };
        RunSyncTest(7);
        ASSERT_TRUE(done);
        EXPECT_TRUE(flagsAfter & INSTANCE_DESTROY_PENDING);
        EXPECT_FALSE(flagsAfter & (INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED));
        EXPECT_EQ(existsAfter, 0.0);
    }
}

// Let go of in the draw step, while the session locks managed objects, the
// ship is not destroyed; the call reports it, and with reports suppressed
// says nothing and still leaves it, no longer driven by the sequence. The
// rest of the release is done all the same.
TEST_F(Ck40SeqpManaged, ALockedManagedInstanceIsNotDestroyedByItsSequence)
{
    for (const bool suppress : {false, true})
        for (const ReleaseCase& c : kReleases) {
            SCOPED_TRACE(std::string(c.name) + (suppress ? ", suppressed" : ""));
            int32_t shipId = -1;
            const int32_t element = ShipSequence(&shipId);
            ASSERT_GE(shipId, 0);
            bool done = false;
            std::string report;
            uint32_t flagsAfter = 0;
            s_draw = [&] {
                if (done || g_Rollback.currentFrame != 2) return;
                done = true;
                g_ErrorSuppress = suppress;
                report = c.release(element);
                if (const CInstance* s = Instance_FindById(shipId)) flagsAfter = s->m_instanceFlags;
                g_ErrorSuppress = false;
                g_ErrorFlag = false;
            };
            RunSyncTest(5);
            ASSERT_TRUE(done);
            EXPECT_EQ(report, suppress ? "" : "Unable to destroy managed object during draw or destroy event and "
                                              "before the rollback start event.");
            ASSERT_NE(Instance_FindById(shipId), nullptr);
            EXPECT_FALSE(flagsAfter & (INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED | INSTANCE_DESTROY_PENDING));
            // No longer the sequence's: left driven, its layer would not draw it.
            EXPECT_FALSE(flagsAfter & INSTANCE_IN_SEQUENCE);
            // A destroyed element's sequence instance is gone all the same.
            EXPECT_EQ(SequenceInstance_Count(), c.release == DestroyElement ? 0 : 1);
            // An override still takes: the next update makes the rock.
            if (c.release == OverrideShip) {
                SequenceRoom_Update(room, 60);
                UpdateActiveLists();
                int32_t rocks = 0;
                for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
                    if (i->m_objectIndex == ROCK && (i->m_instanceFlags & INSTANCE_IN_SEQUENCE)) ++rocks;
                EXPECT_EQ(rocks, 1);
            }
        }
}

}  // namespace Ck40Seqp
