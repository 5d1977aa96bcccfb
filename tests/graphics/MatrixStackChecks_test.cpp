// The script matrix stack when converting a matrix element raises a script
// exception (a struct's valueOf that throws): the built-in that was reading
// the matrix leaves the stack as it found it.
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/Function_Array.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using testval::Num;

class MatrixStackChecksTest : public RenderTest {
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
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    // A matrix of 16 given values whose element `at` is a struct that throws.
    static RValue ThrowingMatrix(const std::vector<double>& values, int32_t at)
    {
        RValue m = NumArray(values);
        RValue element = TestStruct_ThrowingValue();
        Array_SetValueDirect(&m, &element, nullptr, at);
        return m;
    }
    // Whether the call raised a script exception.
    static bool Throws(const char* name, std::vector<RValue> args)
    {
        try {
            RValue r = CallBuiltin(name, std::move(args));
            RValue_Release(&r);
        } catch (const ZBTXSException&) {
            return true;
        }
        return false;
    }
    bool m_version2 = false;
};

// A set whose ninth element throws keeps the whole top it had: the elements
// before the throwing one are not written into it. A push in the same way
// keeps its documented effect (the depth grows, the new top repeats the one
// below), and the base below stays untouched.
TEST_F(MatrixStackChecksTest, ElementThatThrowsLeavesTheTopAsItWas)
{
    const std::vector<double> translation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const std::vector<double> scale = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    CallBuiltin("matrix_stack_push", {NumArray(translation)});
    ASSERT_EQ(Array("matrix_stack_top"), translation);

    EXPECT_TRUE(Throws("matrix_stack_set", {ThrowingMatrix(scale, 8)}));
    EXPECT_EQ(Array("matrix_stack_top"), translation);

    EXPECT_TRUE(Throws("matrix_stack_push", {ThrowingMatrix(scale, 8)}));
    EXPECT_EQ(Array("matrix_stack_top"), translation);
    CallBuiltin("matrix_stack_pop", {});
    EXPECT_EQ(Array("matrix_stack_top"), translation);
    CallBuiltin("matrix_stack_pop", {});
    EXPECT_EQ(builtincalls::Real("matrix_stack_is_empty"), 1);
}

}  // namespace
