// The script matrix stack after refused pushes: the refused entry still
// balances a pop and repeats the top below it, never a matrix an earlier and
// deeper push left behind.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "data/Header.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

class Check17MathMatrixStackTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("matrix_stack_push") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        CallBuiltin("matrix_stack_clear", {});
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        CallBuiltin("matrix_stack_clear", {});
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    static std::vector<double> Check17Translation(double x, double y, double z)
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }
    ConsoleCapture capture;
    bool m_version2 = false;
};

TEST_F(Check17MathMatrixStackTest, ARefusedPushRepeatsTheTopBelowIt)
{
    const std::vector<double> t = Check17Translation(1, 2, 3);
    const std::vector<double> scaled = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 7, 7, 7, 1};
    struct Refusal {
        const char* what;
        RValue arg;
        const char* text;
    };
    Refusal refusals[] = {
        {"a number", Num(5), "matrix_stack_push() - argument must be matrix"},
        {"15 elements", NumArray(std::vector<double>(15, 1.0)), "matrix_stack_push() - matrix not valid"},
        {"17 elements", NumArray(std::vector<double>(17, 1.0)), "matrix_stack_push() - matrix not valid"},
    };
    for (Refusal& r : refusals) {
        // Leave a different matrix in entry 2, then come back to depth 1.
        CallBuiltin("matrix_stack_clear", {});
        CallBuiltin("matrix_stack_push", {NumArray(t)});
        CallBuiltin("matrix_stack_push", {NumArray(scaled)});
        CallBuiltin("matrix_stack_pop", {});
        ASSERT_EQ(Array("matrix_stack_top"), t) << r.what;

        CallBuiltin("matrix_stack_push", {r.arg});
        EXPECT_TRUE(builtincalls::Reported(capture, r.text)) << r.what;
        EXPECT_EQ(Array("matrix_stack_top"), t) << r.what;
        // The refused entry still takes one pop.
        CallBuiltin("matrix_stack_pop", {});
        EXPECT_EQ(Array("matrix_stack_top"), t) << r.what;
        CallBuiltin("matrix_stack_pop", {});
        EXPECT_EQ(Real("matrix_stack_is_empty"), 1.0) << r.what;
    }
}

}  // namespace
