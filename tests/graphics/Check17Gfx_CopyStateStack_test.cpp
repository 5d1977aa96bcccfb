// A surface copy made while game code has filled the GPU state stack leaves
// the stack as it was: the set the game pushed last is still the one its next
// gpu_pop_state restores, and every pop it pushed for still finds its set.
#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace {

using builtincalls::Real;
using testval::Num;

class Check17GfxCopyStateStackTest : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
};

TEST_F(Check17GfxCopyStateStackTest, ACopyAtAFullStateStackKeepsTheGamesSets)
{
    const double src = Real("surface_create", {Num(4), Num(4)});
    const double dst = Real("surface_create", {Num(4), Num(4)});
    const double other = Real("surface_create", {Num(4), Num(4), Num(14)});
    ASSERT_EQ(Real("surface_set_target", {Num(src)}), 1);
    Call("draw_clear_alpha", {Num(0xFF0000), Num(1)});
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    // The stack holds 31 sets; the last one pushed has cull mode 1, the
    // current state cull mode 2.
    int pushes = 0;
    for (; pushes < 30; ++pushes) Call("gpu_push_state");
    Call("gpu_set_cullmode", {Num(1)});
    Call("gpu_push_state");
    ++pushes;
    Call("gpu_set_cullmode", {Num(2)});
    capture.error.m_text.clear();
    // Same format (a GPU copy) and between formats (drawn).
    Call("surface_copy", {Num(dst), Num(0), Num(0), Num(src)});
    Call("surface_copy", {Num(other), Num(0), Num(0), Num(src)});
    EXPECT_EQ(capture.error.m_text, "");
    EXPECT_EQ(Real("surface_getpixel", {Num(dst), Num(1), Num(1)}), 0xFF0000);
    EXPECT_EQ(Real("gpu_get_cullmode", {}), 2);
    Call("gpu_pop_state");
    EXPECT_EQ(Real("gpu_get_cullmode", {}), 1);
    for (int i = 1; i < pushes; ++i) Call("gpu_pop_state");
    EXPECT_EQ(Real("gpu_get_cullmode", {}), 0);
    EXPECT_EQ(capture.error.m_text, "");
}

}  // namespace
