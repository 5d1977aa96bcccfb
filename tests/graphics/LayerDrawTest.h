// The layer-drawing tests' fixture: the renderer's off-screen target with a
// running room of version-2 data (object types written by the data-file
// writer, the rooms module's hooks, the built-in table), sprites made from
// bitmaps, a 2D view over the room, and the frames written as PNG files
// under layer_pixels/. Particle systems, shader records and the window
// colour a test sets go at the end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../rooms/LayerGame.h"
#include "GraphicsTestEnv.h"
#include "core/Code_Variable.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Draw.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/PNG_Write.h"
#include "rooms/Background.h"
#include "rooms/Tilemap.h"
#include "scene/Draw_Layers.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "window/Graphics_Window.h"

namespace drawtest {

struct GameHost : objtest::GameTest {
    void TestBody() override {}
};

// After loading: version-2 data, the rooms module's hooks, fresh layer ids
// and the built-in table.
inline void EnterLayerGame()
{
    g_GameHeader.version2 = true;
    Room_InstallHooks();
    layertest::ResetLayerGlobals();
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    EnterBuiltinArea(BUILTIN_AREA_GAME);
}

class LayerDrawTest : public RenderTest {
protected:
    GameHost host;
    CRoom* room = nullptr;
    bool gameUp = false;
    const uint32_t windowColour = Window_GetColour();

    // The running room with these object types and the built-in table.
    void StartGame(const std::vector<std::optional<objtest::ObjectDef>>& objects)
    {
        host.SetUp();
        gameUp = true;
        ASSERT_TRUE(objtest::LoadGame(objects));
        EnterLayerGame();
        room = host.room;
    }
    void TearDown() override
    {
        if (gameUp) {
            Room_FreeLayers(room);
            Function_Free();
            layertest::ResetLayerGlobals();
            host.TearDown();
            // The loaded game's variable names would make later errors throw.
            Code_Variable_Free();
        }
        Particle_ResetAll();
        Particle_FreeShapeTextures();
        Shader_FreeTable();
        Window_SetColour(windowColour);
        g_TilemapDrawHooks = TilemapDrawHooks{};
        g_TilemapGlobalMask = 0x7FFFFFFF;
        Background_InitAll();
        Sprite_Init();
        RenderTest::TearDown();
    }

    // A sprite of one w x h frame per colour.
    static int32_t MakeSprite(int32_t w, int32_t h, std::vector<uint32_t> colours)
    {
        std::vector<SpriteBitmap> frames;
        for (uint32_t c : colours) frames.emplace_back(w, h, c);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    // Views the room from (x, y) through the whole target; the region to draw.
    static DrawRegion View(float x, float y, float w = W, float h = H)
    {
        GR_SetView2D(x, y, w, h, 0);
        DrawRegion r;
        r.left = x;
        r.top = y;
        r.right = x + w;
        r.bottom = y + h;
        Draw_SetCurrentRegion(r);
        return r;
    }
    static void ClearTo(uint32_t colour) { GR_Clear(colour, 1.0f, 3); }
    // The target's pixels, saved as layer_pixels/<name>.png.
    std::vector<uint32_t> Frame(const std::string& name)
    {
        std::vector<uint32_t> p = Read(target);
        std::filesystem::create_directories("layer_pixels");
        PNG_WriteFile(("layer_pixels/" + name + ".png").c_str(), reinterpret_cast<const uint8_t*>(p.data()), W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

}  // namespace drawtest
