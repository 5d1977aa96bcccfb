// The game's global rows that look at the running room: what they read with
// a room and while no room runs.
#include "BuiltinVar_Support.h"
#include "objects/Instance.h"
#include "objects/Room.h"

using namespace objtest;

namespace {

struct Check31VarGame : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
};

}  // namespace

// instance_count is a row of the room: with no room it reads -1 as the
// room's size and its views do, where it read 0 (a room with nothing in it).
TEST_F(Check31VarGame, InstanceCountWithAndWithoutARoom)
{
    const double before = Real("instance_count", nullptr);
    CInstance* first = Create(0, 1, 2);
    Create(0, 3, 4);
    EXPECT_EQ(Real("instance_count", nullptr), before + 2);
    EXPECT_EQ(Real("instance_id", nullptr, static_cast<int32_t>(before)), static_cast<double>(first->m_id));
    CRoom* running = g_RunRoom;
    g_RunRoom = nullptr;
    EXPECT_EQ(Real("instance_count", nullptr), -1.0);
    EXPECT_EQ(Real("room_width", nullptr), -1.0);
    EXPECT_EQ(Real("instance_id", nullptr, 0), -4.0);
    g_RunRoom = running;
}
