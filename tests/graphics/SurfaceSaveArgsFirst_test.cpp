// surface_save_part reads its file name and rectangle before it looks at the
// surface: a rectangle value whose valueOf frees the surface is refused as a
// surface that no longer exists, not as one of an unknown format, and no file
// is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/NativeMember.h"
#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

double s_check21SaveFreed = -1;

// valueOf: frees the surface named by s_check21SaveFreed, then gives 0.
void Check21SurfSave_FreeingValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("surface_free", {Num(s_check21SaveFreed)});
    RValue_Release(&r);
    RValue_SetReal(&result, 0);
}

class Check21SurfSaveArgsTest : public SurfaceBuiltinTest {};

TEST_F(Check21SurfSaveArgsTest, Check21Surf_ASurfaceFreedByItsRectangleIsReportedAsGone)
{
    const double s = builtincalls::Real("surface_create", {Num(8), Num(8)});
    ASSERT_GE(s, 0);
    s_check21SaveFreed = s;
    RValue left;
    RValue_InitUndefined(&left);
    TestStruct_PutNative(RValue_SetNewStruct(&left), "valueOf", Check21SurfSave_FreeingValueOf);
    capture.error.Clear();
    capture.release.Clear();
    RValue r = CallBuiltin("surface_save_part", {Num(s), Str("check21_freed.png"), left, Num(0), Num(4), Num(4)});
    RValue_Release(&r);
    EXPECT_EQ(builtincalls::Real("surface_exists", {Num(s)}), 0);
    const std::string said = capture.error.m_text + capture.release.m_text;
    EXPECT_NE(said.find("Trying to use non-existing surface."), std::string::npos) << said;
    EXPECT_EQ(said.find("surface format is"), std::string::npos) << said;
    g_ErrorAbortRequested = false;
}

}  // namespace
