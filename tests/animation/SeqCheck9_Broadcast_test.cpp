// A sequence's broadcast message hands its listeners event_data and destroys
// that map after them: a map a listener makes after destroying event_data
// takes the freed slot, and outlives the broadcast.
#include "../objects/Event_TestGame.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Room.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

namespace {

int32_t s_SeqCheck9Made = -1;   // the map the listener made
int32_t s_SeqCheck9Given = -1;  // event_data as the listener saw it

void SeqCheck9_Listener(CInstance*, CInstance*)
{
    s_SeqCheck9Given = g_EventDataMap;
    DsMap_DestroyIndex(g_EventDataMap);
    s_SeqCheck9Made = DsMap_CreateWithPairs(0);
    DsMap_AddRealLocked(s_SeqCheck9Made, "kept", 1);
}

struct SeqCheck9Broadcast : objtest::GameTest {};

}  // namespace

TEST_F(SeqCheck9Broadcast, AMapMadeInTheFreedSlotOfEventDataOutlivesTheBroadcast)
{
    ASSERT_TRUE(objtest::LoadGame(
        {objtest::ObjectDef{"listener", -1, {{EVENT_OTHER, OTHER_BROADCAST_MESSAGE, SeqCheck9_Listener}}}}));
    SequenceRoom_WireHooks();
    Create(0);
    s_SeqCheck9Made = s_SeqCheck9Given = -1;
    g_pSequenceBroadcast("sequence event", 7, "hello");
    g_pSequenceBroadcast = nullptr;
    ASSERT_GE(s_SeqCheck9Made, 0);
    EXPECT_EQ(s_SeqCheck9Made, s_SeqCheck9Given) << "the new map took the freed slot";
    EXPECT_NE(g_DsMapPool.Get(s_SeqCheck9Made), nullptr) << "the listener's map was destroyed";
    EXPECT_EQ(g_EventDataMap, -1);
    DsMap_DestroyIndex(s_SeqCheck9Made);
}
