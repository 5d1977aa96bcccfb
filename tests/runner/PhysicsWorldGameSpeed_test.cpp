// A physics world made in a running game steps at the speed the game runs at
// now: the one game_set_speed gave, also when the header's speed is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "data/Header.h"
#include "objects/Event_Kinds.h"
#include "physics/Physics_World.h"

namespace {

constexpr EventRowKind kPhysSpeedEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kPhysSpeedObjects[] = {"obj_physspeed"};

void PhysSpeed_Event(CInstance*, CInstance*) {}

std::vector<std::string>& PhysSpeed_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kPhysSpeedObjects, kPhysSpeedEvents);
    return names;
}

struct PhysicsWorldGameSpeed : RunnerEventGameTest {
    double headerSpeedWas = 0;
    void TearDown() override
    {
        g_GameHeader.gameSpeed = headerSpeedWas;
        RunnerEventGameTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args), nullptr, nullptr);
        RValue_Release(&r);
    }
};

TEST_F(PhysicsWorldGameSpeed, ANewWorldTakesTheSpeedTheGameRunsAt)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder("physspeed"));
    PackGame g = EventGame_Make("PhysSpeed", 320, 240, 1, PhysSpeed_RowNames());
    EventGame_AddObjects(g, kPhysSpeedObjects, kPhysSpeedEvents, nullptr);
    g.rooms = {EventGame_Room("physspeed_room", 320, 240, {{10, 20, 0, 100001}})};
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<PhysSpeed_RowNames, PhysSpeed_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(g_GameHeader.version2);
    headerSpeedWas = g_GameHeader.gameSpeed;

    Call("game_set_speed", {testval::Num(40), testval::Num(0)});
    Call("physics_world_create", {testval::Num(0.1)});
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->m_updateSpeed, 40);

    // A header that gave no speed leaves the world stepping all the same.
    g_GameHeader.gameSpeed = 0;
    Call("game_set_speed", {testval::Num(25), testval::Num(0)});
    Call("physics_world_create", {testval::Num(0.1)});
    EXPECT_EQ(Physics_CurrentWorld()->m_updateSpeed, 25);
}

}  // namespace
