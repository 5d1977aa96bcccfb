// The application surface switched on and off again within one step while it
// was off: it never came back in between, so the size it had before it went
// off is still the one it comes back at. Remembering the window's size there
// (what the surface's size reads while it is off) lost the size the game gave it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"

namespace Ck46WindowAppSurfaceToggle {

using namespace runnerroom;
using testval::Num;

struct Ck46WindowAppSurfaceToggle : RunnerRoomGameTest {
    Ck46WindowAppSurfaceToggle() { projectName = "SurfaceToggle"; }
    static double Ck46Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static RValue Ck46AppSurface()
    {
        RValue app{};
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &app);
        return app;
    }
};

TEST_F(Ck46WindowAppSurfaceToggle, OnAndOffInOneStepWhileOffKeepsTheSizeItComesBackAt)
{
    Ck46Call("window_set_size", {Num(640), Num(480)});
    Step(12);
    Ck46Call("surface_resize", {Ck46AppSurface(), Num(200), Num(150)});
    Step(2);
    ASSERT_EQ(Ck46Call("surface_get_width", {Ck46AppSurface()}), 200);
    Ck46Call("application_surface_enable", {Num(0)});
    Step(2);
    // On and off again before a frame has it back.
    Ck46Call("application_surface_enable", {Num(1)});
    Ck46Call("application_surface_enable", {Num(0)});
    Step(2);
    EXPECT_EQ(Ck46Call("application_surface_is_enabled"), 0);
    Ck46Call("application_surface_enable", {Num(1)});
    Step(2);
    EXPECT_EQ(Ck46Call("surface_get_width", {Ck46AppSurface()}), 200);
    EXPECT_EQ(Ck46Call("surface_get_height", {Ck46AppSurface()}), 150);
    EXPECT_EQ(Ck46Call("application_surface_is_enabled"), 1);
}

}  // namespace Ck46WindowAppSurfaceToggle
