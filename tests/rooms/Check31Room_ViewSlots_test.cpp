// The view slots of a room: those its record leaves out start as the
// default view.
#include "Check31RoomGame.h"

namespace {

using check31room::Check31RoomGame;
using testval::Num;

// Room 0 defines view 0 only (160 x 120 shown in a 320 x 240 port).
struct Check31RoomViewSlots : Check31RoomGame {
    void AdjustGame(PackGame& g) override
    {
        Check31RoomGame::AdjustGame(g);
        g.rooms[0]->flags = 1;  // views enabled
        PackRoomView v;
        v.width = 160;
        v.height = 120;
        v.portWidth = 320;
        v.portHeight = 240;
        g.rooms[0]->views = {v};
    }
    static double Check31Views_Read(const char* name, int32_t slot)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), slot, &r);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

// The slots past the record's views were left with an empty view: a 0 x 0
// view in a 0 x 0 port, no borders and a follow speed of 0, and their
// cameras 0 wide. Game code that turned one on saw nothing, and one told to
// follow an instance never moved. They start as the default view, as a room
// made at run time does.
TEST_F(Check31RoomViewSlots, ASlotTheRoomRecordLeavesOutHoldsTheDefaultView)
{
    Step(1);
    ASSERT_EQ(Check31Views_Read("view_wview", 0), 160) << "the record's own view";
    const struct {
        const char* variable;
        double expected;
    } cases[] = {
        {"view_wview", 640}, {"view_hview", 480}, {"view_xport", 0},    {"view_yport", 0},
        {"view_wport", 640}, {"view_hport", 480}, {"view_hborder", 32}, {"view_vborder", 32},
        {"view_hspeed", -1}, {"view_vspeed", -1}, {"view_object", -1},  {"view_visible", 0},
    };
    for (int32_t slot = 1; slot < 8; ++slot)
        for (const auto& c : cases)
            EXPECT_EQ(Check31Views_Read(c.variable, slot), c.expected) << c.variable << "[" << slot << "]";
    const double camera = Check31Views_Read("view_camera", 1);
    EXPECT_EQ(Check31_Call("camera_get_view_width", {Num(camera)}), 640);
    EXPECT_EQ(Check31_Call("camera_get_view_height", {Num(camera)}), 480);
}
