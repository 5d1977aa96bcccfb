// Elements put on a layer of a persistent room while another room runs stand
// before the instances on that layer (a room not running has no instance to
// keep at the head). When the room runs again its instances still get their
// Draw End and Draw GUI events, which are performed by walking the instance
// elements from the head of each layer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

const char* const kCk34LayHudObjects[] = {"hud"};
const EventRowKind kCk34LayHudEvents[] = {{EVENT_DRAW, DRAW_END}, {EVENT_DRAW, DRAW_GUI}};
constexpr int32_t kCk34LayHudA = 100001, kCk34LayHudB = 100002;

std::vector<std::string>& Ck34Lay_HudRows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk34LayHudObjects, kCk34LayHudEvents);
    return rows;
}

// How often each instance ran each event: (instance id, sub-event) -> count.
std::map<std::pair<int32_t, int32_t>, int32_t>& Ck34Lay_HudSeen()
{
    static std::map<std::pair<int32_t, int32_t>, int32_t> seen;
    return seen;
}

void Ck34Lay_HudEvent(CInstance* self, CInstance*) { ++Ck34Lay_HudSeen()[{self->m_id, g_CurrentEventNumber}]; }

double Ck34Lay_Call(const char* name, std::vector<RValue> args) { return CallBuiltinResult(name, std::move(args)); }

struct Ck34LayReturn : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck34lay");
        PackGame g = EventGame_Make("Ck34LayReturn", 320, 240, 2, Ck34Lay_HudRows());
        EventGame_AddObjects(g, kCk34LayHudObjects, kCk34LayHudEvents);
        // Two instances, so that the draw events walk the layers (one
        // instance alone is performed without the walk).
        PackRoom first =
            EventGame_Room("room_ck34lay_hud", 320, 240, {{10, 10, 0, kCk34LayHudA}, {30, 10, 0, kCk34LayHudB}});
        first.persistent = true;
        g.rooms = {first, EventGame_Room("room_ck34lay_away", 320, 240, {})};
        WriteGame(g, EventRows_FillLink<Ck34Lay_HudRows, Ck34Lay_HudEvent>);
        Begin();
    }
    static void Goto(int32_t room)
    {
        Ck34Lay_Call("room_goto", {Num(room)});
        Run_Step();
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
};

TEST_F(Ck34LayReturn, InstancesBehindAnElementMadeWhileAwayStillGetTheirDrawEvents)
{
    Run_Step();
    const struct {
        const char* what;
        std::vector<RValue> (*make)();
        const char* maker;
        double type;
    } kinds[] = {
        {"sprite",
         [] {
             return std::vector<RValue>{Str("Field"), Num(100), Num(100), Num(0)};
         },
         "layer_sprite_create", 4},
        {"background",
         [] {
             return std::vector<RValue>{Str("Field"), Num(-1)};
         },
         "layer_background_create", 1},
        {"tile",
         [] { return std::vector<RValue>{Str("Field"), Num(0), Num(0), Num(0), Num(0), Num(0), Num(4), Num(4)}; },
         "layer_tile_create", 7},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        Goto(1);
        Ck34Lay_Call("layer_set_target_room", {Num(0)});
        const double element = Ck34Lay_Call(k.maker, k.make());
        Ck34Lay_Call("layer_reset_target_room", {});
        ASSERT_GE(element, 0);
        Goto(0);
        Ck34Lay_HudSeen().clear();
        Run_Step();
        Run_Step();
        for (const int32_t id : {kCk34LayHudA, kCk34LayHudB}) {
            EXPECT_EQ((Ck34Lay_HudSeen()[{id, DRAW_END}]), 2) << id;
            EXPECT_EQ((Ck34Lay_HudSeen()[{id, DRAW_GUI}]), 2) << id;
        }
        EXPECT_EQ(Ck34Lay_Call("layer_get_element_type", {Num(element)}), k.type) << "the element is there";
    }
}

}  // namespace
