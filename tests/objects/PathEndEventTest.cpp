// The End of Path event of the frame's motion step, stepped as a frame steps
// it: which instances get it, and what they see when they do.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { kEndEventSpawner = 0, kEndEventWalker = 1, kEndEventRelay = 2 };

// The path the walkers follow: an open straight line of length 10.
double s_endEventPath = -1;
// The speed a spawned walker starts its path at.
double s_endEventSpawnSpeed = 0;

void Check26MotionSpawnWalker(CInstance*, CInstance*)
{
    CInstance* w = Command_Create(kEndEventWalker, 0, 0, 0, nullptr, nullptr);
    objcheck::Real("path_start", {Num(s_endEventPath), Num(s_endEventSpawnSpeed), Num(0), Num(1)}, w);
}

struct Check26Motion_PathEnd : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({
            ObjectDef{"spawner", -1, {{EVENT_STEP, 0, Check26MotionSpawnWalker}}},
            ObjectDef{"walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, LogEvent}}},
            ObjectDef{"relay", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, Check26MotionSpawnWalker}}},
        }));
        EnterMotionBuiltins();
        room->m_width = 640;
        room->m_height = 480;
        s_endEventPath = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(s_endEventPath), Num(0)});
        objcheck::Real("path_add_point", {Num(s_endEventPath), Num(0), Num(0), Num(100)});
        objcheck::Real("path_add_point", {Num(s_endEventPath), Num(10), Num(0), Num(100)});
    }
    void TearDown() override
    {
        LeaveMotionBuiltins();
        BoxGameTest::TearDown();
    }
    static int32_t GetPathIndex(CInstance* i) { return i->m_pathTimeline ? i->m_pathTimeline->pathIndex : -2; }
    // The walkers whose End of Path event ran, by id.
    static std::vector<std::string> Ended()
    {
        std::vector<std::string> ids;
        for (const std::string& line : Log()) ids.push_back(line.substr(line.rfind(':') + 1));
        return ids;
    }
};

}  // namespace

// An instance made in the frame's Step event (or anywhere after the stamp the
// Step took) was made before the motion step; its path's end, reached in its
// first motion step, reported no End of Path: a walker set to destroy itself
// there stayed for good at the end, its path already stopped.
TEST_F(Check26Motion_PathEnd, WalkerMadeInTheStepEventGetsItsEndOfPath)
{
    struct Case {
        double speed;
        bool ends;
    };
    for (const Case& c : {Case{4, false}, Case{20, true}, Case{-20, true}}) {
        SCOPED_TRACE(c.speed);
        Log().clear();
        s_endEventSpawnSpeed = c.speed;
        CInstance* spawner = Create(kEndEventSpawner, 0, 0);
        HandleStep(0);
        UpdateActiveLists();
        CInstance* walker = room->m_active.last;
        ASSERT_NE(walker, spawner);
        ASSERT_EQ(walker->m_objectIndex, kEndEventWalker);
        Run_MoveInstances();
        const std::vector<std::string> expected =
            c.ends ? std::vector<std::string>{std::to_string(walker->m_id)} : std::vector<std::string>{};
        EXPECT_EQ(Ended(), expected);
        for (CInstance* i : {spawner, walker}) {
            Command_Destroy(i);
            i->RemoveFromCollisionTree();
        }
        room->RemoveDestroyedInstances(false);
    }
}

// One made by an End of Path in the motion step itself hears of its own
// path's end no sooner than in the next frame's step (made behind the last
// instance of the list, it does not move before then either).
TEST_F(Check26Motion_PathEnd, WalkerMadeInTheMotionStepWaitsForTheNextFrame)
{
    s_endEventSpawnSpeed = 20;
    CInstance* relay = Create(kEndEventRelay, 0, 0);
    objcheck::Real("path_start", {Num(s_endEventPath), Num(20), Num(0), Num(1)}, relay);
    Run_MoveInstances();
    CInstance* walker = room->m_active.last;
    ASSERT_EQ(walker->m_objectIndex, kEndEventWalker);
    EXPECT_EQ(GetPathIndex(walker), s_endEventPath);
    EXPECT_EQ(Ended(), std::vector<std::string>{});
    Run_MoveInstances();
    EXPECT_EQ(GetPathIndex(walker), -1);
    EXPECT_EQ(Ended(), std::vector<std::string>{std::to_string(walker->m_id)});
}
