// The saved-game checks' fixture: the running two-room game with its global
// variables, the virtual keys and the game's built-ins in the table; after
// each test a pending load is dropped and the state a save reads is freed.
#pragma once

#include <utility>
#include <vector>

#include "Builtins.h"
#include "RoomGame.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

struct SaveRoomGameTest : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        Variable_Global_Init();
        IO_CreateVirtualKeys();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        IO_Clear();
        roomtest::TwoRoomGameTest::TearDown();
        Function_Free();
        Buffer_FreeAll();
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_GlobalGame = GlobalGameState{};
        g_CameraManager.Clear();
    }
    // A built-in's number, bool or reference result as a number (-1 for others).
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const int32_t kind = KindOf(&r);
        const double v = kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_REF ? RValue_AsReal(&r) : -1;
        RValue_Release(&r);
        return v;
    }
};
