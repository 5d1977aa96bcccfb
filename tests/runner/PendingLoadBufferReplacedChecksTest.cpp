// A queued load whose buffer the game deletes before the next step, and a
// new buffer made in its place under the same index: the load is dropped
// with the warning, the new buffer is neither read as the saved game nor
// freed by the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"

namespace {

using testval::Num;
using testval::Str;

struct Check26Save_PendingBuffer : SaveRoomGameTest {
    svc_test::TempDir saveArea;

    void SetUp() override
    {
        SaveRoomGameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    void Start()
    {
        objtest::ObjectDef a("obj_a", -1, {});
        objtest::ObjectDef b("obj_b", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
        LoadSave_SetSaveFolder(saveArea.path.c_str());
        Run_Start();
    }
    // A new grow buffer through buffer_create.
    static int32_t NewBuffer() { return static_cast<int32_t>(Call("buffer_create", {Num(64), Num(1), Num(1)})); }
};

}  // namespace

// game_load_buffer, then buffer_delete of that buffer and another saved game
// made in a new buffer that takes the freed index: the game never asked to
// load the new one.
TEST_F(Check26Save_PendingBuffer, ADeletedScriptBufferIsNotReadThroughANewBufferOfItsIndex)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    g_GlobalGame.score = 10;
    const int32_t first = NewBuffer();
    Call("game_save_buffer", {Num(first)});
    Call("game_load_buffer", {Num(first)});
    Call("buffer_delete", {Num(first)});
    g_GlobalGame.score = 20;
    const int32_t second = NewBuffer();
    ASSERT_EQ(second, first);  // the freed slot is taken again
    Call("game_save_buffer", {Num(second)});
    g_GlobalGame.score = 30;
    ConsoleCapture consoles;
    Run_Frame();
    EXPECT_EQ(g_GlobalGame.score, 30);
    EXPECT_NE(std::string(consoles.error.Text()).find("WARNING: No buffer available for " + std::to_string(first)),
              std::string::npos)
        << consoles.error.Text();
    EXPECT_NE(Buffer_Get(second), nullptr);
    EXPECT_FALSE(Game_ApplyPendingLoad());
}

// game_load of a file: the engine's own buffer for it, deleted by the game
// and its index taken by a buffer of the game's, is not the engine's to free
// (nor to read) at the next step, nor when the game ends.
TEST_F(Check26Save_PendingBuffer, ABufferOfTheGameInTheLoadsOldSlotIsNotFreedByTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    g_GlobalGame.score = 10;
    ASSERT_TRUE(Game_Save("slot.sav"));
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "game end" : "next step");
        // The engine's buffer for the file takes the lowest free index.
        const int32_t probe = NewBuffer();
        Call("buffer_delete", {Num(probe)});
        Call("game_load", {Str("slot.sav")});
        ASSERT_NE(Buffer_Get(probe), nullptr);
        Call("buffer_delete", {Num(probe)});
        const int32_t mine = NewBuffer();
        ASSERT_EQ(mine, probe);
        Call("buffer_write", {Num(mine), Num(5), Num(7)});
        g_GlobalGame.score = 30;
        if (ending) Game_DropPendingLoad();
        else Run_Frame();
        EXPECT_EQ(g_GlobalGame.score, 30);
        ASSERT_NE(Buffer_Get(mine), nullptr);
        EXPECT_EQ(Buffer_Get(mine)->Position(), 4);
        Call("buffer_delete", {Num(mine)});
    }
}
