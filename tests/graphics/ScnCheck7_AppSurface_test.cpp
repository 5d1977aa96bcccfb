// The application surface switched off before the first frame (a game that
// does so in its first Create event) and on again later: the next frame has
// it back at the game's window size, so that frame's room is drawn.
#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "scene/Graphics_RoomDraw.h"

namespace {

using testval::Num;

void ScnCheck7_Enable(double on)
{
    RValue r = CallBuiltin("application_surface_enable", {Num(on)});
    RValue_Release(&r);
}

class ScnCheck7AppSurfaceTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("application_surface_enable") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        m_header = g_GameHeader;
        m_app = g_Render.surfaces.app;
        m_appId = g_Render.surfaces.appId;
        g_Render.surfaces.app = AppSurfaceState();  // as at start-up: no frame drawn yet
        g_Render.surfaces.appId = APP_SURFACE_NONE;
        g_GameHeader.windowWidth = 24;
        g_GameHeader.windowHeight = 16;
        m_room.m_width = W;
        m_room.m_height = H;
        g_RunRoom = &m_room;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        if (Surface_Exists(g_Render.surfaces.appId)) Surface_Free(g_Render.surfaces.appId, true);
        g_Render.surfaces.app = m_app;
        g_Render.surfaces.appId = m_appId;
        g_GameHeader = m_header;
        RenderTest::TearDown();
    }
    CRoom m_room;
    GameHeader m_header;
    AppSurfaceState m_app;
    int32_t m_appId = APP_SURFACE_NONE;
};

TEST_F(ScnCheck7AppSurfaceTest, SwitchedOffBeforeTheFirstFrameComesBackAtTheWindowSize)
{
    ScnCheck7_Enable(0);
    DrawRoom();
    EXPECT_EQ(g_Render.surfaces.appId, APP_SURFACE_NONE);
    ScnCheck7_Enable(1);
    DrawRoom();
    const int32_t id = g_Render.surfaces.appId;
    ASSERT_TRUE(Surface_Exists(id));
    EXPECT_EQ(Surface_GetWidth(id), 24);
    EXPECT_EQ(Surface_GetHeight(id), 16);
    EXPECT_EQ(Surface_Get(id)->width, 24);
}

}  // namespace
