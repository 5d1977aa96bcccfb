// game_load_buffer of a damaged or cut save, through the built-in table in
// the running two-room game: the refused load leaves the running game as it
// was, the keys, buttons and typed text it holds included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/Array.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

namespace {

using RunCheck9SaveLoad = SaveRoomGameTest;

RValue RunCheck9SaveNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

void RunCheck9SaveCall(const char* name, double argument)
{
    RValue result = CallBuiltin(name, {RunCheck9SaveNum(argument)});
    RValue_Release(&result);
}

// What the player holds while the load is asked for.
void RunCheck9HoldInput()
{
    IO_SetKeyboardString("typed");
    IO_SetLastKey(65);
    IO_SetMouseButton(1, 0);
}

}  // namespace

TEST_F(RunCheck9SaveLoad, ARefusedLoadKeepsTheInputTheGameHolds)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_GlobalGame.score = 640;
    const int32_t saved = Buffer_Create(16, buffer_grow, 1);
    RunCheck9SaveCall("game_save_buffer", saved);
    const IBuffer* save = Buffer_Get(saved);
    const std::vector<uint8_t> good(save->Data(), save->Data() + save->Position());
    ASSERT_GT(good.size(), 64u);
    g_GlobalGame.score = 5;

    struct Damage {
        const char* what;
        size_t keep;
        bool wrongMarker;
    };
    const Damage cases[] = {
        {"cut in half", good.size() / 2, false},
        {"cut before its last byte", good.size() - 1, false},
        {"another marker", good.size(), true},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(d.keep));
        if (d.wrongMarker) bytes[0] ^= 0xFF;
        const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_grow, 1);
        memcpy(Buffer_Get(index)->Data(), bytes.data(), bytes.size());
        RunCheck9HoldInput();
        RunCheck9SaveCall("game_load_buffer", index);
        ConsoleCapture consoles;
        EXPECT_FALSE(Game_ApplyPendingLoad()) << d.what;
        EXPECT_NE(std::string(consoles.error.Text()).find("Saved game refused"), std::string::npos) << d.what;
        EXPECT_EQ(g_GlobalGame.score, 5) << d.what;
        EXPECT_STREQ(IO_GetKeyboardString(), "typed") << d.what;
        EXPECT_EQ(IO_GetLastKey(), 65) << d.what;
        EXPECT_EQ(IO_GetMouseButton(0), 1) << d.what;
        Buffer_Free(index);
    }

    // The whole save is taken, and the loaded game starts with nothing held.
    RunCheck9HoldInput();
    RunCheck9SaveCall("game_load_buffer", saved);
    EXPECT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(g_GlobalGame.score, 640);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
}

// An instance variable holding an array that holds itself: its written form
// would never end. game_save_buffer refuses the game (nothing written into
// the buffer), and an array nested deeper than a load reads is refused too.
TEST_F(RunCheck9SaveLoad, AnArrayThatHoldsItselfIsNotSaved)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    CInstance* holder = Instance_CreateAtDepth(g_RunRoom, 0, 0, 0, 0);
    RValue loop;
    RValue_InitArray(&loop);
    Array_SetValue(&loop, &loop, nullptr, 0);
    holder->AddRValue("loop", &loop, PROP_DEFAULT);

    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    IBuffer* b16 = Buffer_Get(index);
    RValue word = RunCheck9SaveNum(7);
    b16->Write(buffer_u32, &word);  // the bytes before the save stay
    const int32_t position = b16->Position();
    {
        ConsoleCapture consoles;
        RunCheck9SaveCall("game_save_buffer", index);
        EXPECT_NE(std::string(consoles.error.Text()).find("holds itself"), std::string::npos) << consoles.error.Text();
    }
    EXPECT_EQ(Buffer_Get(index)->Position(), position);
    EXPECT_EQ(Buffer_Get(index)->UsedSize(), position);

    // The loop broken, the game saves and loads again.
    RValue zero;
    RValue_InitReal(&zero, 0);
    Array_SetValue(&loop, &zero, nullptr, 0);
    RValue_Release(&loop);
    const int32_t fresh = Buffer_Create(16, buffer_grow, 1);
    RunCheck9SaveCall("game_save_buffer", fresh);
    EXPECT_GT(Buffer_Get(fresh)->Position(), 64);
    RunCheck9SaveCall("game_load_buffer", fresh);
    ConsoleCapture consoles;
    EXPECT_TRUE(Game_ApplyPendingLoad()) << consoles.error.Text();
}
