// A room made by room_add has the settings of a new room (640 by 480, a grey
// background colour, views of the new room's size) when the game goes to it.
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "core/Array.h"
#include "objects/Room.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"

namespace {

using AddedV = ds_test::V;

AddedV AddedRoom_Call(const char* name, std::vector<AddedV> args = {}) { return ds_test::Call(name, std::move(args)); }

std::vector<double> AddedRoom_Viewport(int32_t room, int32_t view)
{
    AddedV a = AddedRoom_Call("room_get_viewport", {AddedV(room), AddedV(view)});
    std::vector<double> out;
    if (a.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < Array_Length(a.v.pRefArray); ++i) out.push_back(Array_ItemPtr(a.v.pRefArray, i)->val);
    return out;
}

struct Check22Asset_AddedRoom : roomtest::TwoRoomGameTest {
    void Load()
    {
        objtest::ObjectDef a("obj_a", -1, {}), b("obj_b", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}));
    }
};

TEST_F(Check22Asset_AddedRoom, StartsWithTheSizeColourAndViewsOfANewRoom)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    const int32_t made = static_cast<int32_t>(AddedRoom_Call("room_add").Num());
    ASSERT_EQ(made, 2);
    // Every view port is the new room's: a game that only turns views on
    // sees the room through them.
    for (int32_t view : {0, 7}) EXPECT_EQ(AddedRoom_Viewport(made, view), (std::vector<double>{0, 0, 0, 640, 480}));
    AddedRoom_Call("room_instance_add", {AddedV(made), AddedV(5), AddedV(6), AddedV(0)});

    AddedRoom_Call("room_goto", {AddedV(made)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, made);
    ASSERT_NE(g_RunRoom, nullptr);
    EXPECT_EQ(g_RunRoom->m_width, 640);
    EXPECT_EQ(g_RunRoom->m_height, 480);
    EXPECT_EQ(g_RunRoom->m_speed, 30);
    EXPECT_EQ(g_RunRoom->m_backgroundColour, 0xC0C0C0u);
    EXPECT_TRUE(g_RunRoom->m_showBackgroundColour);
    EXPECT_FALSE(g_RunRoom->m_viewsEnabled);
    const RoomView& v = g_RunRoom->m_views[0];
    EXPECT_EQ(v.width, 640.0f);
    EXPECT_EQ(v.height, 480.0f);
    EXPECT_EQ(v.hborder, 32);
    EXPECT_EQ(v.hspeed, -1);
    EXPECT_EQ(v.followObject, -1);

    // A copy of the added room starts the same way.
    const int32_t copy = static_cast<int32_t>(AddedRoom_Call("room_duplicate", {AddedV(made)}).Num());
    AddedRoom_Call("room_goto", {AddedV(copy)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, copy);
    EXPECT_EQ(g_RunRoom->m_width, 640);
    EXPECT_EQ(g_RunRoom->m_backgroundColour, 0xC0C0C0u);
}

}  // namespace
