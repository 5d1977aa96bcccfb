// Particle built-ins called from the events that run while a room is left
// (Room End, and the CleanUp events of the instances that go with it), in a
// game run by the runner and read back from its off-screen window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ParticleBuiltinCalls.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

std::function<void(CInstance*, int32_t, int32_t)> g_prtLeaveAct;

void Check25Prt_Event(CInstance* self, CInstance*)
{
    if (g_prtLeaveAct) g_prtLeaveAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kPrtLeaveEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_OTHER, OTHER_ROOM_END},
};
constexpr const char* kPrtLeaveObjects[] = {"obj_leaver"};

std::vector<std::string>& Check25Prt_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kPrtLeaveObjects, kPrtLeaveEvents);
    return names;
}

// Colours as read back, without their alpha.
constexpr uint32_t kPrtGreen = 0x00FF00u;
constexpr uint32_t kPrtRoom = 0x000000u;

struct Check25Prt_LeaveEvents : RunnerEventGameTest, ParticleBuiltinCalls {
    void SetUp() override
    {
        g_prtLeaveAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("prtleave"));
        PackGame g = EventGame_Make("Leaving", 320, 240, 2, Check25Prt_RowNames());
        EventGame_AddObjects(g, kPrtLeaveObjects, kPrtLeaveEvents);
        PackRoom first = EventGame_Room("leave_first", 320, 240, {{10, 20, 0, 100001}});
        PackRoom second = EventGame_Room("leave_second", 320, 240, {});
        first.colour = second.colour = 0;
        g.rooms = {first, second};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check25Prt_RowNames, Check25Prt_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_prtLeaveAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static int32_t Elements()
    {
        int32_t n = 0;
        for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
            for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
                n += e->m_type == eLayerElementType_ParticleSystem;
        return n;
    }
    static uint32_t Colour(int32_t x, int32_t y) { return ScreenPixelAt(x, y) & 0xFFFFFFu; }
    static void Step(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(Run_Step());
    }
};

// A system the left room's CleanUp events make on one of its layers, not to
// persist, was drawn in the next room (on a new layer at its depth) until
// that room ended too. It goes with the room it was made for; one made to
// persist there, and a depth set in Room End, reach the next room.
TEST_F(Check25Prt_LeaveEvents, SystemsMadeWhileTheRoomIsLeftGoWithItUnlessPersistent)
{
    const double green = GreenSquare();
    const double moved = Call("part_system_create", {});
    Call("part_particles_create", {Num(moved), Num(60), Num(30), Num(green), Num(1)});
    double kept = -1, local = -1;
    g_prtLeaveAct = [&](CInstance*, int32_t type, int32_t sub) {
        if (type == EVENT_CLEANUP) {
            kept = Call("part_system_create", {});
            Call("part_particles_create", {Num(kept), Num(30), Num(30), Num(green), Num(1)});
            Call("part_system_depth", {Num(kept), Num(10)});
            local = Call("part_system_create_layer", {Str("Field"), Bool(false)});
            Call("part_particles_create", {Num(local), Num(90), Num(30), Num(green), Num(1)});
        } else if (type == EVENT_OTHER && sub == OTHER_ROOM_END) {
            Call("part_system_depth", {Num(moved), Num(20)});
        }
    };
    Step(2);
    EXPECT_EQ(Colour(60, 30), kPrtGreen);
    Call("room_goto", {Num(1)});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    ASSERT_GE(kept, 0);
    ASSERT_GE(local, 0);
    EXPECT_EQ(Colour(90, 30), kPrtRoom) << "the left room's own system is not drawn here";
    EXPECT_EQ(Call("part_system_exists", {Num(local)}), 0);
    EXPECT_EQ(Colour(30, 30), kPrtGreen);
    EXPECT_EQ(Colour(60, 30), kPrtGreen);
    EXPECT_EQ(Call("layer_get_depth", {Num(Call("part_system_get_layer", {Num(kept)}))}), 10);
    EXPECT_EQ(Call("layer_get_depth", {Num(Call("part_system_get_layer", {Num(moved)}))}), 20);
    EXPECT_EQ(Elements(), 2);
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();

    // A restart takes the room down the same way.
    g_prtLeaveAct = nullptr;
    Call("room_goto", {Num(0)});
    Step(2);
    g_prtLeaveAct = [&](CInstance*, int32_t type, int32_t) {
        if (type != EVENT_CLEANUP) return;
        local = Call("part_system_create_layer", {Str("Field"), Bool(false)});
        Call("part_particles_create", {Num(local), Num(90), Num(30), Num(green), Num(1)});
    };
    Call("game_restart", {});
    Step(2);
    g_prtLeaveAct = nullptr;
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Call("part_system_exists", {Num(local)}), 0);
    EXPECT_EQ(Colour(90, 30), kPrtRoom);
    EXPECT_EQ(Colour(30, 30), kPrtGreen);
}

}  // namespace
