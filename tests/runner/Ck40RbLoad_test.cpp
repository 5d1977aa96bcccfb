// game_load and game_load_buffer while a rollback session runs: the session's
// frame hook takes the place of the game step that applies a queued load, so
// the load is refused at once with a line on the error console rather than
// left waiting to replace the game when the session ends.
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

namespace Ck40RbLoad {

using testval::Num;

struct Ck40RbLoad : SaveRoomGameTest {};

TEST_F(Ck40RbLoad, ALoadDuringASessionIsRefusedAndNothingWaits)
{
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    const int32_t buffer = Buffer_Create(1024, buffer_grow, 1);
    RValue none = CallBuiltin("game_save_buffer", {Num(buffer)});
    RValue_Release(&none);
    ASSERT_GT(Buffer_Get(buffer)->Size(), 0);

    none = CallBuiltin("rollback_create_game", {Num(1), Num(1)});
    RValue_Release(&none);
    ASSERT_TRUE(g_Rollback.hookInstalled);
    {
        ConsoleCapture consoles;
        EXPECT_FALSE(Game_QueueLoadBuffer(buffer));
        none = CallBuiltin("game_load", {testval::Str("no_such_save.dat")});
        RValue_Release(&none);
        const std::string text = consoles.error.Text();
        const std::string line = "WARNING: Game load is not available while a rollback session runs\n";
        const size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find(line, first + 1), std::string::npos) << text;
    }
    none = CallBuiltin("rollback_leave_game", {});
    RValue_Release(&none);
    ASSERT_TRUE(Run_Step());
    EXPECT_FALSE(g_Rollback.hookInstalled);
    // Nothing was left queued to replace the game now that the session is over.
    EXPECT_FALSE(Game_ApplyPendingLoad());
    // Out of a session the same load is queued as before.
    EXPECT_TRUE(Game_QueueLoadBuffer(buffer));
    Game_DropPendingLoad();
    Buffer_Free(buffer);
}

}  // namespace Ck40RbLoad
