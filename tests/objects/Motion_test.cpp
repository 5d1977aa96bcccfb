// Motion: direction/speed against hspeed/vspeed, friction and gravity, and
// path following with each end action.
#include "Event_TestGame.h"
#include "objects/Path.h"

using namespace objtest;

namespace {

struct Motion : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Path_FreeAll();
        // Path 0: open straight line (0,0) -> (100,0), length 100.
        CPath* p = Path_Data(Path_Add());
        p->SetClosed(false);
        p->AddPoint(0, 0, 100);
        p->AddPoint(100, 0, 100);
    }
    void TearDown() override
    {
        Path_FreeAll();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Motion, PolarAndCartesianStayInStep)
{
    CInstance* i = Create(0);
    i->SetHSpeed(0);
    i->ComputeDirectionSpeed();
    EXPECT_EQ(i->m_direction, 0);
    EXPECT_EQ(i->m_speed, 0);
    i->SetHSpeed(3);
    i->SetVSpeed(-4);
    EXPECT_NEAR(i->m_direction, 53.1301, 1e-3);
    EXPECT_EQ(i->m_speed, 5.0f);
    i->SetDirection(90);
    i->SetSpeed(2);
    EXPECT_EQ(i->m_hspeed, 0.0f);
    EXPECT_EQ(i->m_vspeed, -2.0f);
    i->SetDirection(-90);
    EXPECT_EQ(i->m_direction, 270.0f);
    EXPECT_EQ(i->m_vspeed, 2.0f);
    // Setting the speed it already has recomputes nothing.
    i->m_direction = 0;
    i->SetSpeed(2);
    EXPECT_EQ(i->m_vspeed, 2.0f);
    EXPECT_EQ(i->m_hspeed, 0.0f);
    i->SetHSpeed(0);
    i->SetVSpeed(0);
    i->AddMotion(180, 3);
    EXPECT_EQ(i->m_hspeed, -3.0f);
    EXPECT_EQ(i->m_direction, 180.0f);
}

TEST_F(Motion, FrictionStopsAndGravityPulls)
{
    CInstance* i = Create(0);
    i->SetDirection(0);
    i->SetSpeed(0.3f);
    i->m_friction = 0.5f;
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->m_speed, 0.0f);
    EXPECT_EQ(i->m_hspeed, 0.0f);
    i->m_friction = 0;
    i->m_gravity = 1;
    i->m_gravityDirection = 270;
    i->ApplyFrictionAndGravity();
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->m_vspeed, 2.0f);
    EXPECT_EQ(i->m_speed, 2.0f);
    EXPECT_EQ(i->m_direction, 270.0f);
}

TEST_F(Motion, StartPathPlacesOrKeepsTheInstance)
{
    CInstance* i = Create(0, 50, 60);
    i->StartPath(7, 4, 1, 0, false, 0);
    EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
    EXPECT_EQ(i->m_x, 50);
    i->StartPath(0, 4, 1, 0, false, 0);
    EXPECT_EQ(i->m_x, 0);
    EXPECT_EQ(i->m_y, 0);
    i->StartPath(0, -4, 1, 0, false, 0);
    EXPECT_EQ(i->m_x, 100);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 1);
    i->SetPosition(10, 10);
    i->StartPath(0, 4, 1, 0, true, 0);
    EXPECT_EQ(i->m_pathTimeline->pathStartX, 10);
    EXPECT_EQ(i->m_x, 10);
}

struct EndCase {
    int32_t action;
    float posAfter;
    float speedAfter;
    int32_t indexAfter;
    float xAfter;
};

TEST_F(Motion, EachEndActionAtTheEnd)
{
    const EndCase cases[] = {
        {0, 1, 25, -1, 100},   // stop at the end
        {1, 0, 25, 0, 0},      // restart from the start
        {2, 0, 25, 0, 100},    // continue: the path shifted by its own length
        {3, 1, -25, 0, 100},   // reverse: from 1 backwards
        {9, 1, 25, -1, 100},   // unknown: stops
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.action);
        CInstance* i = Create(0);
        i->StartPath(0, 25, 1, 0, false, c.action);
        bool ended = false;
        int steps = 0;
        while (!ended && steps < 100) {
            ended = i->AdvancePath();
            ++steps;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(steps, 4);
        EXPECT_EQ(i->m_pathTimeline->pathPosition, c.posAfter);
        EXPECT_EQ(i->m_pathTimeline->pathSpeed, c.speedAfter);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, c.indexAfter);
        EXPECT_NEAR(i->m_x, c.xAfter, 1e-3);
        // Speed ends at 0 with the direction along the last movement.
        EXPECT_EQ(i->m_speed, 0.0f);
        if (c.action != 1) {
            EXPECT_EQ(i->m_direction, 0.0f);
        }
    }
}

TEST_F(Motion, PathSpeedFactorsAndScale)
{
    CInstance* i = Create(0);
    i->StartPath(0, 4, 2, 0, false, 0);  // twice the size: half the fraction per step
    i->AdvancePath();
    EXPECT_NEAR(i->m_pathTimeline->pathPosition, 0.02f, 1e-6);
    EXPECT_NEAR(i->m_x, 4, 1e-4);
    i->SetPathScale(0);  // infinite factor: an end at once
    EXPECT_TRUE(i->AdvancePath());
    EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
    // Point speed 0: the position stays at 0 and the end is reported every step.
    Path_Data(0)->ChangePoint(0, 0, 0, 0);
    CInstance* j = Create(0);
    j->StartPath(0, 4, 1, 0, false, 1);
    EXPECT_TRUE(j->AdvancePath());
    EXPECT_TRUE(j->AdvancePath());
    EXPECT_EQ(j->m_pathTimeline->pathPosition, 0);
    // Orientation 90 turns the path: moving right becomes moving up.
    Path_Data(0)->ChangePoint(0, 0, 0, 100);
    CInstance* k = Create(0, 50, 50);
    k->StartPath(0, 10, 1, 90, true, 0);
    k->AdvancePath();
    EXPECT_NEAR(k->m_x, 50, 1e-4);
    EXPECT_NEAR(k->m_y, 40, 1e-4);
}
