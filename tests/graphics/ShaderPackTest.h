// What the shader tests share: shaders packed into a data file and read from
// its shader chunk as the game loads them, and the white 4 x 4 sprite drawn
// through them with culling off at full alpha.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "Pack_Shaders.h"
#include "Pack_Strings.h"
#include "TestValues.h"
#include "data/Wad.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

// Packs the shaders into `file` (kept: the loaded shaders point into it) and
// reads its shader chunk; `damage`, when given, changes the packed file first.
inline bool ShaderPackTest_Load(std::vector<uint8_t>& file, const std::vector<PackShader>& shaders,
                                void (*damage)(std::vector<uint8_t>&) = nullptr)
{
    PackForm form;
    Pack_WriteSHDR(form, shaders);
    Pack_WriteSTRG(form);
    std::string error;
    if (!form.Finish(file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    if (damage) damage(file);
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    uint32_t length = 0;
    memcpy(&length, file.data() + 12, 4);
    return Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, file.data() + 16});
}

// Sprites cleared, culling off, full alpha; the white 4 x 4 sprite added.
inline int32_t ShaderPackTest_StartSprite()
{
    Sprite_Init();
    g_Render.draw.cullingDisabled = true;
    Draw_SetAlpha(1);
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, RGBA(255, 255, 255));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    return Sprite_Add(sprite);
}

// The shaders, the data file, the sprites and culling as they were.
inline void ShaderPackTest_End()
{
    Shader_Reset();
    Shader_FreeTable();
    g_WadFile = WadFile();
    Sprite_Init();
    g_Render.draw.cullingDisabled = false;
}

// The sprite drawn 8 x 8 at (x, 4).
inline void ShaderPackTest_DrawAt(int32_t spr, double x)
{
    using testval::Num;
    CallBuiltin("draw_sprite_ext", {Num(spr), Num(0), Num(x), Num(4), Num(2), Num(2), Num(0), Num(0xFFFFFF), Num(1)});
}
