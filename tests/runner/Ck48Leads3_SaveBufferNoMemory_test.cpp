// game_save_buffer when there is no memory for the copy the game is written
// into first: the save fails with the error line its other failures give, and
// the script's buffer is left as it was. The allocation is refused under a
// cap of the address space in a child copy of this program, where the
// allocator may give null instead of stopping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Builtins.h"
#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Main.h"

namespace Ck48Leads3SaveBufferNoMemory {

constexpr const char* kCk48Leads3SaveChild = "CK48LEADS3_SAVE_NO_MEMORY_CHILD";
// The copy is made as large as the buffer: far more than the cap leaves.
constexpr int32_t kCk48Leads3BufferBytes = 64 << 20;

struct Ck48Leads3SaveBufferNoMemoryChild : SaveRoomGameTest {};

TEST_F(Ck48Leads3SaveBufferNoMemoryChild, SaveRefused)
{
    if (getenv(kCk48Leads3SaveChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(nullptr);
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    const int32_t buffer = Buffer_Create(kCk48Leads3BufferBytes, buffer_fixed, 1);
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    Buffer_Get(buffer)->Data()[0] = 0x5A;
    std::string said;
    {
        ConsoleCapture consoles;
        {
            HugeSizeCap cap(uint64_t(8) << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            RValue r = CallBuiltin("game_save_buffer", {testval::Num(buffer)});
            RValue_Release(&r);
        }
        said = consoles.error.Text();
    }
    const IBuffer* b = Buffer_Get(buffer);
    printf("<<position %d first %d line %d>>\n", b->Position(), b->Data()[0],
           said.find("game_save_buffer: the game could not be saved to buffer " + std::to_string(buffer) + "\n") !=
                   std::string::npos
               ? 1
               : 0);
    fflush(stdout);
    Buffer_Free(buffer);
}

TEST(Ck48Leads3SaveBufferNoMemory, TheRefusedSaveSaysSoAndLeavesTheBuffer)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck48Leads3SaveBufferNoMemoryChild.SaveRefused",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk48Leads3SaveChild + "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<position 0 first 90 line 1>>"), std::string::npos) << shown;
}

}  // namespace Ck48Leads3SaveBufferNoMemory
