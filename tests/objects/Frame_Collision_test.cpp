// The update step of a running room: motion (friction, gravity, paths with
// End Of Path) runs after Step and before the collisions, two instances
// moving into each other get their Collision events mover first, and a solid
// one is put back where it was.
#include "Event_TestGame.h"
#include "Square16Sprite.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "objects/Path.h"
#include "runner/Run_Frame.h"

using namespace objtest;

namespace {

int32_t TreeCount()
{
    return g_CollisionTree->Search({-1e9f, -1e9f, 1e9f, 1e9f}, [](CInstance*, void*) { return true; }, nullptr);
}

void Ev(CInstance* self, CInstance* other) { LogEvent(self, other); }

// 0 "ship" (collides with 1, steps), 1 "rock" (solid, collides with 0),
// 2 "drifter" (End Of Path only)
struct FrameCollision : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        ObjectDef rock{"rock", -1, {{EVENT_COLLISION, 0, Ev}}};
        rock.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"ship", -1, {{EVENT_STEP, 0, Ev}, {EVENT_COLLISION, 1, Ev}, {EVENT_STEP, 2, Ev}}},
                              rock, ObjectDef{"drifter", -1, {{EVENT_OTHER, 8, Ev}}}}));
        CollisionTree_Rebuild(true);  // room start
        Path_FreeAll();
        CPath* p = Path_Data(Path_Add());  // (0,0) -> (20,0)
        p->SetClosed(false);
        p->AddPoint(0, 0, 100);
        p->AddPoint(20, 0, 100);
    }
    void TearDown() override
    {
        Path_FreeAll();
        delete room;
        room = nullptr;
        g_RunRoom = nullptr;
        CollisionTree_Reset();  // room end
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
};

}  // namespace

TEST_F(FrameCollision, MovingIntoASolidGivesBothEventsAndMovesBack)
{
    CInstance* ship = Make(0, 0, 0);
    CInstance* rock = Make(1, 40, 0);
    ship->SetHSpeed(10);
    const std::string s = std::to_string(ship->m_id), r = std::to_string(rock->m_id);

    Run_Update();  // x 10
    Run_Update();  // x 20
    EXPECT_EQ(ship->m_x, 20.0f);
    Log().clear();
    Run_Update();  // x 30 meets the rock: back to 20
    EXPECT_EQ(Log(), (std::vector<std::string>{"ship:3:0:" + s, "ship:4:1:" + s, "rock:4:0:" + r, "ship:3:2:" + s}));
    EXPECT_EQ(ship->m_x, 20.0f);
    EXPECT_EQ(rock->m_x, 40.0f);
    EXPECT_EQ(ship->m_hspeed, 10.0f);

    // Still pushing: the events repeat and the ship stays put.
    Log().clear();
    Run_Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"ship:3:0:" + s, "ship:4:1:" + s, "rock:4:0:" + r, "ship:3:2:" + s}));
    EXPECT_EQ(ship->m_x, 20.0f);
}

TEST_F(FrameCollision, NoEventsWithoutOverlapAndNoneAfterDestroy)
{
    CInstance* ship = Make(0, 0, 0);
    CInstance* rock = Make(1, 40, 0);
    ship->SetHSpeed(10);
    Run_Update();
    Run_Update();
    Command_Destroy(rock);
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(TreeCount(), 1);
    Log().clear();
    Run_Update();
    EXPECT_EQ(ship->m_x, 30.0f);
    for (const std::string& line : Log()) EXPECT_EQ(line.find(":4:"), std::string::npos) << line;
}

TEST_F(FrameCollision, MotionAppliesFrictionGravityAndPaths)
{
    CInstance* a = Make(2, 0, 0);
    a->SetSpeed(5);  // direction 0
    a->m_friction = 1;
    Run_Update();
    EXPECT_EQ(a->m_speed, 4.0f);
    EXPECT_EQ(a->m_x, 4.0f);
    EXPECT_EQ(a->m_xPrevious, 0.0f);

    CInstance* b = Make(2, 0, 0);
    b->m_gravity = 0.5f;  // gravity direction 270: down
    Run_Update();
    Run_Update();
    EXPECT_EQ(b->m_vspeed, 1.0f);
    EXPECT_EQ(b->m_y, 1.5f);

    // A path of length 20 at speed 10: the end is reached on the second step.
    CInstance* c = Make(2, 0, 0);
    c->StartPath(0, 10, 1, 0, true, 0);
    const std::string id = std::to_string(c->m_id);
    Log().clear();
    Run_Update();
    EXPECT_EQ(c->m_x, 10.0f);
    EXPECT_TRUE(Log().empty());
    Run_Update();
    EXPECT_EQ(c->m_x, 20.0f);
    EXPECT_EQ(Log(), std::vector<std::string>{"drifter:7:8:" + id});
    EXPECT_EQ(c->m_pathTimeline->pathIndex, -1);
}

TEST_F(FrameCollision, CreatedInstancesEnterTheTree)
{
    CInstance* rock = Make(1, 40, 0);
    Run_Update();
    EXPECT_TRUE(rock->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_EQ(TreeCount(), 1);
    delete room;  // the room's instances leave the tree with it
    room = new CRoom();
    g_RunRoom = room;
    EXPECT_EQ(TreeCount(), 0);
}
