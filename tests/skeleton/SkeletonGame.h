// A game of skeletal instances for the skeleton checks: the objects given,
// the room and the game at 30 frames a second (or the rate given), the
// sprite hooks and the game's and graphics' built-ins, bones' y axis down,
// script errors kept off the console.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace skelgame {

inline double s_gameFps = 30;  // what the skeletons take for the game's rate

struct SkeletonGameTest : objtest::GameTest {
    void LoadSkeletonGame(const std::vector<std::optional<objtest::ObjectDef>>& objects, double fps = 30)
    {
        ASSERT_TRUE(objtest::LoadGame(objects));
        room->m_speed = static_cast<int32_t>(fps);
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        Skel_SetYDown(true);
        s_gameFps = fps;
        g_pSkeletonGameFps = [] { return s_gameFps; };
    }
    void TearDown() override
    {
        g_DrawCurrentInstance = nullptr;
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        objtest::GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        // The sprites' page hooks stay out of the atlases the kit's own tests read.
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    // A built-in's result as a number, called with i as self and other.
    static double Number(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

// A game of one object, "skel", for the tests that put skeleton sprites on it.
struct OneObjectSkeletonTest : SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({objtest::ObjectDef{"skel"}}));
    }
};

}  // namespace skelgame
