// View cameras in a game run by the runner, read back from the window: a
// camera following an instance to and past the room's edges with borders
// wider than the view and speeds of -1 (unlimited), 0 (held) and more, a
// target destroyed or of an object without instances, and a persistent room
// left and entered again keeping its view camera as the game left it.
//
// The game: two 640 x 480 rooms (the first persistent) seen through a
// 320 x 240 window, view 0 over the whole window, where a block instance
// draws a white 4 x 4 square centred on its place.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "ViewCamGame.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"

namespace Ck37Cam {

using testval::Num;

constexpr int32_t kCk37CamWinW = 320, kCk37CamWinH = 240;
constexpr int32_t kCk37CamBlockId = 100001;

enum : int32_t { CK37CAM_BLOCK = 0, CK37CAM_SPARE = 1 };

inline std::vector<std::string>& Ck37CamRows()
{
    static std::vector<std::string> names = {
        "txs_Object_blk_8_0",
    };
    return names;
}

// The block's draw event: a 4 x 4 square centred on its place.
inline void Ck37CamEvent(CInstance* self, CInstance*)
{
    const float x = self->m_x, y = self->m_y;
    RValue r = CallBuiltin("draw_rectangle", {Num(x - 2), Num(y - 2), Num(x + 1), Num(y + 1), Num(0)});
    RValue_Release(&r);
}

struct Ck37CamGame : ViewCamGameTest {
    void SetUp() override
    {
        ViewCamGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck37cam"));
        PackGame g = EventGame_Make("Ck37Cam", kCk37CamWinW, kCk37CamWinH, 2, Ck37CamRows());
        PackObjectType block, spare;
        block.name = "blk";
        block.events = {{EVENT_DRAW, 0, 0}};
        spare.name = "spare";
        g.objects = {block, spare};
        for (int32_t r = 0; r < 2; ++r) {
            PackRoomInstance b;
            b.x = 100, b.y = 100, b.objectIndex = CK37CAM_BLOCK, b.id = kCk37CamBlockId + 10 * r;
            PackRoom room =
                ViewCamGame_Room(r == 0 ? "room_cam_a" : "room_cam_b", kCk37CamWinW, kCk37CamWinH, true, {b});
            room.persistent = r == 0;
            room.colour = 0;
            for (PackRoomView& v : room.views) v.hborder = v.vborder = 0;
            g.rooms.push_back(room);
        }
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck37CamRows, Ck37CamEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    static CInstance* Block() { return Instance_FindById(kCk37CamBlockId); }
    // The view camera of view 0.
    static int32_t ViewCamera(int32_t view = 0) { return int32_t(Call("view_get_camera", {Num(view)})); }
    // The white pixels of the window: their count and their centre.
    static int32_t WhiteOnScreen(double* cx, double* cy)
    {
        double sx = 0, sy = 0;
        int32_t n = 0;
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(0, 0, kCk37CamWinW, kCk37CamWinH, &format);
        if (p == nullptr) return -1;
        for (int32_t y = 0; y < kCk37CamWinH; ++y)
            for (int32_t x = 0; x < kCk37CamWinW; ++x) {
                const uint8_t* q = p + (size_t(y) * kCk37CamWinW + x) * 4;
                if (q[0] == 0xFF && q[1] == 0xFF && q[2] == 0xFF) sx += x, sy += y, ++n;
            }
        MEM_FREE(p);
        if (n) *cx = sx / n + 0.5, *cy = sy / n + 0.5;
        return n;
    }
};

TEST_F(Ck37CamGame, AViewCameraFollowsItsTargetInsideTheRoomAtItsSpeed)
{
    Step(2);
    const int32_t cam = ViewCamera();
    CInstance* block = Block();
    ASSERT_NE(block, nullptr);
    Call("camera_set_view_target", {Num(cam), Num(CK37CAM_BLOCK)});
    // In order: each case starts where the one before left the view.
    const struct {
        float x, y, border, speed;
        double viewX, viewY;
    } cases[] = {
        {600, 400, 0, -1, 280, 160},   // to the far corner at once
        {700, 500, 0, -1, 320, 240},   // past the room's edge: held inside it
        {100, 100, 0, -1, 100, 100},   // back, the target at the view's corner
        {300, 200, 200, -1, 140, 80},  // borders past half the view: centred
        {600, 400, 0, 0, 140, 80},     // speed 0 holds the view
        {600, 400, 0, 10, 150, 90},    // ten pixels a step
        {-50, -50, 0, -1, 0, 0},       // before the room's start: held at 0
    };
    for (const auto& c : cases) {
        block->SetPosition(c.x, c.y);
        Call("camera_set_view_border", {Num(cam), Num(c.border), Num(c.border)});
        Call("camera_set_view_speed", {Num(cam), Num(c.speed), Num(c.speed)});
        Step(1);
        EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), c.viewX) << c.x << ", " << c.y;
        EXPECT_EQ(Call("camera_get_view_y", {Num(cam)}), c.viewY) << c.x << ", " << c.y;
        // The block is drawn where the view puts it (when it is inside).
        double cx = 0, cy = 0;
        const bool inside = c.x - c.viewX >= 2 && c.x - c.viewX <= kCk37CamWinW - 2 && c.y - c.viewY >= 2 &&
                            c.y - c.viewY <= kCk37CamWinH - 2;
        const int32_t white = WhiteOnScreen(&cx, &cy);
        if (!inside) continue;
        EXPECT_EQ(white, 16) << c.x << ", " << c.y;
        EXPECT_EQ(cx, c.x - c.viewX);
        EXPECT_EQ(cy, c.y - c.viewY);
    }

