// sequence_instance_override_object given a replacement that names no
// object: the call reports it, where game code can catch it, and the channel
// keeps what it had; the next update makes or keeps the channel's own object
// and reports nothing.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace Ck40Seq2 {

using testval::Num;

// Index 0 is the single ObjectDef that the test passes to LoadGame, so the replacements 7, -4 and
// 9999 all lie outside the game's objects.
constexpr int32_t kCk40Seq2Actor = 0;

// Ids of the actors made, in creation order, filled by the actor's create event. The test clears
// it for each case, so its size tells whether an update made a new actor or kept the old one.
std::vector<int32_t> s_ck40Seq2Made;
void Ck40Seq2_ActorCreate(CInstance* self, CInstance*) { s_ck40Seq2Made.push_back(self->m_id); }

struct Ck40Seq2Override : seqroom::SequenceRoomTest {
    void TearDown() override
    {
        s_ck40Seq2Made.clear();
        SequenceRoomTest::TearDown();
    }
    // One instance track whose key shows the actor over the whole length.
    static int32_t ActorSequence()
    {
        CSequence* seq = Sequence_Create();
        seq->length = 20;
        seq->playbackSpeed = 1;
        seq->playbackSpeedType = 1;
        auto track = std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE);
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
        key->channel = 0;
        // The key's fields are set before the moves below, which leave the local pointers empty.
        key->objectIndex = kCk40Seq2Actor;
        channels[0] = std::move(key);
        // The key starts at 0 and lasts 20, the sequence's own length, so the updates in the test
        // find the channel keyed.
        track->store->AddKeyframe(0, 20, false, false, channels);
        seq->tracks.push_back(std::move(track));
        return seq->index;
    }
    // An instance can still be found by id once it is marked destroyed, so the flag is checked as
    // well as the lookup.
    static bool Alive(int32_t id)
    {
        const CInstance* g = Instance_FindById(id);
        return g && !(g->m_instanceFlags & INSTANCE_DESTROYED);
    }
};

TEST_F(Ck40Seq2Override, AReplacementThatNamesNoObjectIsReportedByTheCall)
{
    struct Case {
        double replacement;
        const char* report;
    };
    const Case cases[] = {
        {7, "Creating instance for non-existing object: 7"},
        {-4, "Creating instance for non-existing object: -4"},
        {9999, "Creating instance for non-existing object: 9999"},
    };
    // The actor's channels, or those of every object.
    for (const bool all : {false, true})
        for (const bool started : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(all ? "all, " : "actor, ") + (started ? "started, " : "not started, ") +
                             c.report);
                // Two targets, two start states and three replacements give twelve cases, and each
                // loads the game afresh.
                ASSERT_TRUE(LoadGame({ObjectDef("actor", -1, {{EVENT_CREATE, 0, Ck40Seq2_ActorCreate}})}));
                SetUpSequences();
                s_ck40Seq2Made.clear();
                const int32_t layer = Layer_Create(room, 0, "Seq")->m_id;
                const double element =
                    CallBuiltinResult("layer_sequence_create", {Num(layer), Num(0), Num(0), Num(ActorSequence())});
                ASSERT_GE(element, 0);
                // With started, this update makes the actor, so the override meets a channel that
                // already has its instance. Without it, the channel is still empty when the
                // override is refused.
                if (started) {
                    SequenceRoom_Update(room, 60);
                    ASSERT_EQ(s_ck40Seq2Made.size(), 1u);
                }
                RValue inst = CallBuiltin("layer_sequence_get_instance", {Num(element)});
                ASSERT_EQ(inst.kind & KIND_MASK, VALUE_STRUCT);
                RValue actor;
                if (all) RValue_InitReal(&actor, TARGET_ALL);
                else RValue_InitRef(&actor, REFTYPE_OBJECT, kCk40Seq2Actor);
                EXPECT_EQ(
                    ReportedScriptError([&] {
                        RValue r = CallBuiltin("sequence_instance_override_object", {inst, actor, Num(c.replacement)});
                        RValue_Release(&r);
                    }),
                    c.report);
                RValue_Release(&inst);
                // Nothing was stored: the update reports nothing, and the channel
                // shows its own object.
                EXPECT_EQ(ReportedScriptError([&] { SequenceRoom_Update(room, 60); }), "");
                // One actor is right in both states: a started channel keeps the one it had (1 +
                // 0), and an unstarted one makes its first in the update above (0 + 1). A second
                // id would mean the actor was replaced.
                ASSERT_EQ(s_ck40Seq2Made.size(), 1u);
                EXPECT_TRUE(Alive(s_ck40Seq2Made[0]));
                // Destroying the element must take the actor with it, which shows that the refused
                // override left the instance in the sequence's hands.
                CallBuiltinResult("layer_sequence_destroy", {Num(element)});
                EXPECT_FALSE(Alive(s_ck40Seq2Made[0]));
                // Freed inside the loop because all cases share one test body, and TearDown runs
                // only after the last of them.
                Room_FreeLayers(room);
                SequenceInstance_FreeAll();
                Sequence_FreeAll();
            }
}

}  // namespace Ck40Seq2
