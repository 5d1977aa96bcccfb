// Room changes, game end and restart in a game the runner runs on a virtual
// clock: what the persistent instances meet on their way out of a room and
// out of the game.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace Ck43Room {

using testval::Num;
using testval::Str;

constexpr EventRowKind kEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
// Object 0 plain, object 1 persistent.
constexpr const char* kObjects[] = {"obj_ck43_plain", "obj_ck43_keep"};
constexpr int32_t kPlain = 100001, kKeep = 100002, kOther = 100003;

std::vector<std::string> g_log;
// What an event does besides logging itself: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_act;

void Event(CInstance* self, CInstance*)
{
    g_log.push_back(std::to_string(self->m_id % 100) + ":" + EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber));
    if (g_act) g_act(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// Room 0 holds 100001 (plain) and 100002 (persistent) on its layer "Field";
// room 1 holds 100003 (plain) on a layer "Field" as well.
struct Ck43RoomGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_act = nullptr;
        g_log.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck43room"));
        PackGame g = EventGame_Make("RoomSwitch", 320, 240, 2, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, kObjects[1]);
        g.rooms = {EventGame_Room("ck43_r0", 320, 240, {{10, 20, 0, kPlain}, {50, 60, 1, kKeep}}),
                   EventGame_Room("ck43_r1", 320, 240, {{10, 20, 0, kOther}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        g_log.clear();
    }
    void TearDown() override
    {
        g_act = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // The events logged since the last call, each followed by a space.
    static std::string Joined()
    {
        std::string s;
        for (const std::string& e : g_log) s += e + " ";
        g_log.clear();
        return s;
    }
    static size_t Times(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

// A persistent instance that destroys itself in its Game End event has had
// its Destroy and CleanUp: the CleanUp the persistent instances get as the
// game ends is not performed on it a second time. One that destroys itself
// from that CleanUp gets no second CleanUp either.
struct Ck43RoomGameEndDestroy : Ck43RoomGame, testing::WithParamInterface<int32_t> {};

TEST_P(Ck43RoomGameEndDestroy, APersistentInstanceIsCleanedUpOnce)
{
    const int32_t destroyIn = GetParam();
    g_act = [destroyIn](CInstance* self, int32_t type, int32_t sub) {
        const bool here = destroyIn == EVENT_CLEANUP ? type == EVENT_CLEANUP
                                                     : type == EVENT_OTHER && sub == OTHER_GAME_END;
        if (here && self->m_id == kKeep) Real("instance_destroy", {}, self);
    };
    Real("game_end", {});
    EXPECT_FALSE(Run_Step());
    Run_End();
    started = false;
    const std::string log = Joined();
    EXPECT_EQ(Times(log, "2:cleanup"), 1u) << log;
    EXPECT_EQ(Times(log, "1:cleanup"), 1u) << log;
    EXPECT_EQ(Times(log, "2:gameend"), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(Events, Ck43RoomGameEndDestroy, testing::Values(EVENT_OTHER, EVENT_CLEANUP),
                         [](const testing::TestParamInfo<int32_t>& p) {
                             return std::string(p.param == EVENT_CLEANUP ? "FromCleanUp" : "FromGameEnd");
                         });

// The same as the game restarts: the ended run's persistent instance is
// cleaned up once, and the new run starts with the definition's instances.
TEST_F(Ck43RoomGame, APersistentInstanceDestroyedByItsGameEndIsCleanedUpOnceOnARestart)
{
    g_act = [](CInstance* self, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_GAME_END && self->m_id == kKeep) Real("instance_destroy", {}, self);
    };
    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());
    g_act = nullptr;
    const std::string log = Joined();
    EXPECT_EQ(Times(log, "2:cleanup"), 1u) << log;
    EXPECT_EQ(Times(log, "2:create"), 1u) << log;
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Real("instance_number", {Num(1)}), 1);
}

// A persistent instance on a named layer at the far end of the depths goes
// into a room without that layer: the layer made for it there stands at the
// same far depth, behind everything, not at the front.
TEST_F(Ck43RoomGame, ALayerMadeForACarriedInstanceAtTheFarthestDepthStaysThere)
{
    const double far = Real("layer_create", {Num(1e10), Str("far")});
    ASSERT_GE(far, 0);
    ASSERT_EQ(Real("layer_get_depth", {Num(far)}), INT32_MAX);
    Real("layer_add_instance", {Num(far), Num(kKeep)});
    const CInstance* keep = Instance_FindById(kKeep);
    ASSERT_NE(keep, nullptr);
    ASSERT_EQ(keep->m_layerId, static_cast<int32_t>(far));

    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_RunState.roomIndex, 1);
    keep = Instance_FindById(kKeep);
    ASSERT_NE(keep, nullptr);
    const CLayer* layer = Room_FindLayer(g_RunRoom, keep->m_layerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_name, "far");
    EXPECT_EQ(layer->m_depth, INT32_MAX);
}

}  // namespace Ck43Room
