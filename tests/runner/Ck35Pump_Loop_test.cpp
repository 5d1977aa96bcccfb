// A long script loop in a running game keeps the window's messages pumped
// (every 4,096th branch takes them): a key pressed meanwhile reaches the input
// state, and a quit taken there ends the game at the frame loop. The runner
// never installed the interpreter's pump, so the window stood still until
// the loop ended.
#include <gtest/gtest.h>

#include <vector>

#include "RunnerRoomGame.h"
#include "VMAsm.h"
#include "core/RValue.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "input/IO_State.h"
#include "platform/Window_State.h"
#include "sys/window/SysWindow.h"
#include "sys/window/WindowMessages.h"

using namespace runnerroom;

namespace {

struct Ck35Pump_Loop : RunnerRoomGameTest {};

// i = 5000; do { i-- } while (i != 0): 10,000 branches, so at least two of
// them are the pump's turn wherever the branch count stands.
void Ck35Pump_RunLongLoop()
{
    using namespace VMAsmTypes;
    VMAsm a;
    a.PushI(5000).Label(1).PushImm(1).Bin(0x0D, I, I).Branch(0xB6, 2).Label(2);
    a.Op(0x86, I).Branch(0xB7, 1).Op(0x9E, I).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue result;
    RValue_InitUnset(&result);
    ASSERT_TRUE(VM_ExecuteBuffer(&buffer, "Ck35Pump_loop", nullptr, nullptr, &result, 0, nullptr));
    RValue_Release(&result);
}

TEST_F(Ck35Pump_Loop, AKeyPressedDuringALongLoopReachesTheInputState)
{
    ASSERT_TRUE(Run_Step());
    ASSERT_FALSE(IO_Raw().keyHeld['A']);
    SysWindow_PostMessage(true, WM_KEYDOWN, 'A', 0);
    Ck35Pump_RunLongLoop();
    EXPECT_TRUE(IO_Raw().keyHeld['A']) << "the key waited in the queue through the loop";
    SysMessage left;
    EXPECT_FALSE(SysWindow_PeekMessage(&left)) << "the loop's pump took the message";
}

TEST_F(Ck35Pump_Loop, AQuitTakenDuringALongLoopEndsTheGameAtTheFrameLoop)
{
    ASSERT_TRUE(Run_Step());
    SysWindow_PostMessage(false, WM_QUIT, 0, 0);
    Ck35Pump_RunLongLoop();
    EXPECT_TRUE(g_WindowState.quitReceived) << "the quit waited in the queue through the loop";
    // The frame loop's own pump finds no quit left: the record it kept ends the game.
    EXPECT_FALSE(Run_Step());
}

}  // namespace
