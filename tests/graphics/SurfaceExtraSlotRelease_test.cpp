// A surface bound to render-target slot 1-3 outside any slot-0 target has no
// stack frame of its own, so no surface_reset_target can take it off. When
// the surfaces go with the device (lost, or the game ending), it is let go
// without a reset: no "unbalanced surface stack" error is raised where no game
// code made a call, and the slot no longer names the freed id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "Device_Support.h"
#include "TestValues.h"
#include "core/Error.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

constexpr const char* kUnbalanced = "Unbalanced surface stack";

double Check21SurfSlot_Real(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
    RValue_Release(&r);
    return v;
}

// Game code's MRT set-up in the order that leaves slot 1 behind: slot 1 first
// (no frame), then slot 0 (a frame saving slot 1 as it is), then the reset.
void Check21SurfSlot_BindBothThenReset(double slot0, double slot1)
{
    EXPECT_EQ(Check21SurfSlot_Real("surface_set_target_ext", {Num(1), Num(slot1)}), 1);
    EXPECT_EQ(Check21SurfSlot_Real("surface_set_target_ext", {Num(0), Num(slot0)}), 1);
    Check21SurfSlot_Real("draw_clear", {Num(0xFF)});
    EXPECT_EQ(Check21SurfSlot_Real("surface_reset_target"), 1);
}

// ---- a lost device -------------------------------------------------------------------------------

class Check21SurfSlotDeviceTest : public DisplayTest {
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
};

TEST_F(Check21SurfSlotDeviceTest, Check21Surf_ASlotLeftBoundGoesQuietlyWithALostDevice)
{
    const double a = Check21SurfSlot_Real("surface_create", {Num(16), Num(16)});
    const double b = Check21SurfSlot_Real("surface_create", {Num(16), Num(16)});
    Check21SurfSlot_BindBothThenReset(a, b);
    ASSERT_EQ(Check21SurfSlot_Real("surface_get_target_ext", {Num(1)}), b);
    ASSERT_EQ(Surface_StackDepth(), 0);
    capture.error.Clear();
    capture.release.Clear();

    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    ASSERT_NE(g_Render.device.gpu, nullptr);

    EXPECT_EQ(capture.error.m_text.find(kUnbalanced), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(capture.release.m_text.find(kUnbalanced), std::string::npos) << capture.release.m_text;
    EXPECT_FALSE(g_ErrorAbortRequested);
    EXPECT_EQ(Check21SurfSlot_Real("surface_exists", {Num(b)}), 0);
    EXPECT_EQ(Check21SurfSlot_Real("surface_get_target_ext", {Num(1)}), -1);

    // The game makes its surfaces again and goes on drawing into them.
    const double fresh = Check21SurfSlot_Real("surface_create", {Num(16), Num(16)});
    EXPECT_EQ(Check21SurfSlot_Real("surface_set_target", {Num(fresh)}), 1);
    Check21SurfSlot_Real("draw_clear_alpha", {Num(0x00C800), Num(1)});
    EXPECT_EQ(Check21SurfSlot_Real("surface_reset_target"), 1);
    EXPECT_EQ(Check21SurfSlot_Real("surface_getpixel_ext", {Num(fresh), Num(3), Num(3)}), double(PackRGBA(0, 200, 0)));
    EXPECT_EQ(Surface_StackDepth(), 0);
}

// ---- the game's end ------------------------------------------------------------------------------

TEST_F(Check21SurfSlotDeviceTest, Check21Surf_ASlotLeftBoundEndsWithTheGameWithoutAnError)
{
    const double a = Check21SurfSlot_Real("surface_create", {Num(16), Num(16)});
    const double b = Check21SurfSlot_Real("surface_create", {Num(16), Num(16)});
    Check21SurfSlot_BindBothThenReset(a, b);
    ASSERT_EQ(Surface_GetTargetSlot(1), int32_t(b));
    capture.error.Clear();
    capture.release.Clear();

    // What the game's end does with the surfaces (before the textures go).
    Surface_Shutdown();
    EXPECT_EQ(capture.error.m_text.find(kUnbalanced), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(capture.release.m_text.find(kUnbalanced), std::string::npos) << capture.release.m_text;
    EXPECT_FALSE(g_ErrorAbortRequested);
    EXPECT_EQ(Surface_Count(), 0);
    EXPECT_EQ(Surface_GetTargetSlot(1), -1);
}

}  // namespace
