// Font tests draw into a wider target than the renderer tests' common one.
#pragma once

#include "../graphics/GraphicsTestEnv.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDraw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

class WideRenderTest : public RenderTest {
protected:
    // Replaces the target by a w x h one with a pixel projection, resets the
    // text state, draws in white and clears to black.
    void UseWideTarget(int w, int h)
    {
        GR_Target_Reset();
        GR_Texture_FreeNative(target);
        target = GR_Texture_CreateNative(w, h, 0, 0x2 | 0x4, 6);
        GR_Target_Set(0, target);
        GR_D3D_SetViewPort(0, 0, w, h);
        SetPixelProjection(w, h);
        Text_ResetState();
        Draw_SetColour(0xFFFFFF);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    }
    // The text and resource built-ins in the table, an empty sprite and font
    // table, culling off and a w x h target (as UseWideTarget makes it).
    void StartTextBuiltins(int w, int h)
    {
        if (Function_FindBuiltin("draw_text") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_RESOURCE);
        }
        Sprite_Init();
        Font_FreeAll();
        g_Render.draw.cullingDisabled = true;
        UseWideTarget(w, h);
    }
    // Undoes StartTextBuiltins: no fonts, no text state, an empty sprite
    // table and culling on.
    void StopTextBuiltins()
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
    }
};
