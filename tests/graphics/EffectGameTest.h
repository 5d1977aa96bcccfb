// The fixture of the effect checks that run game code: a compiled game of one
// constructor script and one effect asset, loaded in start-up order, with the
// built-ins those checks call.
#pragma once

#include <string>

#include "../core/Code_TestGame.h"
#include "Builtins.h"
#include "core/Code_Variable.h"
#include "scene/Graphics_Effects.h"

struct EffectGameTest : CompiledGameTest {
    // The game of the row (a constructor script, the link's only function,
    // bound by fillLink) and the effect asset of that name and info.
    void LoadEffectGame(const char* row, void (*fillLink)(CompiledCodeLink*), const char* effect, const char* info)
    {
        PackGame g;
        g.link.push_back({row});
        g.scripts = {PackScript{row, 0, true}};  // marked: a constructor
        g.effects = {{effect, info}};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        ASSERT_TRUE(Code_LinkLoad(fillLink));
        Script_RegisterChunkLoader();
        Effects_RegisterChunkLoader();
        const uint32_t size = static_cast<uint32_t>(file.size());
        ASSERT_TRUE(Code_Load(file.data(), size) && LoadGameChunks(file.data(), size)) << errors.Text();
        Code_LinkBindFunctions();
        ASSERT_TRUE(Script_Prepare()) << errors.Text();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
    }
    void TearDown() override
    {
        Effects_Clear();
        CompiledGameTest::TearDown();
        // The game's variable names would make later errors throw.
        Code_Variable_Free();
    }
};
