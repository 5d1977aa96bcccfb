// The application surface before the game's first draw: a game's "no
// surface yet" value (-1) names no surface, while application_surface itself
// still takes a resize that the first draw carries out.
#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace {

using builtincalls::Real;
using testval::Num;

class SurfCheck15AppSurface : public SurfaceBuiltinTest {};

}  // namespace

TEST_F(SurfCheck15AppSurface, NoSurfaceIdBeforeTheFirstDrawIsNotTheApplicationSurface)
{
    // As a game starts: no application surface made yet.
    g_Render.surfaces.appId = RenderSurfaces{}.appId;
    g_Render.surfaces.app = AppSurfaceState();
    capture.error.Clear();
    Real("surface_resize", {Num(-1), Num(5), Num(5)});
    EXPECT_TRUE(builtincalls::Reported(capture, "Surface does not exist"));
    EXPECT_FALSE(g_Render.surfaces.app.resizePending);

    EXPECT_EQ(Real("surface_resize", {Num(g_Render.surfaces.appId), Num(320), Num(200)}), 1);
    EXPECT_TRUE(g_Render.surfaces.app.resizePending);
    EXPECT_EQ(g_Render.surfaces.app.pendingWidth, 320);
    EXPECT_EQ(g_Render.surfaces.app.pendingHeight, 200);
}
