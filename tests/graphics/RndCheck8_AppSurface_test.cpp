// An application-surface resize that does not happen (refused while the
// surface is a target, or a size the device cannot make) leaves the recorded
// size at what the surface has: surface_get_width/height answer it and the
// draw of the surface into the window scales what is there.
#include <SDL.h>

#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "scene/Graphics_RoomDraw.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

using builtincalls::Real;
using testval::Num;

// The window is twice the application surface each way.
constexpr int32_t kRndCheck8WinW = 64, kRndCheck8WinH = 48, kRndCheck8SurfW = 32, kRndCheck8SurfH = 24;

uint32_t RndCheck8_Pattern(int32_t x, int32_t y) { return uint32_t(x * 8) | uint32_t(y * 8) << 8 | 0xFF400000u; }

class RndCheck8AppSurfaceTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
        ASSERT_TRUE(Window_Create(kRndCheck8WinW, kRndCheck8WinH));
        SysWindow_SetClientSize(kRndCheck8WinW, kRndCheck8WinH);
        g_SharedRunnerBlock.clientWidth = kRndCheck8WinW;
        g_SharedRunnerBlock.clientHeight = kRndCheck8WinH;
        ASSERT_TRUE(Graphics_Init(SysWindow_Handle(), kRndCheck8WinW, kRndCheck8WinH, 0u)) << capture.error.m_text;
        if (Function_FindBuiltin("surface_resize") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        m_savedColour = g_GameOptions.windowColour;
        g_GameOptions.windowColour = 0xFF000000u;
        g_Render.surfaces.app = AppSurfaceState();
        g_Render.surfaces.app.cachedWidth = kRndCheck8SurfW;
        g_Render.surfaces.app.cachedHeight = kRndCheck8SurfH;
        g_Render.surfaces.appId = APP_SURFACE_NONE;
        m_room.m_width = kRndCheck8SurfW;
        m_room.m_height = kRndCheck8SurfH;
        m_room.m_showBackgroundColour = false;  // the painted surface survives the room draw
        g_RunRoom = &m_room;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        g_GameOptions.windowColour = m_savedColour;
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.app = AppSurfaceState();
        Graphics_End();
        g_Render.display.framePath = GR_FramePath();
        GR_Batch_FreeStaging();
        VertexFormat_FreeAll();
        Window_Destroy();
        SysWindow_ClearMessages();
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
        if (m_previousWindow && m_previousContext) SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
    }
    // One frame as the frame loop draws it; heldTarget is left set as the surface target before the draw.
    std::vector<uint32_t> Frame(int32_t heldTarget = -1)
    {
        Start_Frame();
        if (heldTarget >= 0) Surface_SetTarget(0, heldTarget);
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> pixels(size_t(kRndCheck8WinW) * kRndCheck8WinH);
        EXPECT_TRUE(GR_FrameTexture_Read(pixels.data(), kRndCheck8WinW, kRndCheck8WinH));
        return pixels;
    }
    void PaintAppSurface()
    {
        std::vector<uint32_t> texels(size_t(kRndCheck8SurfW) * kRndCheck8SurfH);
        for (int32_t y = 0; y < kRndCheck8SurfH; ++y)
            for (int32_t x = 0; x < kRndCheck8SurfW; ++x) texels[size_t(y) * kRndCheck8SurfW + x] = RndCheck8_Pattern(x, y);
        const int32_t tex = GR_Texture_Create(kRndCheck8SurfW, kRndCheck8SurfH, texels.data(), texels.size() * 4, 6);
        ASSERT_GE(tex, 0);
        ASSERT_TRUE(Surface_SetTarget(0, g_Render.surfaces.appId));
        ASSERT_TRUE(GR_Texture_DrawById(tex, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        ASSERT_TRUE(Surface_ResetTarget());
        GR_Texture_Free(tex);
    }
    // Window pixels that are not the pattern shown twice its size.
    static int32_t WrongPixels(const std::vector<uint32_t>& p)
    {
        int32_t wrong = 0;
        for (int32_t y = 0; y < kRndCheck8WinH; ++y)
            for (int32_t x = 0; x < kRndCheck8WinW; ++x)
                wrong += p[size_t(y) * kRndCheck8WinW + x] != RndCheck8_Pattern(x / 2, y / 2);
        return wrong;
    }
    double App() const { return double(g_Render.surfaces.appId); }

    ConsoleCapture capture;
    CRoom m_room;

private:
    uint32_t m_savedColour = 0;
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;
};

// The game leaves the application surface set as the target when the room
// draw would resize it: the resize is refused and the surface keeps its size,
// which is what the size queries answer and what is shown in the window.
TEST_F(RndCheck8AppSurfaceTest, ResizeRefusedWhileATargetKeepsTheSizeItHas)
{
    Frame();
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    PaintAppSurface();
    EXPECT_EQ(WrongPixels(Frame()), 0);

    EXPECT_EQ(Real("surface_resize", {Num(App()), Num(kRndCheck8WinW), Num(kRndCheck8WinH)}), 1);
    Frame(g_Render.surfaces.appId);
    EXPECT_TRUE(builtincalls::Reported(capture, "It can not be resized until it has been removed from the surface stack."));
    EXPECT_EQ(Surface_Get(g_Render.surfaces.appId)->width, kRndCheck8SurfW);
    EXPECT_EQ(Real("surface_get_width", {Num(App())}), kRndCheck8SurfW);
    EXPECT_EQ(Real("surface_get_height", {Num(App())}), kRndCheck8SurfH);
    // Taken for the window's size, the surface was copied into its top-left quarter only.
    EXPECT_EQ(WrongPixels(Frame()), 0);
}

// A size the device cannot make: the surface is left without a render target
// and its recorded size is 1 x 1, not the size asked for.
TEST_F(RndCheck8AppSurfaceTest, ResizeTheDeviceCannotMakeRecordsNoSizeItDoesNotHave)
{
    Frame();
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    // As the room draw's sizing asks for ports wider than any texture.
    AppSurfaceState& a = g_Render.surfaces.app;
    a.resizePending = true;
    a.pendingWidth = 20000;
    a.pendingHeight = kRndCheck8SurfH;
    Frame();
    builtincalls::Reported(capture, "");
    EXPECT_EQ(Surface_GetTextureId(g_Render.surfaces.appId), -1);
    EXPECT_EQ(Real("surface_get_width", {Num(App())}), 1);
    EXPECT_EQ(Real("surface_get_height", {Num(App())}), 1);
}

}  // namespace
