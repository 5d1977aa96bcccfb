// game_save_buffer into a grow buffer that something reads in place (a sound
// playing from it, a zip built from it on a worker): too short for the save,
// the buffer keeps its block and the save is refused with a line on the error
// console; long enough, the save is written into the block as it is.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"

namespace {

using Ck34BufSaveIntoHeld = SaveRoomGameTest;

void Ck34BufSaveCall(const char* name, int32_t buffer)
{
    RValue index;
    RValue_InitReal(&index, buffer);
    RValue none = CallBuiltin(name, {index});
    RValue_Release(&none);
}

}  // namespace

TEST_F(Ck34BufSaveIntoHeld, AHeldGrowBufferKeepsItsBlock)
{
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);

    const int32_t small = Buffer_Create(16, buffer_grow, 1);
    IBuffer* held = Buffer_Get(small);
    ++held->m_pendingOperations;  // read in place, as a buffer sound does
    const uint8_t* block = held->m_data;
    {
        ConsoleCapture consoles;
        Ck34BufSaveCall("game_save_buffer", small);
        EXPECT_NE(std::string(consoles.error.Text())
                      .find("game_save_buffer: buffer " + std::to_string(small) +
                            " cannot grow to hold the saved game, it's in use by 1 others"),
                  std::string::npos)
            << consoles.error.Text();
    }
    EXPECT_EQ(held->m_data, block);
    EXPECT_EQ(held->Size(), 16);
    EXPECT_EQ(held->Position(), 0);

    // A held buffer large enough takes the save where it is.
    const int32_t large = Buffer_Create(1 << 20, buffer_grow, 1);
    IBuffer* roomy = Buffer_Get(large);
    ++roomy->m_pendingOperations;
    const uint8_t* roomyBlock = roomy->m_data;
    Ck34BufSaveCall("game_save_buffer", large);
    EXPECT_EQ(roomy->m_data, roomyBlock);
    EXPECT_GT(roomy->Position(), 0);

    --held->m_pendingOperations;
    --roomy->m_pendingOperations;
    Run_Frame();
    Buffer_Free(small);
    Buffer_Free(large);
}
