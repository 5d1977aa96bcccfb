// game_save_buffer and game_load_buffer on a fast buffer (bytes only, no
// typed reads or writes), called through the built-in table in the running
// two-room game: the save made into it, laid out as a file holds it, loads
// back from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_SaveGame.h"

namespace Ck44Save {

using Ck44SaveFastBuffer = SaveRoomGameTest;

TEST_F(Ck44SaveFastBuffer, SaveMadeIntoAFastBufferLoadsFromIt)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    // A fast buffer aligns nothing, whatever alignment it was made with: its
    // saved game is the bytes of one at alignment 1 (as a file holds it).
    g_GlobalGame.score = 640;
    g_GlobalGame.lives = 3;
    const int32_t grown = Buffer_Create(16, buffer_grow, 1);
    Call("game_save_buffer", {testval::Num(grown)});
    const int32_t need = Buffer_Get(grown)->Position();
    ASSERT_GT(need, 64);
    const std::vector<uint8_t> saved(Buffer_Get(grown)->Data(), Buffer_Get(grown)->Data() + need);
    Buffer_Free(grown);

    for (const int32_t alignment : {1, 4}) {
        SCOPED_TRACE(alignment);
        g_GlobalGame.score = 640;
        g_GlobalGame.lives = 3;
        const int32_t fast = Buffer_Create(need, buffer_fast, alignment);
        ASSERT_NE(Buffer_Get(fast), nullptr);
        Call("game_save_buffer", {testval::Num(fast)});
        ASSERT_EQ(Buffer_Get(fast)->Position(), need);
        EXPECT_EQ(std::vector<uint8_t>(Buffer_Get(fast)->Data(), Buffer_Get(fast)->Data() + need), saved);

        g_GlobalGame.score = 1;
        g_GlobalGame.lives = 9;
        Call("game_load_buffer", {testval::Num(fast)});
        ConsoleCapture consoles;
        EXPECT_TRUE(Game_ApplyPendingLoad()) << consoles.error.Text();
        EXPECT_EQ(g_GlobalGame.score, 640);
        EXPECT_EQ(g_GlobalGame.lives, 3);
        EXPECT_EQ(std::string(consoles.error.Text()).find("refused"), std::string::npos) << consoles.error.Text();
        // Left where the saved game ends, as a buffer of any other kind is.
        EXPECT_EQ(Buffer_Get(fast)->Position(), need);
        Buffer_Free(fast);
    }
}

}  // namespace Ck44Save
