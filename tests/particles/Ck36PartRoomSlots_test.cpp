// Particle systems made again in a slot freed while a room is left (by the
// CleanUp events of the instances that go with it), in a game played by the
// runner and read back from its off-screen window.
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

std::function<void(int32_t)> g_ck36PartSlotsAct;

void Ck36PartSlots_Event(CInstance*, CInstance*)
{
    if (g_ck36PartSlotsAct) g_ck36PartSlotsAct(g_CurrentEventType);
}

constexpr EventRowKind kCk36PartSlotsEvents[] = {{EVENT_CLEANUP, 0}};
constexpr const char* kCk36PartSlotsObjects[] = {"obj_leaver"};

std::vector<std::string>& Ck36PartSlots_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk36PartSlotsObjects, kCk36PartSlotsEvents);
    return names;
}

constexpr uint32_t kCk36PartSlotsGreen = 0x00FF00u;

// An assets layer "Sky" at depth 100.
PackLayer Ck36PartSlots_Sky(int32_t id)
{
    PackLayer sky;
    sky.name = "Sky";
    sky.id = id;
    sky.type = 3;
    sky.depth = 100;
    return sky;
}

// Room 0 holds the leaving instance and a "Sky" layer; room 1 has its own
// "Sky" layer under a blue background layer at depth 50.
struct Ck36PartSlots : RunnerEventGameTest, ParticleBuiltinCalls {
    void SetUp() override
    {
        g_ck36PartSlotsAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck36partslots"));
        PackGame g = EventGame_Make("Slots", 320, 240, 2, Ck36PartSlots_Rows());
        EventGame_AddObjects(g, kCk36PartSlotsObjects, kCk36PartSlotsEvents);
        PackRoom first = EventGame_Room("slots_first", 320, 240, {{10, 20, 0, 100001}});
        first.layers.push_back(Ck36PartSlots_Sky(2));
        PackRoom second = EventGame_Room("slots_second", 320, 240, {});
        PackLayer cover;
        cover.name = "Cover";
        cover.id = 3;
        cover.type = 1;
        cover.depth = 50;
        cover.bgColour = 0xFFFF0000u;  // blue
        second.layers = {Ck36PartSlots_Sky(2), cover};
        first.colour = second.colour = 0;
        g.rooms = {first, second};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck36PartSlots_Rows, Ck36PartSlots_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_ck36PartSlotsAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static uint32_t Colour(int32_t x, int32_t y) { return ScreenPixelAt(x, y) & 0xFFFFFFu; }
    static void Step(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(Run_Step());
    }
};

// A persistent system on the left room's "Sky" layer is destroyed by a
// CleanUp event, which makes a system of its own in the freed slot. That new
// system took the left system's place: it went onto the next room's "Sky"
// layer (or a new layer of that name), under the background, instead of the
// depth 0 it was made at.
TEST_F(Ck36PartSlots, ASystemMadeInAFreedSlotAsTheRoomIsLeftKeepsItsOwnDepth)
{
    const double green = GreenSquare();
    const double onSky = Call("part_system_create_layer", {Str("Sky"), Bool(true)});
    double made = -1;
    g_ck36PartSlotsAct = [&](int32_t type) {
        if (type != EVENT_CLEANUP) return;
        Call("part_system_destroy", {Num(onSky)});
        made = Call("part_system_create", {});
        Call("part_particles_create", {Num(made), Num(60), Num(30), Num(green), Num(1)});
    };
    Step(1);
    Call("room_goto", {Num(1)});
    Step(2);
    g_ck36PartSlotsAct = nullptr;
    ASSERT_EQ(g_RunState.roomIndex, 1);
    ASSERT_EQ(made, onSky) << "the new system took the freed slot";
    EXPECT_EQ(Colour(60, 30), kCk36PartSlotsGreen) << "drawn over the background";
    const CLayer* layer = Room_FindLayer(g_RunRoom, static_cast<int32_t>(Call("part_system_get_layer", {Num(made)})));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->m_dynamic);
    EXPECT_EQ(layer->m_depth, 0);
}

}  // namespace
