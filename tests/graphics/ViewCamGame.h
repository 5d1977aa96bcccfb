// A runner game of two 640 x 480 rooms seen through a window, the first with
// view 0 shown over the window and seven more hidden, for tests of the view
// cameras across saves, loads and room changes. The fixture keeps the GL
// context the test began with, and reads built-ins as numbers.
#pragma once

#include <SDL.h>

#include <cmath>
#include <utility>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"

// A room of eight views, each width x height over the same port; view 0 is
// shown in a room given viewShown.
inline PackRoom ViewCamGame_Room(const char* name, int32_t width, int32_t height, bool viewShown,
                                 std::vector<PackRoomInstance> instances)
{
    PackRoom room = EventGame_Room(name, 640, 480, std::move(instances));
    room.flags = viewShown ? 1 : 0;
    PackRoomView v;
    v.x = 0, v.y = 0, v.width = width, v.height = height;
    v.portX = 0, v.portY = 0, v.portWidth = width, v.portHeight = height;
    v.visible = viewShown;
    room.views = {v};
    for (int32_t k = 1; k < 8; ++k) {
        PackRoomView off = v;
        off.visible = false;
        room.views.push_back(off);
    }
    return room;
}

struct ViewCamGameTest : RunnerEventGameTest {
    // Called first by a test's own SetUp.
    void SetUp() override
    {
        m_previousWindow = SDL_GL_GetCurrentWindow();
        m_previousContext = SDL_GL_GetCurrentContext();
    }
    void TearDown() override
    {
        RunnerEventGameTest::TearDown();
        g_RunRoom = nullptr;
        g_GameHeader.version2 = false;
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        if (m_previousWindow && m_previousContext) SDL_GL_MakeCurrent(m_previousWindow, m_previousContext);
    }
    SDL_Window* m_previousWindow = nullptr;
    SDL_GLContext m_previousContext = nullptr;

    // A built-in's result as a number; NaN when it raised a script error.
    static double Call(const char* name, std::vector<RValue> args)
    {
        try {
            return Real(name, std::move(args));
        } catch (const ZBTXSException&) {
            return std::nan("");
        }
    }
    // The cameras alive.
    static int32_t Live()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < g_CameraManager.slotCount; ++i) n += g_CameraManager.slots[i] != nullptr;
        return n;
    }
};
