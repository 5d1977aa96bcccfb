// A surface that a Draw event makes when it is missing, fills while it is the
// target and then draws shows at its place in the application surface on
// every frame: made in the first frame, kept over the next ones, and freed
// right after its draw and made again in the next frame.
#include <cstring>
#include <vector>

#include "BuiltinCalls.h"
#include "LayerDrawTest.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

using namespace drawtest;
using builtincalls::Real;
using testval::Num;

namespace {

constexpr int32_t kCk34SurfSide = 8, kCk34SurfAt = 4;
constexpr uint32_t kCk34SurfRed = 0x0000FF;

int32_t s_ck34Surface = -1;
bool s_ck34FreeAfterDraw = false;

void Ck34SurfCall(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    RValue_Release(&r);
}

// The Draw event as a game writes it.
void Ck34SurfPaint(CInstance*, CInstance*)
{
    if (Real("surface_exists", {Num(s_ck34Surface)}) == 0)
        s_ck34Surface = int32_t(Real("surface_create", {Num(kCk34SurfSide), Num(kCk34SurfSide)}));
    Ck34SurfCall("surface_set_target", {Num(s_ck34Surface)});
    Ck34SurfCall("draw_clear", {Num(kCk34SurfRed)});
    Ck34SurfCall("surface_reset_target");
    Ck34SurfCall("draw_surface", {Num(s_ck34Surface), Num(kCk34SurfAt), Num(kCk34SurfAt)});
    if (s_ck34FreeAfterDraw) Ck34SurfCall("surface_free", {Num(s_ck34Surface)});
}

struct Ck34SurfDrawEvent : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({objtest::ObjectDef{"painter", -1, {objtest::EventDef{8, 0, Ck34SurfPaint}}}});
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        RoomDraw_Register();
        Command_Create(0, 0, 0, 0, nullptr, nullptr, Layer_Create(room, 0, "Things")->m_id);
        g_RunRoom = room;
        s_ck34Surface = -1;
        s_ck34FreeAfterDraw = false;
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = RenderSurfaces{}.appId;
        g_Render.surfaces.app = AppSurfaceState();
        LayerDrawTest::TearDown();
    }
    // One frame; the bounding box of the red pixels of the application surface
    // (left, top, right, bottom) and their count.
    std::vector<int32_t> FrameRed()
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        const int32_t app = g_Render.surfaces.appId, w = Surface_GetWidth(app), h = Surface_GetHeight(app);
        // The room shown 1:1 in the application surface.
        room->m_width = w;
        room->m_height = h;
        uint8_t* bytes = Surface_ReadPixels(app, 0, 0, w, h);
        if (!bytes) return {};
        std::vector<int32_t> box = {w, h, -1, -1, 0};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t v;
                memcpy(&v, bytes + (size_t(y) * w + x) * 4, 4);
                if ((v & 0xFFFFFF) != kCk34SurfRed) continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y), box[4] + 1};
            }
        MEM_FREE(bytes);
        return box;
    }
};

}  // namespace

TEST_F(Ck34SurfDrawEvent, ASurfaceFilledAndDrawnInADrawEventShowsOnEveryFrame)
{
    FrameRed();  // the application surface made, and the room sized to it
    const std::vector<int32_t> placed = {kCk34SurfAt, kCk34SurfAt, kCk34SurfAt + kCk34SurfSide - 1,
                                         kCk34SurfAt + kCk34SurfSide - 1, kCk34SurfSide * kCk34SurfSide};
    for (const bool freeAfterDraw : {false, true}) {
        s_ck34FreeAfterDraw = freeAfterDraw;
        for (int32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(testing::Message()
                         << (freeAfterDraw ? "freed after its draw" : "kept") << ", frame " << frame);
            EXPECT_EQ(FrameRed(), placed);
            EXPECT_EQ(Surface_StackDepth(), 0);
            EXPECT_EQ(Real("surface_exists", {Num(s_ck34Surface)}), freeAfterDraw ? 0 : 1);
        }
    }
}
