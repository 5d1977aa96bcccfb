// One timeline step that passes several moments while a moment's code adds or
// clears moments of the running timeline: every moment the step passes runs
// once, in order.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "Event_TestGame.h"
#include "animation/TimeLine.h"
#include "objects/Event_Steps.h"

using namespace objtest;

namespace {

enum class TlEdgeChange { AddMoment, ClearOwn };

struct TlEdgeCase {
    const char* name;
    float position, speed, prev;
    int32_t trigger;  // the step whose moment makes the change
    TlEdgeChange change;
    int32_t addAt;  // the step of the added moment
    std::vector<int32_t> ran;
};

const TlEdgeCase* g_tlEdgeCase = nullptr;
std::vector<int32_t> g_tlEdgeRan;

// The code of every moment from the data file.
void TlEdgeMoment(CInstance*, CInstance*)
{
    const int32_t step = g_CurrentEventNumber;
    g_tlEdgeRan.push_back(step);
    if (step != g_tlEdgeCase->trigger) return;
    if (g_tlEdgeCase->change == TlEdgeChange::AddMoment) {
        // The added moment runs timeline_add: harmless, and not logged.
        const int32_t callable = Function_FindBuiltin("timeline_add");
        ds_test::Call("timeline_moment_add_script", {ds_test::V(0.0), ds_test::V(g_tlEdgeCase->addAt),
                                                     ds_test::V(callable)});
    } else {
        ds_test::Call("timeline_moment_clear", {ds_test::V(0.0), ds_test::V(step)});
    }
}

struct TlEdgeSteps : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        g_tlEdgeCase = nullptr;
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(TlEdgeSteps, EachMomentAStepPassesRunsOnceWhenAMomentChangesTheMomentList)
{
    // Moments at steps 1, 5 and 8; each step passes all three.
    const TlEdgeCase cases[] = {
        {"speed 10, a moment below added", 0, 10, 0, 5, TlEdgeChange::AddMoment, 3, {1, 5, 8}},
        {"position jump, a moment below added", 10, 0, 0, 5, TlEdgeChange::AddMoment, 3, {1, 5, 8}},
        {"speed 10, a moment ahead added", 0, 10, 0, 1, TlEdgeChange::AddMoment, 9, {1, 5, 8}},
        {"speed 10, the moment clears itself", 0, 10, 0, 5, TlEdgeChange::ClearOwn, 0, {1, 5, 8}},
        {"speed -10, a moment below added", 10, -10, 0, 8, TlEdgeChange::AddMoment, 3, {8, 5, 1}},
    };
    for (const TlEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PackGame g = TickerTimelineGame({PackTimeline{"tl_wave", {{1, 0}, {5, 0}, {8, 0}}}});
        Table().assign(1, TlEdgeMoment);
        ASSERT_TRUE(LoadPacked(g));
        Table().assign(1, TlEdgeMoment);
        Object_RebuildEventLists();
        CInstance* i = Create(0);
        i->SetTimelineIndex(0);
        i->SetTimelinePosition(c.position);
        i->SetTimelineSpeed(c.speed);
        i->SetTimelinePrevPosition(c.prev);
        i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
        g_tlEdgeCase = &c;
        g_tlEdgeRan.clear();
        Instance_UpdateTimelines();
        EXPECT_EQ(g_tlEdgeRan, c.ran);
        EXPECT_EQ(i->m_pathTimeline->timelinePosition, c.position + c.speed);
        EXPECT_EQ(ds_test::Call("timeline_size", {ds_test::V(0.0)}).Num(), c.change == TlEdgeChange::ClearOwn ? 2 : 4);
    }
}
