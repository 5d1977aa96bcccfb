// A Gesture event's event_data map goes at the next step; a map the event
// code makes after destroying event_data takes the freed slot and outlives it.
#include "GestureGame.h"

using namespace gesturetest;

namespace {

int32_t s_InpAudit9Made = -1;   // the map the Tap event made
int32_t s_InpAudit9Given = -1;  // event_data as that event saw it

void InpAudit9_ReplaceOnTap(CInstance* self, CInstance* other)
{
    RecordGesture(self, other);
    if (g_CurrentEventNumber != GESTURE_TAP || s_InpAudit9Made >= 0) return;
    s_InpAudit9Given = g_EventDataMap;
    DsMap_DestroyIndex(g_EventDataMap);
    s_InpAudit9Made = DsMap_CreateWithPairs(0);
}

struct InpAudit9GestureMap : GestureGame {
    TCompiledEvent Handler() const override { return InpAudit9_ReplaceOnTap; }
};

}  // namespace

TEST_F(InpAudit9GestureMap, AMapMadeInTheFreedSlotOfEventDataOutlivesTheStep)
{
    s_InpAudit9Made = s_InpAudit9Given = -1;
    Frame({{0, 100, 100}});
    Frame({});
    ASSERT_GE(s_InpAudit9Made, 0) << "no Tap event ran";
    EXPECT_EQ(s_InpAudit9Made, s_InpAudit9Given) << "the new map took the freed slot";
    Frame({});
    EXPECT_NE(g_DsMapPool.Get(s_InpAudit9Made), nullptr) << "the event's map was destroyed";
    DsMap_DestroyIndex(s_InpAudit9Made);
}
