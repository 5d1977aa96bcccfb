// View cameras moved while the room is drawn into a view's own surface: the
// camera is moved by its own begin script, or by the begin script of a view
// drawn before, once; the next frame still shows it where it was moved, and
// its matrices read back are those of its new rectangle.
#include <cstring>
#include <string>
#include <vector>

#include "CamPictureTest.h"
#include "core/Struct.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_Camera.h"

namespace Ck44Camera {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCk44SurfW = 320, kCk44SurfH = 180;

// The begin script: moves the camera named below to (300, 300) the first time it runs.
int32_t s_ck44Moved = -1;
int32_t s_ck44Runs = 0;
void Ck44CameraMoveOnce(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_ck44Runs++ == 0) {
        RValue r = CallBuiltin("camera_set_view_pos", {Num(s_ck44Moved), Num(300), Num(300)});
        RValue_Release(&r);
    }
    RValue_SetReal(&result, 0);
}

class Ck44CameraSurfaceViews : public campicture::CamPictureTest {
protected:
    // White pixels of a surface: their count and centre.
    static int32_t SurfaceWhite(int32_t surface, double* cx, double* cy)
    {
        uint8_t* p = Surface_ReadPixels(surface, 0, 0, kCk44SurfW, kCk44SurfH);
        if (!p) return -1;
        double sx = 0, sy = 0;
        int32_t n = 0;
        for (int32_t y = 0; y < kCk44SurfH; ++y)
            for (int32_t x = 0; x < kCk44SurfW; ++x) {
                uint32_t v;
                memcpy(&v, p + (size_t(y) * kCk44SurfW + x) * 4, 4);
                if ((v & 0xFFFFFFu) == 0xFFFFFFu) sx += x, sy += y, ++n;
            }
        MEM_FREE(p);
        if (n) *cx = sx / n + 0.5, *cy = sy / n + 0.5;
        return n;
    }
    static RValue MoveOnceScript()
    {
        RValue script;
        script.kind = VALUE_STRUCT;
        script.flags = 0;
        script.pObj = JS_NewBuiltinFunction(Ck44CameraMoveOnce, 0, false);
        return script;
    }
};

TEST_F(Ck44CameraSurfaceViews, ACameraMovedDuringTheDrawStaysMoved)
{
    for (const bool byOwnScript : {true, false}) {
        SCOPED_TRACE(byOwnScript ? "its own begin script" : "the begin script of the view before");
        s_ck44Runs = 0;
        // View 0 into the window; view 1 into its own surface through the moved camera.
        RoomView& first = WholeWindowView();
        first.cameraId = int32_t(Real("camera_create_view", Nums({600, 600, 320, 180})));
        s_ck44Moved = int32_t(Real("camera_create_view", Nums({100, 50, kCk44SurfW, kCk44SurfH})));
        const int32_t surface = int32_t(Real("surface_create", Nums({kCk44SurfW, kCk44SurfH})));
        RoomView& second = host.room->m_views[1];
        second.visible = true;
        second.portWidth = kCk44SurfW;
        second.portHeight = kCk44SurfH;
        second.cameraId = s_ck44Moved;
        second.surfaceId = surface;
        CallBuiltin("camera_set_begin_script", {Num(byOwnScript ? s_ck44Moved : first.cameraId), MoveOnceScript()});
        g_CameraManager.StartRoom();
        // The block at the centre of the moved camera's rectangle.
        PutBlock(300 + kCk44SurfW / 2, 300 + kCk44SurfH / 2);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            Frame();
            double cx = 0, cy = 0;
            EXPECT_EQ(SurfaceWhite(surface, &cx, &cy), 16);
            EXPECT_NEAR(cx, kCk44SurfW / 2, 1);
            EXPECT_NEAR(cy, kCk44SurfH / 2, 1);
            EXPECT_EQ(Real("camera_get_view_x", {Num(s_ck44Moved)}), 300);
            const std::vector<double> view = builtincalls::Array("camera_get_view_mat", {Num(s_ck44Moved)});
            ASSERT_EQ(view.size(), 16u);
            EXPECT_EQ(view[12], -(300 + kCk44SurfW / 2));
            EXPECT_EQ(view[13], -(300 + kCk44SurfH / 2));
        }
        EXPECT_EQ(s_ck44Runs, 3);
        second.surfaceId = -1;
        second.visible = false;
        CallBuiltin("surface_free", Nums({double(surface)}));
        CallBuiltin("camera_destroy", {Num(s_ck44Moved)});
        CallBuiltin("camera_destroy", {Num(first.cameraId)});
    }
}

}  // namespace Ck44Camera
