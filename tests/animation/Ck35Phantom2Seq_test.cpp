// A sequence's event members that a script assigned and those it did not: a
// member the data bound keeps what the data bound, however many of the others
// a script set.
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "SequenceCalls.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "core/Struct.h"
#include "objects/Event_Kinds.h"
#include "rooms/Layer.h"

namespace {

std::vector<int32_t> s_ck35Phantom2Runs;

struct Ck35Phantom2SeqEvents : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences({{"sequence_get", BUILTIN_AREA_RESOURCE}, {"variable_struct_set", BUILTIN_AREA_MISC}});
        s_ck35Phantom2Runs.clear();
    }
};

}  // namespace

// The data binds event_step; a script sets event_create only. Reading
// event_step gives the data's function, and the step runs it.
TEST_F(Ck35Phantom2SeqEvents, AMemberTheScriptDidNotSetKeepsWhatTheDataBound)
{
    CSequence* s = Sequence_Create();
    s->length = 30;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->events[SEQEVENT_STEP] = seqcalls::Id(0);
    const ds_test::V seq = ds_test::Call("sequence_get", {s->index});
    ds_test::Call("variable_struct_set", {seq, "event_create", -1});

    const ds_test::V step = ds_test::Call("variable_struct_get", {seq, "event_step"});
    EXPECT_TRUE(JS_IsCallable(&step.v)) << "event_step reads as a value of kind " << KindOf(&step.v);
    EXPECT_EQ(ds_test::Call("variable_struct_get", {seq, "event_destroy"}).Num(), -1);

    CLayer* layer = Layer_Create(room, 0, "Steps");
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->m_sequence = s->index;
    Layer_AddNewElement(room, layer, e, true);
    seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance*) { s_ck35Phantom2Runs.push_back(fn); };
    SequenceRoom_DispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    seqcalls::OnCall() = nullptr;
    EXPECT_EQ(s_ck35Phantom2Runs, std::vector<int32_t>{0}) << "the data's event_step runs";
}
