// Instance ids across game loads and room starts: an instance a room places
// and one the game makes never share an id.
#include "Check31RoomGame.h"

namespace {

using check31room::Check31RoomGame;
using testval::Num;

}  // namespace

// A save puts the id counter back to where it stood; an instance that
// room_instance_add gave to a room after that save keeps its id in the
// room's definition (rooms are assets, not saved state). The room placed it
// on entry and the next instance the game made took the same id: two
// instances of one id in the room, and a look-up by that id found either.
TEST_F(Check31RoomGame, AnInstanceAddedToARoomAfterTheSaveKeepsItsIdToItselfAfterTheLoad)
{
    Step(1);
    const int32_t saved = Check31_Save();
    const int32_t added = Check31_Id("room_instance_add", {Num(1), Num(5), Num(5), Num(0)});
    ASSERT_GT(added, 100002);
    Check31_Load(saved);
    ASSERT_NO_FATAL_FAILURE(Check31_Goto(1));
    ASSERT_NE(Instance_FindById(added), nullptr) << "the added instance is placed";

    const int32_t made = Check31_Id("instance_create_depth", {Num(1), Num(1), Num(0), Num(0)});
    EXPECT_GT(made, added);
    EXPECT_EQ(Check31_HoldersOf(added), 1);
    EXPECT_EQ(Check31_HoldersOf(made), 1);
    Check31_Call("buffer_delete", {Num(saved)});
}

// The load puts the counter past every id the rooms' definitions place: an
// id room_instance_add hands out after the load, and one an instance made
// then takes, is none that the room already places (a persistent instance
// carried in with such an id would leave the placed one out).
TEST_F(Check31RoomGame, IdsHandedOutAfterALoadPassTheOnesTheRoomsPlace)
{
    Step(1);
    const int32_t saved = Check31_Save();
    const int32_t before = Check31_Id("room_instance_add", {Num(1), Num(5), Num(5), Num(0)});
    Check31_Load(saved);
    const int32_t after = Check31_Id("room_instance_add", {Num(1), Num(6), Num(6), Num(0)});
    const int32_t made = Check31_Id("instance_create_depth", {Num(1), Num(1), Num(0), Num(0)});
    EXPECT_GT(after, before);
    EXPECT_GT(made, after);
    ASSERT_NO_FATAL_FAILURE(Check31_Goto(1));
    EXPECT_EQ(Check31_HoldersOf(before), 1);
    EXPECT_EQ(Check31_HoldersOf(after), 1);
    Check31_Call("buffer_delete", {Num(saved)});
}
