// An Animation Event's event_data map goes when the event ends; a map the
// event code makes after destroying event_data takes the freed slot and
// outlives the event.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9MapPage{};
int32_t g_SkelCheck9MapMade = -1;   // the map the event made
int32_t g_SkelCheck9MapGiven = -1;  // event_data as the event saw it

void SkelCheck9Map_Replace(CInstance*, CInstance*)
{
    if (g_SkelCheck9MapMade >= 0) return;
    g_SkelCheck9MapGiven = g_EventDataMap;
    DsMap_DestroyIndex(g_EventDataMap);
    g_SkelCheck9MapMade = DsMap_CreateWithPairs(0);
}

// One animation with a key event half way through its second.
const char kSkelCheck9MapJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
  "skins": {"default": {"s": {"head": {"width": 16, "height": 16}}}},
  "events": {"tick": {}},
  "animations": {"turn": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}},
                          "events": [{"time": 0.5, "name": "tick"}]}}})";

struct SkelCheck9EventMap : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadSkeletonGame({ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkelCheck9Map_Replace}}}}));
        g_SkelCheck9MapMade = g_SkelCheck9MapGiven = -1;
    }
};

}  // namespace

TEST_F(SkelCheck9EventMap, AMapMadeInTheFreedSlotOfEventDataOutlivesTheEvent)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelCheck9MapJson, &g_SkelCheck9MapPage));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
    SkeletonRun_Pose(s, i, nullptr, 20, 100, 50, 1, 1, 0);  // past the key at frame 15
    ASSERT_GE(g_SkelCheck9MapMade, 0) << "no Animation Event ran";
    EXPECT_EQ(g_SkelCheck9MapMade, g_SkelCheck9MapGiven) << "the new map took the freed slot";
    EXPECT_NE(g_DsMapPool.Get(g_SkelCheck9MapMade), nullptr) << "the event's map was destroyed";
    EXPECT_EQ(g_EventDataMap, -1);
    DsMap_DestroyIndex(g_SkelCheck9MapMade);
}
