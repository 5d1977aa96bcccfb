// Audit cases of instances, collisions and their built-ins: an instance of a
// type with collision events that stops being solid keeps its place in the
// collision tree.
#include "BuiltinVar_Support.h"
#include "Square16Sprite.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "runner/Run_Frame.h"

using namespace objtest;

namespace {

void Audit7Log(CInstance* self, CInstance* other) { LogEvent(self, other); }

// 0 "mover" (collides with 1), 1 "wall" (solid, collides with 0)
struct Audit7Collision : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        square16::Install();
        ObjectDef wall{"wall", -1, {{EVENT_COLLISION, 0, Audit7Log}}};
        wall.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"mover", -1, {{EVENT_COLLISION, 1, Audit7Log}}}, wall}));
        CollisionTree_Rebuild(true);
    }
    void TearDown() override
    {
        delete room;
        room = nullptr;
        g_RunRoom = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        BuiltinVarTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
};

}  // namespace

TEST_F(Audit7Collision, AWallThatStopsBeingSolidStillMeetsWhatRunsIntoIt)
{
    CInstance* mover = Make(0, 0, 0);
    CInstance* wall = Make(1, 40, 0);
    Run_Update();
    Run_Update();
    ASSERT_TRUE(Set("solid", wall, 0));  // the wall stands still from here on
    mover->SetHSpeed(10);
    Run_Update();  // x 10
    Run_Update();  // x 20
    Log().clear();
    Run_Update();  // x 30: the boxes overlap
    const std::string m = std::to_string(mover->m_id), w = std::to_string(wall->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"mover:4:1:" + m, "wall:4:0:" + w}));
    EXPECT_EQ(mover->m_x, 30.0f);  // neither is solid: nothing is moved back
}
