// The paths a world's frame step advances: only instances still taking part
// in the frame follow theirs, as in a room without a world.
#include "PhysicsGame.h"
#include "TestValues.h"

using namespace objtest;
using namespace phytest;

namespace {

std::vector<int32_t> g_EndedPaths;  // ids of the instances whose End of Path event ran

struct Check25Phys_Paths : PhysicsTest {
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
TEST_F(Check25Phys_Paths, ADestroyedInstanceNoLongerFollowsItsPath)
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

// A kinematic circle object whose shape is centred off its origin (the
// centre given by the object's physics settings) follows its path where the
// path puts it: its body goes to the place less that offset, so the step's
// write-back (body origin plus offset) leaves the instance on the path
// instead of the offset away, at every step, whatever the instance's angle.
TEST_F(Check25Phys_Paths, AnOffCentreKinematicBodyFollowsThePathWithTheInstance)
{
    CObjectType* t = Object_FindByIndex(0);
    t->m_usesPhysics = true;
    t->m_physicsShape = 0;
    t->m_physicsKinematic = true;
    t->m_physicsDensity = 0;
    free(t->m_physicsVertices);
    t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(2 * sizeof(PhysicsVertex)));
    t->m_physicsVertices[0] = {8, 8};
    t->m_physicsVertices[1] = {8, 0};
    t->m_physicsVertexCount = 2;
    t->m_spriteIndex = 0;
    for (const float angle : {0.0f, 30.0f}) {
        SCOPED_TRACE(angle);
        CInstance* i = Create(0, 100, 100);
        ASSERT_NE(Body(i), nullptr);
        ASSERT_EQ(Body(i)->body->GetType(), b2_kinematicBody);
        const double path = Call("path_add");
        Call("path_set_closed", {Num(path), Num(0)});
        Call("path_add_point", {Num(path), Num(100), Num(100), Num(100)});
        Call("path_add_point", {Num(path), Num(300), Num(100), Num(100)});
        Call("path_start", {Num(path), Num(10), Num(0), Num(1)}, i);
        Body(i)->body->SetTransform(Body(i)->body->GetPosition(), angle * PHYSICS_PI / 180.0f);
        for (int32_t k = 1; k <= 5; ++k) {
            PhysicsWorldUpdate(room, 60, true);
            EXPECT_NEAR(i->m_x, 100 + 10 * k, 1e-3) << k;
            EXPECT_NEAR(i->m_y, 100, 1e-3) << k;
        }
        PhysicsObject_Destroy(i);
    }
}
