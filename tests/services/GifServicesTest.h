// The GIF built-ins' tests: the encoder's rows entered (with version-2 data
// only, as the game's start enters them), no animation or buffer left over
// from another test, and none left after.
#pragma once

#include "ServicesTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

namespace services_test {

// The encoder's rows, entered once as a game of version-2 data enters them.
inline void GifServices_EnterBuiltins()
{
    if (Function_FindBuiltin("gif_open") >= 0) return;
    const bool saved = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    static const char* const kNames[] = {"gif_add_surface", "gif_save", "gif_save_buffer", "gif_open"};
    Function_AddNames(kNames, 4);
    g_GameHeader.version2 = saved;
}

struct GifServicesTest : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        GifServices_EnterBuiltins();
        Gif_Reset();
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Gif_Reset();
        Buffer_FreeAll();
        ServicesTest::TearDown();
    }
};

}  // namespace services_test
