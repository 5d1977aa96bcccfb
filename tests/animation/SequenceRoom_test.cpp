// Sequence elements in the running room: instances made and released with
// their elements, the game step's update, event members and broadcasts.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "library/Async_Queue.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

void RecordSequenceCall(int32_t fn, CSequenceInstance* inst)
{
    Log().push_back("seq fn" + std::to_string(fn) + "#" + std::to_string(inst->index));
}

void ListenBroadcast(CInstance*, CInstance*)
{
    Log().push_back(g_EventDataMap >= 0 ? "broadcast with map" : "broadcast without map");
}

struct SequenceRoomTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        SequenceRoom_WireHooks();
        g_pSequenceCallFunction = RecordSequenceCall;
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_LayerRuntimeHooks.createSequenceInstance = nullptr;
        g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
        g_GameStepHooks = {};
        g_pSequenceDispatchObjectEvent = nullptr;
        g_pSequenceCallFunction = nullptr;
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        GameTest::TearDown();
    }
    CLayerSequenceElement* Place(CSequence* s, CLayer* layer)
    {
        CLayerSequenceElement* e = Layer_AllocSequenceElement();
        e->m_sequence = s->index;
        e->m_speed = 2;
        Layer_AddNewElement(room, layer, e, true);
        return e;
    }
};

}  // namespace

TEST_F(SequenceRoomTest, AnElementPlaysItsSequenceAndRunsItsEventsInOrder)
{
    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1;
    for (int32_t e = 0; e < SEQEVENT_COUNT; ++e) s->events[static_cast<size_t>(e)] = e;
    CLayer* layer = Layer_Create(room, 0, "Seq");
    CLayerSequenceElement* e = Place(s, layer);
    ASSERT_GE(e->m_instanceId, 0);
    CSequenceInstance* inst = SequenceInstance_Get(e->m_instanceId);
    ASSERT_NE(inst, nullptr);
    EXPECT_FLOAT_EQ(inst->speedScale, 2.0f);

    g_pSequenceDispatchObjectEvent(room, EVENT_STEP, STEP_BEGIN);
    g_GameStepHooks.updateSequences(room, 60);
    g_pSequenceDispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    g_GameStepHooks.dispatchSequenceMessages();
    g_pSequenceDispatchObjectEvent(room, EVENT_STEP, STEP_END);
    EXPECT_FLOAT_EQ(inst->headPosition, 2.0f);

    // Paused: no step members, no advance.
    inst->paused = true;
    g_pSequenceDispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    g_GameStepHooks.updateSequences(room, 60);
    EXPECT_FLOAT_EQ(inst->headPosition, 2.0f);

    Room_DestroyElement(room, e->m_id, false, true);
    EXPECT_EQ(SequenceInstance_Count(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"seq fn0#0", "seq fn4#0", "seq fn3#0", "seq fn5#0", "seq fn2#0"}));
}

TEST_F(SequenceRoomTest, MessageTextsReachBroadcastMessageEventsWithTheirMap)
{
    ASSERT_TRUE(LoadGame({ObjectDef("listener", -1, {{EVENT_OTHER, 76, ListenBroadcast}})}));
    Create(0);
    CSequence* s = Sequence_Create();
    s->length = 10;
    s->playbackSpeedType = 1;
    s->playbackSpeed = 1;
    SequenceChannelMap m;
    m[0] = std::make_unique<CTrackKey>(SEQKEY_MESSAGE);
    m[0]->messages = {std::string("a"), std::string("b")};
    ASSERT_TRUE(s->messageStore.AddKeyframe(0, 0, false, false, m));
    Place(s, Layer_Create(room, 0, "Seq"));
    g_GameStepHooks.updateSequences(room, 60);
    EXPECT_EQ(Log(), (std::vector<std::string>{"broadcast with map", "broadcast with map"}));
    EXPECT_EQ(g_EventDataMap, -1);
}

TEST_F(SequenceRoomTest, WithoutSequencesTheHooksDoNothing)
{
    g_GameStepHooks.updateSequences(room, 60);
    g_pSequenceDispatchObjectEvent(room, EVENT_STEP, STEP_NORMAL);
    g_GameStepHooks.dispatchSequenceMessages();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(SequenceInstance_Count(), 0);
}
