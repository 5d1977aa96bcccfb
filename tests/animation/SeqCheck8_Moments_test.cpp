// Moments and speed scales met by game code: a moment whose function ends
// its element and places another.
#include <cmath>
#include <limits>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

double SeqCheck8MomCall(const char* name, std::vector<ds_test::V> args)
{
    return ds_test::Call(name, std::move(args)).Num();
}

struct SeqCheck8MomentRun {
    int32_t function;
    const CSequenceInstance* instance;
};
std::vector<SeqCheck8MomentRun> s_check8Runs;
int32_t s_check8Element = -1;
int32_t s_check8Placed = -1;

struct SeqCheck8Moments : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        s_check8Runs.clear();
        s_check8Element = s_check8Placed = -1;
    }
    static CSequence* SeqCheck8_Make(float length)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        return s;
    }
    static void SeqCheck8_Moment(CSequence* s, float frame, int32_t fn)
    {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_MOMENT);
        m[0]->eventFunction = seqcalls::Id(fn);
        ASSERT_TRUE(s->momentStore.AddKeyframe(frame, 0, false, false, m));
    }
};

}  // namespace

// The first of two moments crossed in one step ends its element and places
// another, whose sequence instance takes the freed slot: the second moment
// belongs to the ended instance and runs on none.
TEST_F(SeqCheck8Moments, AMomentOfAnEndedInstanceRunsOnNoOtherInTheSlot)
{
    CSequence* s = SeqCheck8_Make(30);
    SeqCheck8_Moment(s, 1.2f, 0);
    SeqCheck8_Moment(s, 1.6f, 1);
    CLayer* layer = Layer_Create(room, 0, "Moments");
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->m_sequence = s->index;
    Layer_AddNewElement(room, layer, e, true);
    s_check8Element = e->m_id;
    const int32_t slot = e->m_instanceId;
    seqcalls::OnCall() = [](int32_t fn, const CSequenceInstance* inst) {
        s_check8Runs.push_back({fn, inst});
        if (fn != 0) return;
        SeqCheck8MomCall("layer_sequence_destroy", {s_check8Element});
        s_check8Placed = static_cast<int32_t>(SeqCheck8MomCall("layer_sequence_create", {"Moments", 0, 0, 0}));
    };
    SequenceRoom_Update(room, 60);  // head 0 -> 1
    SequenceRoom_Update(room, 60);  // head 1 -> 2: both moments
    ASSERT_GE(s_check8Placed, 0);
    CLayerSequenceElement* placed = SequenceRoom_FindElement(room, s_check8Placed);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->m_instanceId, slot) << "the new instance takes the freed slot";
    ASSERT_FALSE(s_check8Runs.empty());
    EXPECT_EQ(s_check8Runs[0].function, 0);
    for (size_t i = 1; i < s_check8Runs.size(); ++i)
        EXPECT_NE(s_check8Runs[i].instance, SequenceInstance_Get(slot))
            << "moment " << s_check8Runs[i].function << " of the ended instance ran on the new one";
}

// A speed scale (or a speed) that is no number moves the head nowhere: it
// stays a number in the sequence, and a later scale moves it on.
TEST_F(SeqCheck8Moments, ASpeedScaleThatIsNoNumberLeavesTheHeadInPlace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t loop : {0, 1, 2}) {
        SCOPED_TRACE(loop);
        CSequence* s = SeqCheck8_Make(30);
        s->loopMode = loop;
        CLayer* layer = Layer_Create(room, 0, "Scale");
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        Layer_AddNewElement(room, layer, e, true);
        for (int i = 0; i < 3; ++i) SequenceRoom_Update(room, 60);
        const double before = SeqCheck8MomCall("layer_sequence_get_headpos", {e->m_id});
        SeqCheck8MomCall("layer_sequence_speedscale", {e->m_id, nan});
        for (int i = 0; i < 3; ++i) SequenceRoom_Update(room, 60);
        EXPECT_EQ(SeqCheck8MomCall("layer_sequence_get_headpos", {e->m_id}), before);
        SeqCheck8MomCall("layer_sequence_speedscale", {e->m_id, 1});
        SequenceRoom_Update(room, 60);
        EXPECT_EQ(SeqCheck8MomCall("layer_sequence_get_headpos", {e->m_id}), before + 1);
        Room_FreeLayers(room);
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
    }
}

// A sequence's "length" of NaN is stored as 0, as a negative one is: a NaN
// length made every head placed on it (layer_sequence_headpos) NaN.
TEST_F(SeqCheck8Moments, ALengthThatIsNoNumberIsStoredAsZero)
{
    CSequence* s = SeqCheck8_Make(30);
    const ds_test::V made = ds_test::Call("sequence_get", {s->index});
    ASSERT_EQ(made.Kind(), VALUE_STRUCT);
    ds_test::V nan(std::numeric_limits<double>::quiet_NaN());
    Variable_SetValue(made.v.pObj, Code_Variable_Lookup("length"), NO_ARRAY_INDEX, &nan.v);
    EXPECT_EQ(s->length, 0.0f);
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->m_sequence = s->index;
    Layer_AddNewElement(room, Layer_Create(room, 0, "Length"), e, true);
    SeqCheck8MomCall("layer_sequence_headpos", {e->m_id, 12});
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(SeqCheck8MomCall("layer_sequence_get_headpos", {e->m_id}), 0);
}
