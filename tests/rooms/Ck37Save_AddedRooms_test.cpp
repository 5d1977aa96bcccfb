// A game that added a room while it ran and saved afterwards loads that
// save in its next session, before it has added the room again, as long as
// the save holds nothing of the added room (the room table it saves only
// grew by it); a save that holds the added room's state is refused then, as
// no room of the game's data gives it its name and definition.
#include <gtest/gtest.h>

#include <string>

#include "Check31LayGame.h"
#include "runner/Run_Main.h"

namespace Ck37Save {

using namespace check31lay;
using testval::Num;
using testval::Str;

struct Ck37SaveNextSession : Check31LayGame {
    // The runner ended and started again on the same game and save area.
    void Ck37Save_Restart()
    {
        Run_End();
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        ASSERT_TRUE(started) << consoles.error.Text();
        Step(2);
    }
};

}  // namespace Ck37Save

using Ck37Save::Ck37SaveNextSession;

TEST_F(Ck37SaveNextSession, Ck37SaveAnAddedRoomLeftBehindDoesNotStopTheLoad)
{
    using namespace Ck37Save;
    Step(2);
    const int32_t added = Check31Lay_Id("room_add", {});
    ASSERT_EQ(added, 2);
    Check31Lay_Goto(added);
    Check31Lay_Goto(0);
    Check31Lay_Call("instance_create_layer", {Num(80), Num(80), Str("Field"), Num(1)});
    Step(1);
    Check31Lay_Call("game_save", {Str("added.sav")});
    // Kept while the game runs: the save holds that room.
    Check31Lay_Call("room_set_persistent", {Num(added), Num(1)});
    Check31Lay_Goto(added);
    Check31Lay_Goto(0);
    Check31Lay_Call("game_save", {Str("kept.sav")});

    ASSERT_NO_FATAL_FAILURE(Ck37Save_Restart());
    ASSERT_EQ(Check31Lay_Call("instance_number", {Num(1)}), 1.0);
    consoles.error.Clear();
    Check31Lay_Call("game_load", {Str("added.sav")});
    Step(1);
    EXPECT_EQ(Check31Lay_Call("instance_number", {Num(1)}), 2.0) << consoles.error.Text();
    EXPECT_EQ(g_RunState.roomIndex, 0);
    Step(2);
    Check31Lay_Goto(1);
    Check31Lay_Goto(0);
    EXPECT_EQ(Check31Lay_Call("instance_number", {Num(1)}), 2.0) << "the loaded persistent room";

    consoles.error.Clear();
    Check31Lay_Call("game_load", {Str("kept.sav")});
    Step(1);
    EXPECT_NE(std::string(consoles.error.Text()).find("Saved game refused"), std::string::npos)
        << consoles.error.Text();
    EXPECT_EQ(g_RunState.roomIndex, 0);
}
