// The world matrix game code set, through a lost device: the rebuilt device
// draws with it as the old one did (the display rebuild makes the view and
// projection again; the world matrix is the game's alone).
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "Device_Support.h"
#include "TestValues.h"
#include "core/Error.h"
#include "data/Header.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "window/Graphics.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

// Draws through the script builtins with a shifted world matrix, has the GPU device replaced, and
// compares both the matrix read back and the place where the drawing lands. Drawn() makes, reads
// and frees a surface of its own on each call, so the same probe runs before and after the loss
// without keeping a surface across it.
class Check19DrawLostDeviceWorldTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("matrix_set") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        // Targets come off the stack before the surfaces are freed, so no freed surface is left as
        // a target.
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = -1;
        g_Render.surfaces.app = AppSurfaceState();
        g_ErrorAbortRequested = false;
        DisplayTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // Where a green 2 x 2 rectangle drawn at (0, 0) lands on a cleared 16 x 16 surface.
    static std::vector<double> Drawn()
    {
        const int32_t s = int32_t(Real("surface_create", {Num(16), Num(16)}));
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(1)});
        Call("draw_set_colour", {Num(0x00FF00)});
        Call("draw_rectangle", {Num(0), Num(0), Num(1), Num(1), Num(0)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        // With an identity world matrix (1, 1) would be green; moved by (8, 4), that corner lands
        // on (9, 5) instead.
        std::vector<double> at = {Real("surface_getpixel", {Num(s), Num(1), Num(1)}),
                                  Real("surface_getpixel", {Num(s), Num(9), Num(5)})};
        Call("surface_free", {Num(s)});
        return at;
    }
};

TEST_F(Check19DrawLostDeviceWorldTest, TheWorldMatrixHoldsOnTheNewDevice)
{
    std::vector<double> world = Array("matrix_build", {Num(8), Num(4), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1)});
    ASSERT_EQ(world.size(), 16u);
    Call("matrix_set", {Num(2), NumArray(world)});
    const std::vector<double> shifted = {0, double(0x00FF00)};
    ASSERT_EQ(Drawn(), shifted);

    // This only marks the loss; the whole frame that follows must leave a device in place before
    // anything is compared.
    Gpu_MarkDeviceRemoved(g_Render.device.gpu);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    ASSERT_NE(g_Render.device.gpu, nullptr);

    EXPECT_EQ(Array("matrix_get", {Num(2)}), world);
    EXPECT_EQ(Drawn(), shifted);
    // The matrix outlives the device, so it is put back to identity to keep the shift out of later
    // drawing.
    std::vector<double> identity = Array("matrix_build_identity");
    Call("matrix_set", {Num(2), NumArray(identity)});
}

}  // namespace
