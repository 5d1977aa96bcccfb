// A timeline step with a position or speed of no number: it passes no moment
// and leaves the timeline where it was, so that it goes on from there once the
// game gives it numbers again. A NaN speed was taken for a backwards one: it
// ran a wrong moment once and made the position NaN, and no moment ran again.
#include <cmath>
#include <vector>

#include "Event_TestGame.h"
#include "animation/TimeLine.h"
#include "objects/Event_Steps.h"

using namespace objtest;

namespace {

std::vector<int32_t> g_nanTlRan;

void NanTlMoment(CInstance*, CInstance*) { g_nanTlRan.push_back(g_CurrentEventNumber); }

struct Check21TimeNoNumber : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        g_nanTlRan.clear();
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
    // An instance on a timeline with moments at steps 1, 2 and 4.
    CInstance* Ticker(bool loop)
    {
        PackGame g = TickerTimelineGame({PackTimeline{"tl_wave", {{1, 0}, {2, 0}, {4, 0}}}});
        Table().assign(1, NanTlMoment);
        EXPECT_TRUE(LoadPacked(g));
        Table().assign(1, NanTlMoment);
        Object_RebuildEventLists();
        CInstance* i = Create(0);
        i->SetTimelineIndex(0);
        i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        if (loop) i->m_instanceFlags |= INSTANCE_TIMELINE_LOOP;
        return i;
    }
};

}  // namespace

TEST_F(Check21TimeNoNumber, ANanSpeedOrPositionPassesNoMomentAndTheTimelineGoesOnAfter)
{
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        float position, speed;
        bool loop;
    };
    const Case cases[] = {
        {"NaN speed", 3, nan, false},
        {"NaN speed, looping", 3, nan, true},
        {"NaN position", nan, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nanTlRan.clear();
        CInstance* i = Ticker(c.loop);
        i->SetTimelinePosition(c.position);
        i->SetTimelineSpeed(c.speed);
        i->SetTimelinePrevPosition(0);
        for (int32_t step = 0; step < 3; ++step) Instance_UpdateTimelines();
        EXPECT_TRUE(g_nanTlRan.empty());
        const float kept = i->m_pathTimeline->timelinePosition;
        EXPECT_TRUE(std::isnan(c.position) ? std::isnan(kept) : kept == c.position);

        // Numbers again: the timeline runs on from where it stood.
        i->SetTimelinePosition(std::isnan(c.position) ? 0 : c.position);
        i->SetTimelineSpeed(1);
        for (int32_t step = 0; step < 2; ++step) Instance_UpdateTimelines();
        EXPECT_EQ(g_nanTlRan, (std::isnan(c.position) ? std::vector<int32_t>{1} : std::vector<int32_t>{4}));
        i->m_instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;  // out of the next case's steps
    }
}
