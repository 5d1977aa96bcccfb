// What a room's end and start do at their edges, in a game the runner runs on
// a virtual clock: the order of a layer effect's room end against the Room End
// events, CleanUp events that make instances as a room goes, and the speed
// built-ins given a unit that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "NativeMember.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_UserShader.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"
#include "scene/Graphics_Effects.h"

namespace Ck43RoomLead {

using testval::Num;
using testval::Str;

constexpr EventRowKind kLeadEvents[] = {
    {EVENT_PRECREATE, 0}, {EVENT_CREATE, 0}, {EVENT_CLEANUP, 0}, {EVENT_OTHER, OTHER_ROOM_END},
};
constexpr const char* kLeadObjects[] = {"obj_ck43lead_plain"};
constexpr int32_t kFirst = 100001, kSecond = 100002, kThird = 100003;

std::vector<std::string> g_leadLog;
// What an event does besides logging itself: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_leadAct;

const char* LeadKind(int32_t type, int32_t sub)
{
    if (type == EVENT_PRECREATE) return "precreate";
    if (type == EVENT_CREATE) return "create";
    if (type == EVENT_CLEANUP) return "cleanup";
    if (type == EVENT_OTHER && sub == OTHER_ROOM_END) return "roomend";
    return "?";
}

void LeadEvent(CInstance* self, CInstance*)
{
    g_leadLog.push_back(std::to_string(self->m_id % 100) + ":" + LeadKind(g_CurrentEventType, g_CurrentEventNumber));
    if (g_leadAct) g_leadAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& LeadRowNames()
{
    static std::vector<std::string> names = EventRows_Names(kLeadObjects, kLeadEvents);
    return names;
}

size_t LeadTimes(const std::vector<std::string>& log, const std::string& what)
{
    size_t n = 0;
    for (const std::string& e : log) n += e == what;
    return n;
}

std::string LeadJoined(const std::vector<std::string>& log)
{
    std::string s;
    for (const std::string& e : log) s += e + " ";
    return s;
}

// Room 0 (not persistent) holds the instances the test's records give, room 1
// one instance of its own.
struct Ck43RoomLeadGame : RunnerEventGameTest {
    void StartWith(std::vector<PackRoomInstance> firstRoom)
    {
        g_leadAct = nullptr;
        g_leadLog.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck43lead"));
        PackGame g = EventGame_Make("RoomLead", 320, 240, 2, LeadRowNames());
        EventGame_AddObjects(g, kLeadObjects, kLeadEvents);
        g.rooms = {EventGame_Room("ck43lead_r0", 320, 240, std::move(firstRoom)),
                   EventGame_Room("ck43lead_r1", 320, 240, {{10, 20, 0, 100010}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<LeadRowNames, LeadEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_leadAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

// A CleanUp event that makes an instance of its own object as the room goes:
// the instance it makes goes with the room without a CleanUp of its own, so
// the room change finishes. (Each event makes at most a bounded number, so
// that a walk that keeps reaching the new ones ends all the same.)
TEST_F(Ck43RoomLeadGame, InstancesMadeByCleanUpAsTheRoomGoesGetNoCleanUp)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kFirst}, {50, 60, 0, kSecond}}));
    int made = 0;
    g_leadAct = [&made](CInstance* self, int32_t type, int32_t) {
        if (type == EVENT_CLEANUP && made < 40) {
            ++made;
            Real("instance_create_depth", {Num(self->m_x), Num(self->m_y), Num(0), Num(0)}, self);
        }
    };
    g_leadLog.clear();
    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    g_leadAct = nullptr;
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(made, 2) << LeadJoined(g_leadLog);
    EXPECT_EQ(LeadTimes(g_leadLog, "1:cleanup"), 1u) << LeadJoined(g_leadLog);
    EXPECT_EQ(LeadTimes(g_leadLog, "2:cleanup"), 1u) << LeadJoined(g_leadLog);
    EXPECT_EQ(Real("instance_number", {Num(0)}), 1);
}

// A layer effect gets its room end before the instances' Room End events: an
// effect on a layer that a Room End event destroys gets it all the same.

void F_Ck43LeadFxRoomEnd(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    g_leadLog.push_back("fx:roomend");
    RValue_SetReal(&r, 0);
}

struct Ck43RoomLeadEffect : Ck43RoomLeadGame, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kFirst}}));
        auto* shader = new CShader();
        shader->name = "_filter_ck43lead_shader";
        Shader_AddRecord(shader);
    }
};

TEST_P(Ck43RoomLeadEffect, TheEffectsRoomEndComesBeforeTheRoomEndEvents)
{
    const bool destroyLayer = GetParam();
    ASSERT_GE(Real("layer_create", {Num(-50), Str("ck43lead_fx")}), 0);
    RValue fx = CallBuiltin("fx_create", {Str("_filter_ck43lead")});
    EffectInstance* effect = Effect_GetInstanceArg(&fx);
    ASSERT_NE(effect, nullptr) << consoles.error.Text();
    TestStruct_PutNative(effect->m_host, "room_end", F_Ck43LeadFxRoomEnd);
    RValue none = CallBuiltin("layer_set_fx", {Str("ck43lead_fx"), fx});
    RValue_Release(&none);
    RValue_Release(&fx);
    g_leadAct = [destroyLayer](CInstance*, int32_t type, int32_t sub) {
        if (destroyLayer && type == EVENT_OTHER && sub == OTHER_ROOM_END) Real("layer_destroy", {Str("ck43lead_fx")});
    };
    g_leadLog.clear();
    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    g_leadAct = nullptr;
    std::vector<std::string> ends;
    for (const std::string& e : g_leadLog)
        if (e.find("roomend") != std::string::npos) ends.push_back(e);
    EXPECT_EQ(ends, (std::vector<std::string>{"fx:roomend", "1:roomend"})) << LeadJoined(g_leadLog);
}

INSTANTIATE_TEST_SUITE_P(Layers, Ck43RoomLeadEffect, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
    return std::string(p.param ? "DestroyedByRoomEnd" : "Kept");
});

// A unit that is no number names no unit: game_set_speed changes nothing and
// game_get_speed answers as for any unit but frames per second, as for units
// past the 32-bit range.
TEST_F(Ck43RoomLeadGame, ASpeedUnitThatIsNoNumberNamesNoUnit)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kFirst}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Real("game_set_speed", {Num(50), Num(0)});
    ASSERT_DOUBLE_EQ(Real("game_get_speed", {Num(0)}), 50);
    const struct {
        const char* what;
        double unit;
    } cases[] = {{"NaN", nan}, {"2^32", 4294967296.0}, {"-2^32", -4294967296.0}, {"infinity", INFINITY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Real("game_set_speed", {Num(30), Num(c.unit)});
        EXPECT_DOUBLE_EQ(Real("game_get_speed", {Num(0)}), 50);
        EXPECT_DOUBLE_EQ(Real("game_get_speed", {Num(c.unit)}), 1000000.0 / 50);
    }
}

}  // namespace Ck43RoomLead
