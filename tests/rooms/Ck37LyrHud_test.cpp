// An element put on a layer in the step that deactivates the instance at the
// layer's head goes after the instances that stay active: their draw events
// (Draw End, Draw GUI) still reach them, then and after the instance comes back.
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

namespace Ck37LyrHudTest {

using testval::Num;
using testval::Str;

const char* const kCk37LyrHudObjects[] = {"hud"};
const EventRowKind kCk37LyrHudEvents[] = {{EVENT_DRAW, DRAW_END}, {EVENT_DRAW, DRAW_GUI}};
std::vector<std::string>& Ck37Lyr_HudRows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk37LyrHudObjects, kCk37LyrHudEvents);
    return rows;
}
// Draw events seen, by instance id and event number.
std::map<std::pair<int32_t, int32_t>, int32_t>& Ck37Lyr_HudSeen()
{
    static std::map<std::pair<int32_t, int32_t>, int32_t> seen;
    return seen;
}
void Ck37Lyr_HudEvent(CInstance* self, CInstance*) { ++Ck37Lyr_HudSeen()[{self->m_id, g_CurrentEventNumber}]; }
void Ck37Lyr_HudCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

struct Ck37LyrHud : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck37lyr_hud");
        PackGame g = EventGame_Make("Ck37LyrHud", 320, 240, 2, Ck37Lyr_HudRows());
        EventGame_AddObjects(g, kCk37LyrHudObjects, kCk37LyrHudEvents);
        g.rooms = {EventGame_Room("room_ck37lyr_hud", 320, 240,
                                  {{10, 10, 0, 100001}, {30, 10, 0, 100002}, {50, 10, 0, 100003}})};
        WriteGame(g, EventRows_FillLink<Ck37Lyr_HudRows, Ck37Lyr_HudEvent>);
        Begin();
    }
    // The draw events of one step.
    void StepSeen()
    {
        Ck37Lyr_HudSeen().clear();
        Run_Step();
    }
    int32_t Seen(int32_t id, int32_t event) { return Ck37Lyr_HudSeen()[{id, event}]; }
};

}  // namespace Ck37LyrHudTest

using Ck37LyrHudTest::Ck37LyrHud;

TEST_F(Ck37LyrHud, AnElementAddedAsTheHeadIsDeactivatedLeavesTheOthersTheirDrawEvents)
{
    using namespace Ck37LyrHudTest;
    Run_Step();
    for (const char* maker : {"layer_background_create", "layer_sprite_create"}) {
        SCOPED_TRACE(maker);
        Ck37Lyr_HudCall("instance_activate_all", {});
        Run_Step();
        Ck37Lyr_HudCall("instance_deactivate_object", {Num(100001)});
        if (std::string(maker) == "layer_background_create") Ck37Lyr_HudCall(maker, {Str("Field"), Num(-1)});
        else Ck37Lyr_HudCall(maker, {Str("Field"), Num(0), Num(0), Num(-1)});
        Run_Step();
        StepSeen();
        for (const int32_t id : {100002, 100003}) {
            EXPECT_EQ(Seen(id, DRAW_GUI), 1) << id;
            EXPECT_EQ(Seen(id, DRAW_END), 1) << id;
        }
        EXPECT_EQ(Seen(100001, DRAW_GUI), 0);
        Ck37Lyr_HudCall("instance_activate_object", {Num(100001)});
        Run_Step();
        StepSeen();
        for (const int32_t id : {100001, 100002, 100003}) EXPECT_EQ(Seen(id, DRAW_GUI), 1) << id;
    }
}
