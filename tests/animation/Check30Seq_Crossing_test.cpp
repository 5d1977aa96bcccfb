// Keys crossed by a playing sequence as game code meets them: a Broadcast
// Message event that reads event_data, and a sequence held still by a speed
// scale of 0.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "core/Variable.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

std::vector<std::string> s_check30SeqHeard;

double Check30Seq_Call(const char* name, std::vector<ds_test::V> args)
{
    return ds_test::Call(name, std::move(args)).Num();
}

// The listener's Broadcast Message event: what event_data says.
std::string Check30Seq_Entry(const char* name)
{
    RValue key;
    RValue_InitString(&key, name);
    CDS_Map* map = DsMap_Get(g_EventDataMap);
    const DsMapEntry* entry = map ? map->Find(&key) : nullptr;
    RValue_Release(&key);
    return entry ? RValue_GetText(&entry->value) : std::string("none");
}

void Check30Seq_Listener(CInstance*, CInstance*)
{
    s_check30SeqHeard.push_back(Check30Seq_Entry("event_type") + "/" + Check30Seq_Entry("message"));
}

struct Check30SeqCrossing : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(
            LoadGame({ObjectDef{"listener", -1, {{EVENT_OTHER, OTHER_BROADCAST_MESSAGE, Check30Seq_Listener}}}}));
        SetUpSequences();
        s_check30SeqHeard.clear();
        Create(0);
    }
    static CSequence* Check30Seq_Make(float length, int32_t loopMode)
    {
        CSequence* s = Sequence_Create();
        s->length = length;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->loopMode = loopMode;
        return s;
    }
    static void Check30Seq_Message(CSequence* s, float frame, float length, const char* text)
    {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
        m[0]->messages.push_back(std::string(text));
        ASSERT_TRUE(s->messageStore.AddKeyframe(frame, length, false, false, m));
    }
    int32_t Check30Seq_Place(CSequence* s)
    {
        CLayer* layer = Layer_Create(room, 0, "Crossing");
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        Layer_AddNewElement(room, layer, e, true);
        return e->m_id;
    }
};

}  // namespace

// A sequence that a speed scale of 0 holds still crosses no keys: in
// ping-pong mode the still step is no bounce, and in every mode a key that
// ends at the head is not heard again on each frame.
TEST_F(Check30SeqCrossing, AHeadHeldStillByASpeedScaleOfZeroCrossesNoKeys)
{
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        s_check30SeqHeard.clear();
        CSequence* s = Check30Seq_Make(10, mode);
        Check30Seq_Message(s, 2, 1, "two");
        const int32_t id = Check30Seq_Place(s);
        for (int i = 0; i < 3; ++i) SequenceRoom_Update(room, 60);  // head 0 -> 3
        ASSERT_EQ(Check30Seq_Call("layer_sequence_get_headpos", {id}), 3);
        EXPECT_EQ(s_check30SeqHeard, (std::vector<std::string>{"sequence event/two"})) << "the step from 2";
        s_check30SeqHeard.clear();
        Check30Seq_Call("layer_sequence_speedscale", {id, 0});
        for (int i = 0; i < 4; ++i) SequenceRoom_Update(room, 60);
        EXPECT_EQ(Check30Seq_Call("layer_sequence_get_headpos", {id}), 3);
        EXPECT_TRUE(s_check30SeqHeard.empty()) << s_check30SeqHeard.size() << " broadcasts from a still head";
        // Moving again, it goes on from where it stood: the key [2, 3] ends
        // where the step from 3 begins.
        Check30Seq_Call("layer_sequence_speedscale", {id, 1});
        SequenceRoom_Update(room, 60);
        EXPECT_EQ(s_check30SeqHeard, (std::vector<std::string>{"sequence event/two"}));
        Check30Seq_Call("layer_sequence_destroy", {id});
        Sequence_Destroy(s);
    }
}

// The bounce at the end is still heard both ways: stepping by 1 from 9.5 in
// a ping-pong sequence of length 10 lands on 9.5 again, heading back.
TEST_F(Check30SeqCrossing, ABounceThatLandsWhereItStartedCrossesTheEndBothWays)
{
    CSequence* s = Check30Seq_Make(10, 2);
    Check30Seq_Message(s, 9.7f, 0, "near end");
    const int32_t id = Check30Seq_Place(s);
    Check30Seq_Call("layer_sequence_headpos", {id, 9.5});
    SequenceRoom_Update(room, 60);
    EXPECT_EQ(Check30Seq_Call("layer_sequence_get_headpos", {id}), 9.5);
    EXPECT_EQ(Check30Seq_Call("layer_sequence_get_headdir", {id}), -1);
    EXPECT_EQ(s_check30SeqHeard, (std::vector<std::string>{"sequence event/near end", "sequence event/near end"}));
}
