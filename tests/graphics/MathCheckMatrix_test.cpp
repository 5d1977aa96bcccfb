// Matrix built-ins given a matrix whose first element is a struct: its
// valueOf runs script code, which may cut the very array being read. The
// built-in reads the sixteen elements it was handed, never freed storage.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/Function_Array.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

RValue g_Cut;  // the matrix the valueOf below cuts

// valueOf: cuts the matrix to one element and gives 1.
void F_CutMatrixValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(g_Cut.pRefArray, 1);
    RValue_SetReal(&r, 1);
}

class MathCheckMatrixTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("matrix_stack_push") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        CallBuiltin("matrix_stack_clear", {});
    }
    void TearDown() override
    {
        CallBuiltin("matrix_stack_clear", {});
        // The cutting structs go while their member names are still this
        // game's: collected under a later test's names, their valueOf could
        // be taken for that test's "dispose" and cut a matrix long gone.
        GC_Collect();
        RValue_InitUndefined(&g_Cut);
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    // A translation by (10, 20, 30) whose element 0 is a struct converting to 1
    // and cutting g_Cut when it does; g_Cut is this matrix unless one is given.
    static RValue CuttingTranslation(const RValue* cut = nullptr)
    {
        RValue m = NumArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
        g_Cut = cut ? *cut : m;
        RValue element;
        ZBObjectBase* o = RValue_SetNewStruct(&element);
        TestStruct_PutNative(o, "valueOf", F_CutMatrixValueOf);
        Array_SetValueDirect(&m, &element, nullptr, 0);
        return m;
    }
    static std::vector<double> Translation(double x, double y, double z)
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }
    bool m_version2 = false;
};

TEST_F(MathCheckMatrixTest, ElementConversionsThatCutTheMatrixReadTheElementsHandedIn)
{
    const std::vector<double> t = Translation(10, 20, 30);
    EXPECT_EQ(Array("matrix_multiply", {CuttingTranslation(), NumArray(Translation(0, 0, 0))}), t);
    // The first matrix's element cuts the second one.
    RValue second = NumArray(Translation(1, 2, 3));
    RValue first = CuttingTranslation(&second);
    EXPECT_EQ(Array("matrix_multiply", {first, second}), Translation(11, 22, 33));
    EXPECT_EQ(Array("matrix_transform_vertex", {CuttingTranslation(), Num(1), Num(2), Num(3)}),
              (std::vector<double>{11, 22, 33}));

    CallBuiltin("matrix_stack_push", {CuttingTranslation()});
    EXPECT_EQ(Array("matrix_stack_top"), t);
    CallBuiltin("matrix_stack_set", {CuttingTranslation()});
    EXPECT_EQ(Array("matrix_stack_top"), t);

    const std::vector<double> world = Array("matrix_get", {Num(2)});
    CallBuiltin("matrix_set", {Num(2), CuttingTranslation()});
    EXPECT_EQ(Array("matrix_get", {Num(2)}), t);
    CallBuiltin("matrix_set", {Num(2), NumArray(world)});
    RValue_InitUndefined(&g_Cut);
}

}  // namespace
