// game_save_buffer then game_load_buffer on buffers of every alignment,
// through the built-in table in the running two-room game: the save laid out
// at the buffer's alignment is taken back whole.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

namespace {

using Check18SaveAlign = SaveRoomGameTest;

void Check18SaveAlignCall(const char* name, int32_t buffer)
{
    RValue index;
    RValue_InitReal(&index, buffer);
    RValue none = CallBuiltin(name, {index});
    RValue_Release(&none);
}

}  // namespace

// The cameras, the global flags and the key block are passed over by the
// check item by item, as they were laid out: wider alignments pad each item.
TEST_F(Check18SaveAlign, ASaveInABufferOfAnyAlignmentLoads)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    for (int32_t align : {1, 2, 4, 8, 16}) {
        g_GlobalGame.score = 600 + align;
        const int32_t index = Buffer_Create(16, buffer_grow, align);
        Check18SaveAlignCall("game_save_buffer", index);
        g_GlobalGame.score = 5;
        Check18SaveAlignCall("game_load_buffer", index);
        ConsoleCapture consoles;
        EXPECT_TRUE(Game_ApplyPendingLoad()) << "alignment " << align << ": " << consoles.error.Text();
        EXPECT_EQ(g_GlobalGame.score, 600 + align) << "alignment " << align;
        Run_Frame();
        Buffer_Free(index);
    }
}
