// A graphics device lost while the game runs, found by a present or by the
// swap-chain resize of a display change: the device is rebuilt in place and
// every surface goes with the old one, so game code sees its ids gone (and makes
// them again) instead of surfaces that still exist but have lost their pixels.
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "Device_Support.h"
#include "TestValues.h"
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "scene/Graphics_RoomDraw.h"
#include "sys/gpu/GpuObjects.h"
#include "window/Graphics.h"
#include "window/Graphics_WindowState.h"

namespace {

using builtincalls::Real;
using testval::Num;

class DeviceLossTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = -1;
        g_Render.surfaces.app = AppSurfaceState();
        g_ErrorAbortRequested = false;
        DisplayTest::TearDown();
    }
    bool Reported(const char* text) { return builtincalls::Reported(capture, text); }
    // A built-in without a result.
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // A surface filled with one colour through the built-ins.
    int32_t FilledSurface(int32_t w, int32_t h, uint32_t colour)
    {
        const int32_t id = int32_t(Real("surface_create", {Num(w), Num(h)}));
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFF), Num(1)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        return id;
    }
};

TEST_F(DeviceLossTest, SurfacesGoWithTheLostDeviceAndTheirIdsAreReportedAsMissing)
{
    const uint32_t red = PackRGBA(200, 0, 0), green = PackRGBA(0, 200, 0);
    struct Loss {
        const char* how;
        std::function<void()> run;
    };
    const Loss losses[] = {
        {"present",
         [] {
             ASSERT_TRUE(Start_Frame());
             ASSERT_TRUE(End_Frame(true));
         }},
        {"display change",
         [] {
             g_WindowState.pendingWidth = kWidth + 16;
             g_WindowState.pendingHeight = kHeight;
             ASSERT_TRUE(Graphics_ApplyDisplayChange());
         }},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.how);
        const int32_t s = FilledSurface(16, 8, red);
        ASSERT_EQ(Real("surface_getpixel_ext", {Num(s), Num(3), Num(3)}), double(red));
        // The application surface, as the room draw keeps it.
        g_Render.surfaces.appId = Surface_Create(kWidth, kHeight, -1, 6);
        const int32_t generation = g_Render.device.info.generation;

        Gpu_MarkDeviceRemoved(g_Render.device.gpu);
        loss.run();
        ASSERT_NE(g_Render.device.gpu, nullptr);
        EXPECT_NE(g_Render.device.info.generation, generation);
        EXPECT_TRUE(g_Render.display.objectsValid);

        // Game code asks about its surface as it would every frame.
        EXPECT_EQ(Real("surface_exists", {Num(s)}), 0);
        EXPECT_EQ(Real("surface_get_width", {Num(s)}), -1);
        EXPECT_EQ(Real("surface_get_height", {Num(s)}), -1);
        EXPECT_EQ(Real("surface_get_format", {Num(s)}), 0);
        EXPECT_EQ(g_Render.surfaces.appId, APP_SURFACE_NONE);  // the next room draw makes it again
        EXPECT_EQ(Surface_Count(), 0);

        // A stale id is refused with the surfaces' own reports, and nothing is drawn.
        const int32_t fresh = FilledSurface(16, 8, green);
        EXPECT_GT(fresh, s);  // ids are not reused
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 0);
        EXPECT_TRUE(Reported("Trying to set a surface target that does not exist."));
        EXPECT_EQ(Real("surface_set_target", {Num(fresh)}), 1);
        Call("draw_surface", {Num(s), Num(0), Num(0)});
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
        Call("draw_surface_ext", {Num(s), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)});
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
        Call("draw_surface_part", {Num(s), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)});
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        Call("surface_copy", {Num(fresh), Num(0), Num(0), Num(s)});
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
        EXPECT_EQ(Real("surface_getpixel", {Num(s), Num(1), Num(1)}), 0);
        EXPECT_TRUE(Reported("Trying to use non-existing surface."));
        Call("surface_free", {Num(s)});
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(fresh), Num(3), Num(3)}), double(green));

        // The rebuilt device presents again without failing.
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
        EXPECT_EQ(capture.error.m_text.find("Win32 function failed"), std::string::npos) << capture.error.m_text;
        Surface_FreeAll();
        g_ErrorAbortRequested = false;
    }
}

