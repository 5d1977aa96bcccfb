// A Gesture event's event_data map goes at the next step; a map the event
// code makes after destroying event_data takes the freed slot and outlives it.
#include "GestureGame.h"

using namespace gesturetest;

namespace {

int32_t s_InpCheck9Made = -1;   // the map the Tap event made
int32_t s_InpCheck9Given = -1;  // event_data as that event saw it

void InpCheck9_ReplaceOnTap(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    if (g_CurrentEventNumber != GESTURE_TAP || s_InpCheck9Made >= 0) return;
    s_InpCheck9Given = g_EventDataMap;
    DsMap_DestroyIndex(g_EventDataMap);
    s_InpCheck9Made = DsMap_CreateWithPairs(0);
}

struct InpCheck9GestureMap : GestureGame {
    TCompiledEvent Handler() const override { return InpCheck9_ReplaceOnTap; }
};

}  // namespace

TEST_F(InpCheck9GestureMap, AMapMadeInTheFreedSlotOfEventDataOutlivesTheStep)
{
    s_InpCheck9Made = s_InpCheck9Given = -1;
    Frame({{0, 100, 100}});
    Frame({});
    ASSERT_GE(s_InpCheck9Made, 0) << "no Tap event ran";
    EXPECT_EQ(s_InpCheck9Made, s_InpCheck9Given) << "the new map took the freed slot";
    Frame({});
    EXPECT_NE(g_DsMapPool.Get(s_InpCheck9Made), nullptr) << "the event's map was destroyed";
    DsMap_DestroyIndex(s_InpCheck9Made);
}
