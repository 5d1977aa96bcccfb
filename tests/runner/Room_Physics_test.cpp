// Physics bodies across room changes: a carried persistent instance gets a
// body in the next room's world at the place it was carried with, and a
// persistent room entered again makes the bodies of its instances, active and
// deactivated, anew; a type without physics gets none.
#include <cstdlib>

#include "RoomGame.h"
#include "objects/Object_Class.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_Step.h"
#include "physics/Physics_World.h"

namespace {

struct RoomPhysicsTest : roomtest::TwoRoomGameTest {
    RoomPhysicsHooks savedHooks;
    bool (*savedSpriteExists)(int32_t) = nullptr;

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        savedHooks = g_RoomPhysicsHooks;
        PhysicsWorld_InstallHooks();
        savedSpriteExists = g_pSpriteExists;
        g_pSpriteExists = [](int32_t sprite) { return sprite >= 0; };
    }
    void TearDown() override
    {
        roomtest::TwoRoomGameTest::TearDown();  // the worlds go with the rooms
        PhysicsFixture_FreeAll();
        g_pSpriteExists = savedSpriteExists;
        g_RoomPhysicsHooks = savedHooks;
    }

    // Object 0 "obj_ball" (persistent) and object 2 "obj_crate" have a circle
    // of radius 8 pixels; object 1 "obj_plain" has no physics. Both rooms
    // have a world of 0.1 metres per pixel without gravity; room 1 also holds
    // crates 100004 at (60,20) and 100005 at (80,20).
    void Load(bool room1Persistent)
    {
        objtest::ObjectDef ball("obj_ball");
        ball.persistent = true;
        ASSERT_NO_FATAL_FAILURE(
            LoadRooms({ball, objtest::ObjectDef("obj_plain"), objtest::ObjectDef("obj_crate")}, room1Persistent));
        for (int32_t index : {0, 2}) {
            CObjectType* t = Object_FindByIndex(index);
            t->m_usesPhysics = true;
            t->m_physicsShape = 0;
            t->m_physicsDensity = 1;
            free(t->m_physicsVertices);
            t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(2 * sizeof(PhysicsVertex)));
            t->m_physicsVertices[0] = {0, 0};
            t->m_physicsVertices[1] = {8, 0};
            t->m_physicsVertexCount = 2;
            t->m_spriteIndex = 0;
        }
        Object_FindByIndex(1)->m_spriteIndex = 0;
        Room_Get(1)->m_definition.push_back({60, 20, 2, 100004});
        Room_Get(1)->m_definition.push_back({80, 20, 2, 100005});
        for (int32_t r : {0, 1}) {
            CRoom* room = Room_Get(r);
            room->m_physicsOn = true;
            room->m_physicsPixelsToMetres = 0.1f;
            g_RoomPhysicsHooks.createWorld(room);
        }
    }

    // The body's place in pixels, after checking that it lies in the running room's world.
    static b2Vec2 BodyPlace(const CInstance* i)
    {
        const CPhysicsObject* o = i ? Physics_ObjectOf(i) : nullptr;
        if (o == nullptr) {
            ADD_FAILURE() << "no body";
            return {-1, -1};
        }
        EXPECT_EQ(o->world, Physics_RoomWorld(g_RunRoom));
        return {o->body->GetPosition().x * 10, o->body->GetPosition().y * 10};
    }
};

TEST_F(RoomPhysicsTest, CarriedInstanceGetsABodyInTheNextRoomAtItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(Load(false));
    Run_Start();
    CInstance* ball = Instance_FindById(100001);
    ASSERT_NE(Physics_ObjectOf(ball), nullptr);
    EXPECT_EQ(Physics_ObjectOf(Instance_FindById(100002)), nullptr);
    ball->SetPosition(40, 30);
    SwitchRoom(1);  // room 0's world goes with the room
    ASSERT_EQ(Instance_FindById(100001), ball);
    const b2Vec2 at = BodyPlace(ball);
    EXPECT_NEAR(at.x, 40, 1e-3);
    EXPECT_NEAR(at.y, 30, 1e-3);
    EXPECT_EQ(Physics_ObjectOf(Instance_FindById(100003)), nullptr);
    EXPECT_NE(Physics_ObjectOf(Instance_FindById(100004)), nullptr);
}

// Coming back to the persistent room: its crates' bodies are made again (the
// velocity given before leaving is gone, the deactivated crate's as well), and
// the ball it kept takes the place of the ball carried in, body included.
TEST_F(RoomPhysicsTest, PersistentRoomEnteredAgainMakesItsBodiesAnew)
{
    ASSERT_NO_FATAL_FAILURE(Load(true));
    Run_Start();
    SwitchRoom(1);
    CInstance* kept = Instance_FindById(100001);
    CInstance* crate = Instance_FindById(100004);
    CInstance* sleeper = Instance_FindById(100005);
    ASSERT_NE(Physics_ObjectOf(crate), nullptr);
    ASSERT_NE(Physics_ObjectOf(sleeper), nullptr);
    PhysicsObject_SetLinearVelocity(Physics_ObjectOf(crate), 5, 0);
    PhysicsObject_SetLinearVelocity(Physics_ObjectOf(sleeper), 5, 0);
    sleeper->Deactivate();
    kept->m_instanceFlags &= ~INSTANCE_PERSISTENT;  // stays in room 1
    // Room 0 makes a new ball 100001, which is carried back.
    SwitchRoom(0);
    CInstance* carried = Instance_FindById(100001);
    ASSERT_NE(carried, kept);
    carried->SetPosition(70, 25);
    SwitchRoom(1);

    ASSERT_EQ(Instance_FindById(100001), kept);
    EXPECT_EQ(kept->m_x, 70);
    b2Vec2 at = BodyPlace(kept);
    EXPECT_NEAR(at.x, 70, 1e-3);
    EXPECT_NEAR(at.y, 25, 1e-3);
    at = BodyPlace(crate);
    EXPECT_NEAR(at.x, 60, 1e-3);
    EXPECT_EQ(Physics_ObjectOf(crate)->body->GetLinearVelocity().x, 0);
    ASSERT_TRUE(g_RunRoom->m_inactive.Contains(sleeper));
    EXPECT_NEAR(BodyPlace(sleeper).x, 80, 1e-3);
    EXPECT_EQ(Physics_ObjectOf(sleeper)->body->GetLinearVelocity().x, 0);
    EXPECT_EQ(Physics_ObjectOf(Instance_FindById(100003)), nullptr);
}

}  // namespace