// The application surface goes with the device as well, and the next room
// draw makes it again (under a new id) at its size and shows the room in it.
TEST_F(DeviceLossTest, TheNextRoomDrawMakesTheApplicationSurfaceAgain)
{
    CRoom room;
    room.m_width = kWidth;
    room.m_height = kHeight;
    room.m_backgroundColour = 0x00C800;  // green
    room.m_showBackgroundColour = true;
    g_RunRoom = &room;
    g_Render.surfaces.app = AppSurfaceState();
    g_Render.surfaces.app.cachedWidth = kWidth;
    g_Render.surfaces.app.cachedHeight = kHeight;
    g_Render.surfaces.appId = APP_SURFACE_NONE;
    auto frame = [&] {
        EXPECT_TRUE(Start_Frame());
        DrawRoom();
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> pixels = ReadFrame();
        EXPECT_TRUE(End_Frame(true));
        return pixels.empty() ? 0u : pixels[size_t(kHeight / 2) * kWidth + kWidth / 2];
    };
    EXPECT_EQ(frame(), PackRGBA(0, 200, 0));
    const int32_t first = g_Render.surfaces.appId;
    ASSERT_TRUE(Surface_Exists(first));

    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    frame();
    EXPECT_FALSE(Surface_Exists(first));
    room.m_backgroundColour = 0x0000C8;  // red
    EXPECT_EQ(frame(), PackRGBA(200, 0, 0));
    EXPECT_NE(g_Render.surfaces.appId, first);
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), kWidth);
    EXPECT_EQ(Surface_GetHeight(g_Render.surfaces.appId), kHeight);
    EXPECT_EQ(Surface_StackDepth(), 0);
    g_RunRoom = nullptr;
}

// A frozen vertex buffer keeps only its GPU copy, made on the lost device:
// drawing and deleting it after the rebuild, and the end of graphics, must not
// reach that device.
TEST_F(DeviceLossTest, FrozenVertexBufferOutlivesTheLostDevice)
{
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    if (Function_FindBuiltin("vertex_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    if (Function_FindBuiltin("vertex_format_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
    auto num = [](const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Num(d));
        RValue r = CallBuiltin(name, std::move(values));
        const double v = KindOf(&r) == VALUE_NUMBER ? r.val : -1;
        RValue_Release(&r);
        return v;
    };
    num("vertex_format_begin", {});
    num("vertex_format_add_position", {});
    num("vertex_format_add_colour", {});
    const double format = num("vertex_format_end", {});
    const double vb = num("vertex_create_buffer", {});
    num("vertex_begin", {vb, format});
    const double corners[6][2] = {{0, 0}, {8, 0}, {8, 8}, {8, 8}, {0, 8}, {0, 0}};
    for (const auto& c : corners) {
        num("vertex_position", {vb, c[0], c[1]});
        num("vertex_colour", {vb, 0x00FF00, 1});
    }
    num("vertex_end", {vb});
    ASSERT_EQ(num("vertex_freeze", {vb}), 0);

    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));

    const int32_t s = FilledSurface(8, 8, PackRGBA(0, 0, 200));
    ASSERT_EQ(Real("surface_set_target", {Num(s)}), 1);
    num("vertex_submit", {vb, 4, -1});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    num("vertex_delete_buffer", {vb});
    EXPECT_EQ(capture.error.m_text.find("Win32 function failed"), std::string::npos) << capture.error.m_text;
    g_ErrorAbortRequested = false;
    g_GameHeader.version2 = version2;
}

// The render states the game set before the device was lost hold on the new
// device: drawing after the rebuild still blends as the game asked.
TEST_F(DeviceLossTest, TheGamesRenderStatesHoldOnTheNewDevice)
{
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;
    if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
    // Red 100 drawn additively over red 100.
    auto drawn = [&] {
        const int32_t s = FilledSurface(8, 8, PackRGBA(100, 0, 0));
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 1);
        Call("draw_set_colour", {Num(0x000064)});
        Call("draw_rectangle", {Num(0), Num(0), Num(7), Num(7), Num(0)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        return Real("surface_getpixel_ext", {Num(s), Num(2), Num(2)});
    };
    Call("gpu_set_blendmode", {Num(1)});
    ASSERT_EQ(drawn(), double(PackRGBA(200, 0, 0)));
    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_EQ(drawn(), double(PackRGBA(200, 0, 0)));
    Call("gpu_set_blendmode", {Num(0)});
    EXPECT_EQ(drawn(), double(PackRGBA(100, 0, 0)));
    g_GameHeader.version2 = version2;
}

}  // namespace

namespace {

// Distance-field text keeps shaders and buffers of its own on the device: a
// lost device takes them along while it still exists, and the text drawn on
// the new one is made with new ones (no object of the old device is used or
// released after it is gone).
TEST_F(DeviceLossTest, DistanceFieldTextDrawsAgainOnTheNewDevice)
{
    if (Function_FindBuiltin("font_add") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
    const RValue font = CallBuiltin("font_add", {testval::Str("DejaVuSans.ttf"),
                                                 Num(12), testval::Bool(0), testval::Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    Call("font_enable_sdf", {font, testval::Bool(1)});
    Call("draw_set_font", {font});
    auto frame = [&] {
        ASSERT_TRUE(Start_Frame());
        Call("draw_text", {Num(2), Num(2), testval::Str("Ag")});
        GR_Batch_Flush();
        ASSERT_TRUE(End_Frame(true));
    };
    frame();
    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    frame();
    frame();
    Call("draw_set_font", {Num(-1)});
    Call("font_delete", {font});
}

}  // namespace
