// A load queued in the step that starts a rollback session: the session's
// frames take the game step's place, so the load would wait the session out
// and then replace the game. It is dropped instead, with a line on the error
// console, for either kind of local session.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "rollback/Rollback_State.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_SaveGame.h"

namespace Ck48Leads3RbQueuedLoad {

using testval::Num;

struct Ck48Leads3RbQueuedLoad : SaveRoomGameTest, ::testing::WithParamInterface<bool> {};

TEST_P(Ck48Leads3RbQueuedLoad, ALoadQueuedBeforeTheSessionIsDropped)
{
    const bool syncTest = GetParam();
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    const int32_t buffer = Buffer_Create(1024, buffer_grow, 1);
    g_GlobalGame.score = 7;
    RValue none = CallBuiltin("game_save_buffer", {Num(buffer)});
    RValue_Release(&none);
    ASSERT_GT(Buffer_Get(buffer)->Size(), 0);
    g_GlobalGame.score = 9;

    none = CallBuiltin("game_load_buffer", {Num(buffer)});
    RValue_Release(&none);
    std::string said;
    {
        ConsoleCapture consoles;
        none = CallBuiltin("rollback_create_game", {Num(1), testval::Bool(syncTest)});
        RValue_Release(&none);
        ASSERT_TRUE(g_Rollback.hookInstalled);
        none = CallBuiltin("rollback_leave_game", {});
        RValue_Release(&none);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run_Step());
        EXPECT_FALSE(g_Rollback.hookInstalled);
        said = consoles.error.Text();
    }
    EXPECT_NE(said.find("WARNING: Load game being ignored as a rollback session started after it was queued\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(g_GlobalGame.score, 9) << "the saved game replaced the one played after the session";
    // Nothing is left queued to replace the game now that the session is over.
    EXPECT_FALSE(Game_ApplyPendingLoad());
    // The script's buffer is its own still, and loads as before out of a session.
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    EXPECT_TRUE(Game_QueueLoadBuffer(buffer));
    Game_DropPendingLoad();
    Buffer_Free(buffer);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Ck48Leads3RbQueuedLoad, ::testing::Bool());

}  // namespace Ck48Leads3RbQueuedLoad