    // A target gone, or an object without instances, leaves the view where it is.
    Call("camera_set_view_speed", {Num(cam), Num(-1), Num(-1)});
    Call("camera_set_view_target", {Num(cam), Num(kCk37CamBlockId)});
    Call("instance_destroy", {Num(kCk37CamBlockId)});
    for (const int32_t target : {kCk37CamBlockId, int32_t(CK37CAM_SPARE), int32_t(CK37CAM_BLOCK)}) {
        Call("camera_set_view_target", {Num(cam), Num(target)});
        Step(1);
        EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), 0) << target;
        EXPECT_EQ(Call("camera_get_view_y", {Num(cam)}), 0) << target;
    }
}

TEST_F(Ck37CamGame, APersistentRoomEnteredAgainShowsItsViewCameraAsLeft)
{
    Step(2);
    const int32_t cam = ViewCamera();
    Call("camera_set_view_pos", {Num(cam), Num(60), Num(40)});
    Call("camera_set_view_speed", {Num(cam), Num(3), Num(4)});
    Step(1);
    int32_t live = -1;
    for (int32_t visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        Call("room_goto", {Num(1)});
        Step(2);
        const int32_t other = ViewCamera();
        EXPECT_NE(other, cam);
        EXPECT_EQ(Call("camera_get_view_x", {Num(other)}), 0);
        Call("room_goto", {Num(0)});
        Step(2);
        EXPECT_EQ(ViewCamera(), cam);
        EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), 60);
        EXPECT_EQ(Call("camera_get_view_speed_y", {Num(cam)}), 4);
        double cx = 0, cy = 0;
        EXPECT_EQ(WhiteOnScreen(&cx, &cy), 16);
        EXPECT_EQ(cx, 40);
        EXPECT_EQ(cy, 60);
        // The other room's copy goes with it: going back and forth leaves no cameras.
        int32_t n = 0;
        for (int32_t i = 0; i < g_CameraManager.slotCount; ++i) n += g_CameraManager.slots[i] != nullptr;
        if (visit == 0) live = n;
        EXPECT_EQ(n, live);
    }
}

}  // namespace Ck37Cam
