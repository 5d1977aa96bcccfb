// A timeline at an infinite position stepped by the opposite infinity, set
// through the instance's variables: the step's end is no number. Stepping
// backwards it ran every moment but the first and left the position at no
// number, where no step (nor the loop) moved it again. It now passes no
// moment and holds, as a position or speed of no number does, and runs on
// once the game gives it numbers.
#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "animation/TimeLine.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Steps.h"

using namespace objtest;

namespace {

std::vector<int32_t> g_ck46LeadsTlRan;

void Ck46LeadsTlMoment(CInstance*, CInstance*) { g_ck46LeadsTlRan.push_back(g_CurrentEventNumber); }

struct Ck46LeadsTimelineInfiniteStep : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        EnterBuiltinArea(BUILTIN_AREA_GAME);  // the instance variables' rows
        Variable_BuiltIn_Init();
        g_ck46LeadsTlRan.clear();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        Function_Free();
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
    static void Set(CInstance* self, const char* name, double v)
    {
        RValue r;
        RValue_InitReal(&r, v);
        Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
    }
    static double Get(CInstance* self, const char* name)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -999;
        RValue_Release(&r);
        return v;
    }
    // An instance running a timeline with moments at steps 1, 2 and 4.
    CInstance* Ticker(bool loop)
    {
        PackGame g = TickerTimelineGame({PackTimeline{"tl_wave", {{1, 0}, {2, 0}, {4, 0}}}});
        Table().assign(1, Ck46LeadsTlMoment);
        EXPECT_TRUE(LoadPacked(g));
        Table().assign(1, Ck46LeadsTlMoment);
        Object_RebuildEventLists();
        CInstance* i = Create(0);
        Set(i, "timeline_index", 0);
        Set(i, "timeline_running", 1);
        Set(i, "timeline_loop", loop);
        return i;
    }
};

}  // namespace

TEST_F(Ck46LeadsTimelineInfiniteStep, AStepToNoNumberPassesNoMomentAndHolds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double position, speed;
        bool loop;
    };
    const Case cases[] = {{inf, -inf, false}, {inf, -inf, true}, {-inf, inf, false}, {-inf, inf, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " by " << c.speed << (c.loop ? ", looping" : ""));
        g_ck46LeadsTlRan.clear();
        CInstance* i = Ticker(c.loop);
        ASSERT_NE(i->m_pathTimeline, nullptr);
        ASSERT_TRUE(i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING);
        ASSERT_EQ((i->m_instanceFlags & INSTANCE_TIMELINE_LOOP) != 0, c.loop);
        Set(i, "timeline_position", c.position);
        Set(i, "timeline_speed", c.speed);
        for (int32_t step = 0; step < 3; ++step) Instance_UpdateTimelines();
        EXPECT_TRUE(g_ck46LeadsTlRan.empty());
        EXPECT_EQ(Get(i, "timeline_position"), c.position);

        // Numbers again: the timeline runs on from there.
        Set(i, "timeline_position", 3);
        Set(i, "timeline_speed", 1);
        for (int32_t step = 0; step < 2; ++step) Instance_UpdateTimelines();
        EXPECT_EQ(g_ck46LeadsTlRan, std::vector<int32_t>{4});
        Set(i, "timeline_running", 0);  // out of the next case's steps
    }
}
