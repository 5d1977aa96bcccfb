// The paths a world's frame step advances: only instances still taking part
// in the frame follow theirs, as in a room without a world.
#include "PhysicsGame.h"
#include "TestValues.h"

using namespace objtest;
using namespace phytest;

namespace {

std::vector<int32_t> g_EndedPaths;  // ids of the instances whose End of Path event ran

struct Audit25Phys_Paths : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        g_EndedPaths.clear();
        auto ended = [](CInstance* self, CInstance*) { g_EndedPaths.push_back(self->m_id); };
        ASSERT_TRUE(LoadGame({ObjectDef("obj_walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, ended}})}));
        MakeWorld(0.1f);
    }
    // An instance at (100, 100) on a 10-pixel path it runs through in one
    // step, stopping at its end.
    CInstance* Walker()
    {
        CInstance* i = Create(0, 100, 100);
        const double path = Call("path_add");
        Call("path_set_closed", {Num(path), Num(0)});
        Call("path_add_point", {Num(path), Num(100), Num(100), Num(100)});
        Call("path_add_point", {Num(path), Num(110), Num(100), Num(100)});
        Call("path_start", {Num(path), Num(50), Num(0), Num(1)}, i);
        return i;
    }
};

}  // namespace

// An instance destroyed earlier in the frame (its Destroy event has run; it
// leaves the room at the frame's end) neither moves along its path nor gets
// its End of Path event; one destroyed later in the same way, and one kept,
// do. Its static body stays where it was.
TEST_F(Audit25Phys_Paths, ADestroyedInstanceNoLongerFollowsItsPath)
{
    CInstance* kept = Walker();
    CInstance* destroyed = Walker();
    CInstance* pending = Walker();
    Call("physics_fixture_bind", {Num(Box(4, 4, 0)), Num(destroyed->m_id)}, destroyed);
    Call("instance_destroy", {}, destroyed);
    ASSERT_TRUE(destroyed->m_instanceFlags & INSTANCE_DESTROYED);
    pending->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
    PhysicsWorldUpdate(room, 60, true);
    EXPECT_EQ(g_EndedPaths, std::vector<int32_t>{kept->m_id});
    EXPECT_EQ(kept->m_x, 110);
    EXPECT_EQ(destroyed->m_x, 100);
    EXPECT_EQ(pending->m_x, 100);
    pending->m_instanceFlags &= ~INSTANCE_DESTROY_PENDING;
}
