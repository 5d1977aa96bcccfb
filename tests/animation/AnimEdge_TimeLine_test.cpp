// Timelines changed by the code of their own moments while an instance runs
// them: the moment's error report still names its timeline.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "animation/TimeLine.h"
#include "objects/Event_Steps.h"

using namespace objtest;

namespace {

std::string g_animEdgeTlReport;

// The moment's own change to the timeline table, then a run-time error.
enum class AnimEdgeTlChange { AddMany, DeleteOwn };
AnimEdgeTlChange g_animEdgeTlChange = AnimEdgeTlChange::AddMany;

void AnimEdgeTlMoment(CInstance*, CInstance*)
{
    if (g_animEdgeTlChange == AnimEdgeTlChange::AddMany) {
        // Enough timelines that the table moves in memory.
        for (int n = 0; n < 64; ++n) ds_test::Call("timeline_add");
    } else {
        ds_test::Call("timeline_delete", {ds_test::V(0.0)});
    }
    try {
        Error_Report("moment failed");
    } catch (const ZBTXSException& e) {
        g_animEdgeTlReport = ExceptionMember(e, "longMessage");
    }
}

struct AnimEdgeTimeLine : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(AnimEdgeTimeLine, AMomentThatAddsOrDeletesTimelinesStillNamesItsOwnInAnError)
{
    // A short name (kept inside its table slot) and a long one.
    const struct {
        AnimEdgeTlChange change;
        std::string name;
    } cases[] = {{AnimEdgeTlChange::AddMany, "tl_wave"}, {AnimEdgeTlChange::DeleteOwn, "tl_spawner_of_the_third_wave"}};
    for (const auto& [change, name] : cases) {
        SCOPED_TRACE(name);
        PackGame g = TickerTimelineGame({PackTimeline{name, {{1, 0}}}});
        Table().assign(1, AnimEdgeTlMoment);
        ASSERT_TRUE(LoadPacked(g));
        Table().assign(1, AnimEdgeTlMoment);
        Object_RebuildEventLists();
        CInstance* i = Create(0);
        i->SetTimelineIndex(0);
        i->SetTimelinePosition(0);
        i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        g_animEdgeTlChange = change;
        g_animEdgeTlReport.clear();
        for (int step = 0; step < 2; ++step) Instance_UpdateTimelines();
        EXPECT_NE(g_animEdgeTlReport.find("of time line " + name + ":\n"), std::string::npos) << g_animEdgeTlReport;
    }
    EXPECT_EQ(TimeLine_Exists(0), false);
}
