// Surface built-ins as game code may call them wrongly: sizes of no number,
// none, below none or past what a device holds; a freed surface made the
// target; pixels read off the surface; saves to a file that cannot be
// written. Each is refused or read as nothing, with a line, and leaves the
// surfaces and the target stack as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Surface.h"

namespace Ck48SurfacesOddCalls {

using builtincalls::Real;
using builtincalls::Reported;
using testval::Num;
using testval::Str;

class Ck48SurfacesOdd : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    void Quiet()
    {
        capture.error.Clear();
        capture.release.Clear();
        g_ErrorAbortRequested = false;
    }
};

TEST_F(Ck48SurfacesOdd, SizesNoSurfaceCanHaveAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double before = Surface_Count();
    for (const double w : {nan, -nan, 0.0, -1.0, -inf, inf, 1e300, 4294967304.0, 1e6, 65536.0 * 65536.0}) {
        for (const double h : {8.0, nan, 0.0, -3.0, 1e6}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            Quiet();
            const double id = Real("surface_create", {Num(w), Num(h)});
            if (Surface_Count() > before) {
                // Made: a size a device holds, answered as made.
                EXPECT_GT(Real("surface_get_width", {Num(id)}), 0);
                Call("surface_free", {Num(id)});
            } else {
                // Refused (the result is 0 then) with a line.
                EXPECT_FALSE(capture.error.m_text.empty() && capture.release.m_text.empty());
            }
            EXPECT_EQ(Surface_Count(), before);
        }
    }
}

TEST_F(Ck48SurfacesOdd, AFreedSurfaceIsNoTarget)
{
    const double id = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(id, 0);
    Call("surface_free", {Num(id)});
    Quiet();
    EXPECT_EQ(Real("surface_set_target", {Num(id)}), 0);
    EXPECT_TRUE(Reported(capture, "Trying to set a surface target that does not exist."));
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Real("surface_reset_target"), 0);
    EXPECT_EQ(Real("surface_get_target"), -1);
    // Freed while it is the target: refused, and it stays the target until reset.
    const double held = Real("surface_create", {Num(8), Num(8)});
    ASSERT_EQ(Real("surface_set_target", {Num(held)}), 1);
    Quiet();
    Call("surface_free", {Num(held)});
    EXPECT_EQ(Real("surface_exists", {Num(held)}), 1);
    EXPECT_EQ(Real("surface_get_target"), held);
    EXPECT_EQ(Real("surface_reset_target"), 1);
    Call("surface_free", {Num(held)});
    EXPECT_EQ(Real("surface_exists", {Num(held)}), 0);
}

TEST_F(Ck48SurfacesOdd, PixelsOffTheSurfaceReadAsNothing)
{
    const double id = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(id, 0);
    ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
    Call("draw_clear_alpha", {Num(0x00FF00), Num(1)});
    ASSERT_EQ(Real("surface_reset_target"), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(uint32_t(Real("surface_getpixel", {Num(id), Num(3), Num(3)})), 0x00FF00u);
    // (A coordinate of no number reads as 0, as every whole-number argument does.)
    EXPECT_EQ(uint32_t(Real("surface_getpixel", {Num(id), Num(nan), Num(3)})), 0x00FF00u);
    for (const double at : {-1.0, 8.0, inf, -inf, 1e300, 4294967299.0, -4294967293.0}) {
        SCOPED_TRACE(at);
        Quiet();
        EXPECT_EQ(Real("surface_getpixel", {Num(id), Num(at), Num(3)}), 0);
        EXPECT_EQ(Real("surface_getpixel_ext", {Num(id), Num(3), Num(at)}), 0);
    }
}

// A save whose name is a folder, ends as one or is empty writes nothing and
// leaves what is there; a part off the surface writes nothing of outside it.
TEST_F(Ck48SurfacesOdd, ASaveThatCannotBeWrittenMakesNothing)
{
    const double id = Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(id, 0);
    char folder[] = "/tmp/ostrel_ck48surf_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    LoadSave_SetSaveFolder(folder);
    const std::string shelf = std::string(folder) + "/shelf";
    ASSERT_EQ(mkdir(shelf.c_str(), 0755), 0);
    for (const char* name : {"shelf", "shelf/", ""}) {
        SCOPED_TRACE(name);
        Quiet();
        Call("surface_save", {Num(id), Str(name)});
        Call("surface_save_part", {Num(id), Str(name), Num(0), Num(0), Num(4), Num(4)});
        struct stat st;
        ASSERT_EQ(stat(shelf.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(Real("surface_exists", {Num(id)}), 1);
    }
    for (const auto& r : std::vector<std::vector<double>>{{-4, -4, 4, 4}, {6, 6, 8, 8}, {0, 0, 1e300, 8}, {0, 0, -1, 4}}) {
        Quiet();
        Call("surface_save_part", {Num(id), Str("part.png"), Num(r[0]), Num(r[1]), Num(r[2]), Num(r[3])});
        EXPECT_EQ(Real("surface_exists", {Num(id)}), 1);
    }
    LoadSave_SetSaveFolder(nullptr);
    EXPECT_EQ(system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}

}  // namespace Ck48SurfacesOddCalls
