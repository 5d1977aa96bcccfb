// Instances made, destroyed and deactivated around a room's edges, in a game
// run by the runner: a persistent instance that destroys itself in its Room
// End, instances made in a Game End event, an instance destroyed in its own
// Create event, and a deactivated instance of a persistent room left behind
// and found again on the way back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace Ck48EventsRoomFlow {

using testval::Num;

enum : int32_t { KEEPER = 0, PLAIN = 1, QUITTER = 2 };
constexpr int32_t kKeeperId = 100001, kPlainId = 100002;

const char* const kObjects[] = {"keeper", "plain", "quitter"};
const EventRowKind kEvents[] = {{EVENT_CREATE, 0},
                                {EVENT_DESTROY, 0},
                                {EVENT_CLEANUP, 0},
                                {EVENT_STEP, 0},
                                {EVENT_OTHER, OTHER_ROOM_START},
                                {EVENT_OTHER, OTHER_ROOM_END},
                                {EVENT_OTHER, OTHER_GAME_END}};

std::vector<std::string>& Names()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

std::vector<std::string> g_log;
std::function<void(CInstance*, int32_t, int32_t)> g_act;

void Event(CInstance* self, CInstance*)
{
    g_log.push_back(std::to_string(self->m_id) + ":" + Object_GetName(self->m_objectIndex) + ":" +
                    EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber));
    // The quitter leaves as soon as it is made.
    if (g_CurrentEventType == EVENT_CREATE && self->m_objectIndex == QUITTER) {
        RValue r = CallBuiltin("instance_destroy", {}, self, self);
        RValue_Release(&r);
    }
    if (g_act) g_act(self, g_CurrentEventType, g_CurrentEventNumber);
}

void Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, self);
    RValue_Release(&r);
}

// Room 0 (persistent) holds a keeper (a persistent object) and a plain
// instance; room 1 is empty.
struct Ck48EventsRoomFlow : RunnerEventGameTest {
    void SetUp() override
    {
        g_log.clear();
        g_act = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck48roomflow"));
        PackGame g = EventGame_Make("Ck48RoomFlow", 64, 64, 2, Names());
        EventGame_AddObjects(g, kObjects, kEvents, "keeper");
        PackRoomInstance keeper, plain;
        keeper.objectIndex = KEEPER;
        keeper.id = kKeeperId;
        plain.objectIndex = PLAIN;
        plain.id = kPlainId;
        g.rooms = {EventGame_Room("room_a", 64, 64, {keeper, plain}), EventGame_Room("room_b", 64, 64, {})};
        g.rooms[0]->persistent = true;
        g.header.lastInstanceId = 100010;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Names, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        Step(1);
        g_log.clear();
    }
    void TearDown() override
    {
        g_act = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

TEST_F(Ck48EventsRoomFlow, APersistentInstanceDestroyedInItsRoomEndStaysBehindAndIsDestroyedOnce)
{
    g_act = [](CInstance* self, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_ROOM_END && self->m_objectIndex == KEEPER)
            Call("instance_destroy", {}, self);
    };
    Call("room_goto_next", {});
    Step(2);
    const std::vector<std::string> expected = {"100001:keeper:roomend", "100001:keeper:destroy",
                                               "100001:keeper:cleanup", "100002:plain:roomend"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Instance_FindById(kKeeperId), nullptr);
    EXPECT_EQ(Real("instance_number", {Num(KEEPER)}), 0);
    EXPECT_EQ(Real("instance_number", {Num(-3)}), 0);
}

TEST_F(Ck48EventsRoomFlow, InstancesMadeInGameEndGetCreateAndCleanUpButNoGameEnd)
{
    g_act = [](CInstance*, int32_t type, int32_t sub) {
        if (type != EVENT_OTHER || sub != OTHER_GAME_END || g_log.size() != 4) return;
        Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(KEEPER)});
        Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(PLAIN)});
    };
    Call("game_end", {});
    Run_Step();
    Run_End();
    started = false;
    // Game End reaches the instances the room held as it began; CleanUp goes
    // to the persistent ones first, then with the room to the others.
    const std::vector<std::string> expected = {
        "100001:keeper:roomend", "100002:plain:roomend",  "100001:keeper:gameend", "100002:plain:gameend",
        "100011:keeper:create",  "100012:plain:create",   "100001:keeper:cleanup", "100011:keeper:cleanup",
        "100002:plain:cleanup",  "100012:plain:cleanup"};
    EXPECT_EQ(g_log, expected);
}

TEST_F(Ck48EventsRoomFlow, AnInstanceDestroyedInItsOwnCreateIsGoneAndDestroyedOnce)
{
    RValue r = CallBuiltin("instance_create_depth", {Num(4), Num(4), Num(0), Num(QUITTER)});
    const int32_t id = static_cast<int32_t>(r.bits);
    RValue_Release(&r);
    EXPECT_EQ(Real("instance_exists", {Num(id)}), 0);
    EXPECT_EQ(Real("instance_number", {Num(QUITTER)}), 0);
    Call("instance_destroy", {Num(id)});
    Call("instance_destroy", {Num(QUITTER), Num(0)});
    Step(1);
    const std::string made = std::to_string(id);
    const std::vector<std::string> expected = {made + ":quitter:create", made + ":quitter:destroy",
                                               made + ":quitter:cleanup", "100001:keeper:step", "100002:plain:step"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Instance_FindById(id), nullptr);
}

TEST_F(Ck48EventsRoomFlow, ADeactivatedInstanceOfAPersistentRoomWaitsThereDeactivated)
{
    CInstance* plain = Instance_FindById(kPlainId);
    ASSERT_NE(plain, nullptr);
    Call("instance_deactivate_object", {Num(KEEPER)}, plain);
    Step(1);
    Call("room_goto_next", {});
    Step(1);
    // Deactivated, the keeper was not carried along.
    EXPECT_EQ(Real("instance_number", {Num(KEEPER)}), 0);
    EXPECT_EQ(Real("instance_exists", {Num(kKeeperId)}), 0);
    Call("instance_create_depth", {Num(0), Num(0), Num(0), Num(KEEPER)});
    Call("room_goto_previous", {});
    Step(1);
    // The new keeper came along; the old one waits deactivated where it was.
    EXPECT_EQ(Real("instance_number", {Num(KEEPER)}), 1);
    EXPECT_EQ(Real("instance_exists", {Num(kKeeperId)}), 0);
    Call("instance_activate_all", {});
    EXPECT_EQ(Real("instance_number", {Num(KEEPER)}), 2);
    Step(1);
    EXPECT_EQ(Real("instance_number", {Num(KEEPER)}), 2);
    EXPECT_EQ(Real("instance_exists", {Num(kKeeperId)}), 1);
    g_log.clear();
    Step(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"100011:keeper:step", "100001:keeper:step", "100002:plain:step"}));
}

}  // namespace Ck48EventsRoomFlow
