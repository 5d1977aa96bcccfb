// What a sequence's broadcast message hands its listeners: the map in
// event_data with the message's type, element and text, one map per text,
// heard by the sequence's own member and by instances' Broadcast Message
// events alike.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SequenceCalls.h"
#include "SequenceRoomTest.h"
#include "animation/Sequence_Room.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"
#include "rooms/Layer.h"

namespace Ck38Seq {

using ds_test::V;

std::vector<std::string> s_ck38SeqHeard;
std::vector<double> s_ck38SeqMaps;

double Ck38SeqCall(const char* name, std::vector<V> args) { return ds_test::Call(name, std::move(args)).Num(); }

// Who heard it and the three entries of event_data, as one line.
void Ck38SeqHear(const char* who)
{
    std::string line = who;
    const double map = g_EventDataMap;
    if (map < 0) {
        s_ck38SeqHeard.push_back(line + " no map");
        return;
    }
    s_ck38SeqMaps.push_back(map);
    for (const char* key : {"event_type", "element_id", "message"}) {
        const V v = ds_test::Call("ds_map_find_value", {V(map), V(key)});
        line += std::string(" ") + key + "=" +
                (KindOf(&v.v) == VALUE_STRING ? v.Text() : std::to_string(static_cast<int32_t>(v.Num())));
    }
    s_ck38SeqHeard.push_back(line);
}

void Ck38SeqObjectHears(CInstance*, CInstance*) { Ck38SeqHear("object"); }

struct Ck38SeqBroadcast : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences({{"ds_map_find_value", BUILTIN_AREA_DS}});
        s_ck38SeqHeard.clear();
        s_ck38SeqMaps.clear();
        seqcalls::OnCall() = [](int32_t, const CSequenceInstance*) { Ck38SeqHear("member"); };
    }
    // Six frames counted per game frame, one message key at frame 2 with the
    // texts "go" and "stop", heard by the sequence's broadcast member.
    static CSequence* Messages()
    {
        CSequence* s = Sequence_Create();
        s->length = 6;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        SequenceChannelMap channels;
        auto key = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
        key->channel = 0;
        key->messages = {std::string("go"), std::string("stop")};
        channels[0] = std::move(key);
        s->messageStore.AddKeyframe(2, 1, false, false, channels);
        s->events[SEQEVENT_BROADCAST_MESSAGE] = seqcalls::Id(0);
        return s;
    }
};

TEST_F(Ck38SeqBroadcast, EachTextIsOneMapOfTypeElementAndMessageForEveryListener)
{
    ASSERT_TRUE(objtest::LoadGame(
        {objtest::ObjectDef("listener", -1, {{EVENT_OTHER, OTHER_BROADCAST_MESSAGE, Ck38SeqObjectHears}})}));
    ASSERT_NE(Create(0), nullptr);
    CSequence* s = Messages();
    const int32_t layer = Layer_Create(room, 0, "Messages")->m_id;
    // A first element that plays no messages, so that the one heard has an
    // id of its own; a paused one of the same sequence hears nothing.
    CSequence* quiet = Sequence_Create();
    quiet->length = 6;
    ASSERT_GE(Ck38SeqCall("layer_sequence_create", {V(layer), V(0), V(0), V(quiet->index)}), 0);
    const double e = Ck38SeqCall("layer_sequence_create", {V(layer), V(0), V(0), V(s->index)});
    const double paused = Ck38SeqCall("layer_sequence_create", {V(layer), V(0), V(0), V(s->index)});
    ASSERT_GE(e, 0);
    Ck38SeqCall("layer_sequence_pause", {V(paused)});

    std::vector<size_t> heardBy;
    for (int32_t frame = 0; frame < 6; ++frame) {
        SequenceRoom_Update(room, 60);
        EXPECT_EQ(g_EventDataMap, -1) << "after frame " << frame;
        heardBy.push_back(s_ck38SeqHeard.size());
    }
    // The step from 2 to 3 crosses the key; the step after it, from 3, meets
    // the key's end at 3 and crosses it again.
    const std::string id = " element_id=" + std::to_string(static_cast<int32_t>(e));
    const std::vector<std::string> once{
        "member event_type=sequence event" + id + " message=go",
        "object event_type=sequence event" + id + " message=go",
        "member event_type=sequence event" + id + " message=stop",
        "object event_type=sequence event" + id + " message=stop",
    };
    ASSERT_EQ(heardBy, (std::vector<size_t>{0, 0, 4, 8, 8, 8}));
    EXPECT_EQ(std::vector<std::string>(s_ck38SeqHeard.begin(), s_ck38SeqHeard.begin() + 4), once);
    EXPECT_EQ(std::vector<std::string>(s_ck38SeqHeard.begin() + 4, s_ck38SeqHeard.end()), once);
    // Each map was freed after its broadcast.
    for (double map : s_ck38SeqMaps) EXPECT_EQ(Ck38SeqCall("ds_exists", {V(map), V(1)}), 0) << "map " << map;
}

}  // namespace Ck38Seq
