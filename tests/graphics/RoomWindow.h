// A game window the room is drawn into, with graphics started on it as the
// runner starts them: the client size given, a fresh application surface
// state and a black window colour. Close puts the display, the cameras and
// the current GL context back as they were.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

class RoomWindow {
public:
    // displayFlags as Graphics_Init takes them; a failure names what the
    // capture's error console holds.
    void Open(int32_t w, int32_t h, uint32_t displayFlags, const ConsoleCapture& capture)
    {
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
        ASSERT_TRUE(Window_Create(w, h));
        // The offscreen driver's desktop may be smaller than the window: it
        // is given its size afterwards, as a resize by the game would.
        SysWindow_SetClientSize(w, h);
        g_SharedRunnerBlock.clientWidth = w;
        g_SharedRunnerBlock.clientHeight = h;
        ASSERT_TRUE(Graphics_Init(SysWindow_Handle(), w, h, displayFlags)) << capture.error.m_text;
        m_savedColour = g_GameOptions.windowColour;
        g_GameOptions.windowColour = 0xFF000000u;
        g_Render.surfaces.app = AppSurfaceState();
        g_Render.surfaces.appId = APP_SURFACE_NONE;
    }
    // Also drops the room drawn, the cameras and every surface.
    void Close()
    {
        g_RunRoom = nullptr;
        g_GameHeader.version2 = false;
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        g_GameOptions.windowColour = m_savedColour;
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

private:
    uint32_t m_savedColour = 0;
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;
};

// Runs a 1000 x 1000 room with views that clears the display and draws no
// background colour, in a black window, with the surface and camera built-ins
// entered and the default camera made: the game a view-drawing test starts.
inline void RoomWindow_StartViewRoom(CRoom* room)
{
    if (Function_FindBuiltin("surface_set_target") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    if (Function_FindBuiltin("camera_get_active") < 0) Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
    g_GameOptions.windowColour = 0xFF000000u;  // the loaded game set its own
    room->m_width = 1000;
    room->m_height = 1000;
    room->m_viewsEnabled = true;
    room->m_showBackgroundColour = false;
    room->m_clearDisplay = true;
    g_RunRoom = room;
    Camera_CreateDefault();
}
