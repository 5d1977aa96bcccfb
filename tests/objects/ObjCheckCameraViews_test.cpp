// Outside View and Boundary View events of a view whose camera (version-2
// data) decides its corners: an instance inside the view, crossing its edge
// and wholly outside it.
#include "../runner/RoomGame.h"
#include "ObjCheck.h"
#include "data/Header.h"
#include "scene/Graphics_Camera.h"

using namespace objtest;

namespace {

struct CameraView : roomtest::TwoRoomGameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void TearDown() override
    {
        sprites.reset();
        roomtest::TwoRoomGameTest::TearDown();
        g_CameraManager.Clear();
    }
};

}  // namespace

TEST_F(CameraView, OutsideAndBoundaryEventsFollowTheCamerasArea)
{
    ASSERT_NO_FATAL_FAILURE(LoadRooms({ObjectDef{"watcher", -1,
                                                 {{EVENT_OTHER, OTHER_OUTSIDE_VIEW0, LogEvent},
                                                  {EVENT_OTHER, OTHER_BOUNDARY_VIEW0, LogEvent}}},
                                       ObjectDef{"other"}}));
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);
    ASSERT_GE(g_GameHeader.majorVersion, 2u);
    ASSERT_NE(g_pViewCameraCorners, nullptr);
    sprites = std::make_unique<objcheck::SpriteHooks>();
    CCamera* cam = g_CameraManager.CreateCamera();
    ASSERT_NE(cam, nullptr);
    Camera_SetViewArea(100, 200, 300, 150, 0, cam);  // x 100..400, y 200..350
    g_RunRoom->m_viewsEnabled = true;
    g_RunRoom->m_views[0] = RoomView{};
    g_RunRoom->m_views[0].visible = true;
    g_RunRoom->m_views[0].cameraId = cam->id;
    CInstance* w = nullptr;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex == 0) w = i;
    ASSERT_NE(w, nullptr);
    w->SetSpriteIndex(objcheck::SPRITE_BOX);
    const std::string id = std::to_string(w->m_id);
    struct Case {
        float x, y;
        std::vector<std::string> events;
    };
    const std::string outside = "watcher:7:40:" + id, boundary = "watcher:7:50:" + id;
    const Case cases[] = {
        {250, 275, {}},          // wholly inside
        {110, 275, {}},          // box 102..118: inside, near the left edge
        {102, 275, {boundary}},  // box 94..110: across the left edge
        {400, 275, {boundary}},  // across the right edge
        {250, 345, {boundary}},  // across the bottom
        {250, 150, {outside}},   // above the view
        {50, 275, {outside}},    // left of it
        {450, 400, {outside}},   // beyond a corner
    };
    for (const Case& c : cases) {
        w->SetPosition(c.x, c.y);
        Log().clear();
        HandleOther();
        EXPECT_EQ(Log(), c.events) << c.x << "," << c.y;
    }
}
