// The step-event members of the room's sequences met by game code: a member
// that ends another element and places a new one.
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceCalls.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "objects/Event_Kinds.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

struct Check17SeqEventRun {
    int32_t function;
    const CSequenceInstance* instance;
};
std::vector<Check17SeqEventRun> s_check17EventRuns;
int32_t s_check17Victim = -1;
int32_t s_check17VictimSeq = -1;
int32_t s_check17Placed = -1;

double Check17SeqEventCall(const char* name, std::vector<ds_test::V> args)
{
    return ds_test::Call(name, std::move(args)).Num();
}

struct Check17SeqEvents : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        s_check17EventRuns.clear();
        s_check17Victim = s_check17VictimSeq = s_check17Placed = -1;
    }
    void TearDown() override
    {
        seqcalls::OnCall() = nullptr;
        SequenceRoomTest::TearDown();
    }
    static CSequence* Check17Seq_WithEvent(int32_t event, int32_t fn)
    {
        CSequence* s = Sequence_Create();
        s->length = 30;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->events[static_cast<size_t>(event)] = seqcalls::Id(fn);
        return s;
    }
};

}  // namespace

// The first element's "step" member ends the second element and places a new
// one, whose instance takes the freed slot: the new instance was not in the
// room when the event began and gets no "step" of this dispatch (nor does the
// ended one). Likewise for "step_begin" and "step_end".
TEST_F(Check17SeqEvents, AnInstancePlacedInTheSlotOfAnEndedOneGetsNoStepOfTheDispatch)
{
    const struct {
        int32_t event, sub;
    } steps[] = {{SEQEVENT_STEP, STEP_NORMAL}, {SEQEVENT_STEP_BEGIN, STEP_BEGIN}, {SEQEVENT_STEP_END, STEP_END}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sub);
        s_check17EventRuns.clear();
        s_check17Placed = -1;
        CSequence* first = Check17Seq_WithEvent(step.event, 0);
        CSequence* second = Check17Seq_WithEvent(step.event, 1);
        CLayer* layer = Layer_Create(room, 0, "Steps");
        CLayerSequenceElement* a = Layer_AllocSequenceElement();
        a->m_sequence = first->index;
        Layer_AddNewElement(room, layer, a, true);
        CLayerSequenceElement* b = Layer_AllocSequenceElement();
        b->m_sequence = second->index;
        Layer_AddNewElement(room, layer, b, true);
        s_check17Victim = b->m_id;
        s_check17VictimSeq = second->index;
        const int32_t slot = b->m_instanceId;
        seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance* inst) {
            s_check17EventRuns.push_back({fn, inst});
            if (fn != 0 || s_check17Placed >= 0) return;
            Check17SeqEventCall("layer_sequence_destroy", {s_check17Victim});
            s_check17Placed =
                static_cast<int32_t>(Check17SeqEventCall("layer_sequence_create", {"Steps", 0, 0, s_check17VictimSeq}));
        };
        SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, step.sub);
        seqcalls::OnCall() = nullptr;
        ASSERT_GE(s_check17Placed, 0);
        CLayerSequenceElement* placed = SequenceRoom_FindElement(room, s_check17Placed);
        ASSERT_NE(placed, nullptr);
        ASSERT_EQ(placed->m_instanceId, slot) << "the new instance takes the freed slot";
        ASSERT_EQ(s_check17EventRuns.size(), 1u);
        EXPECT_EQ(s_check17EventRuns[0].function, 0);
        // The next dispatch reaches both.
        seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance* inst) { s_check17EventRuns.push_back({fn, inst}); };
        SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, step.sub);
        seqcalls::OnCall() = nullptr;
        ASSERT_EQ(s_check17EventRuns.size(), 3u);
        EXPECT_EQ(s_check17EventRuns[2].instance, SequenceInstance_Get(slot));
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}
