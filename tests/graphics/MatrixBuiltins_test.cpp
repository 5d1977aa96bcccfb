// The matrix built-ins through the built-in table: the builders, the product
// and its refusals, transforming a point, reading and replacing the
// renderer's matrices, and the script matrix stack.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Graphics_Matrix.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

// Drives the matrix built-ins by name and compares the arrays they return. The tests share global
// state: the script matrix stack, the abort flag, the game header's version2 and the renderer's
// matrices. SetUp brings the stack and both flags to a known state and TearDown puts them back, so
// a test can assume an empty stack and no pending error.
class MatrixBuiltinsTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        // A negative index means the name is not in the table yet. The area is entered only then,
        // so later tests in the same process do not enter it again.
        if (Function_FindBuiltin("matrix_stack_push") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        // Has to follow the lookup above, since the call goes through the table by name. The stack
        // outlives a test, so leftovers would shift every expected top.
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
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    static std::vector<RValue> Nums(const std::vector<double>& v)
    {
        std::vector<RValue> out;
        for (double d : v) out.push_back(Num(d));
        return out;
    }
    // Matrices are 16 numbers, row after row, and points are rows multiplied from the left, so the
    // offset sits in elements 12 to 14. Translation(0, 0, 0) is the identity and serves as such
    // throughout the tests.
    static std::vector<double> Translation(double x, double y, double z)
    {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }
    static void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what)
    {
        // A refused call gives an empty array, so the size is asserted before any element is read.
        // The assertion leaves only this helper; the calling test carries on.
        ASSERT_EQ(got.size(), want.size()) << what;
        // The tolerance absorbs the float sine and cosine of 90 degrees, which do not come out as
        // exactly 0 and 1.
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " element " << i;
    }
    ConsoleCapture capture;
    bool m_version2 = false;
};

TEST_F(MatrixBuiltinsTest, BuildRotatesThenScalesThenTranslates)
{
    struct Case {
        const char* what;
        std::vector<double> args;
        std::vector<double> want;
    };
    // The nine arguments are the offset, the angles in degrees and the scales, each as x, y, z.
    // The last row fixes the order of rotation and scale: (0, 1, 0) turns to (1, 0, 0) and is then
    // doubled, so element 4 is 2 while element 1 stays -1. Scaling first would give 1 and -2.
    const Case cases[] = {
        {"90 degrees about z", {0, 0, 0, 0, 0, 90, 1, 1, 1}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"scales 2, 3, 4", {0, 0, 0, 0, 0, 0, 2, 3, 4}, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        {"translation", {5, 6, 7, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
        {"90 about z, x scaled 2", {0, 0, 0, 0, 0, 90, 2, 1, 1}, {0, -1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) ExpectNear(Array("matrix_build", Nums(c.args)), c.want, c.what);
    ExpectNear(Array("matrix_build_identity"), Translation(0, 0, 0), "identity");

    // Eight arguments, one short: the call reports the error and returns an empty array, not a
    // partly built matrix.
    EXPECT_TRUE(Array("matrix_build", Nums({0, 0, 0, 0, 0, 0, 1, 1})).empty());
    EXPECT_TRUE(Reported("Illegal argument count or type"));
}

TEST_F(MatrixBuiltinsTest, MultiplyComposesAndRefusesWhatIsNoMatrix)
{
    // a x b applies a first: a translation then a doubling doubles the offset.
    std::vector<double> doubling = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The swapped order, b before a, would leave the offset at 1, 2, 3, so this one product tells
    // the two orders apart.
    ExpectNear(Array("matrix_multiply", {NumArray(Translation(1, 2, 3)), NumArray(doubling)}),
               {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}, "product");

    struct Refusal {
        const char* what;
        std::vector<RValue> args;
        const char* text;
    };
    std::vector<double> fifteen(15, 1.0);
    Refusal refusals[] = {
        {"15 elements", {NumArray(fifteen), NumArray(doubling)}, "Illegal matrix expected array with 16 elements"},
        {"three arguments", {NumArray(doubling), NumArray(doubling), NumArray(doubling)},
         "Illegal argument count expected 2 got 3"},
        {"a number", {Num(5), NumArray(doubling)}, "Illegal argument type expected array"},
    };
    // A non-const reference, because each row's arguments are moved into the call. The label and
    // the expected text stay usable afterwards.
    for (Refusal& r : refusals) {
        EXPECT_TRUE(Array("matrix_multiply", std::move(r.args)).empty()) << r.what;
        EXPECT_TRUE(Reported(r.text)) << r.what;
    }
}

// The number of coordinates passed decides the length of the result: three in give three out, four
// give four.
TEST_F(MatrixBuiltinsTest, TransformVertexWithAndWithoutW)
{
    struct Case {
        const char* what;
        std::vector<double> point;
        std::vector<double> want;
    };
    // Without w the offset applies as if w were 1: 1 + 10 = 11. With w 0 the offset is multiplied
    // away, so the vector comes back unchanged.
    const Case cases[] = {
        {"no w", {1, 2, 3}, {11, 22, 33}},
        {"w 1", {1, 2, 3, 1}, {11, 22, 33, 1}},
        {"w 0", {1, 2, 3, 0}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {NumArray(Translation(10, 20, 30))};
        for (double d : c.point) args.push_back(Num(d));
        ExpectNear(Array("matrix_transform_vertex", std::move(args)), c.want, c.what);
    }
    // Nothing is read past a short array.
    EXPECT_TRUE(Array("matrix_transform_vertex", {NumArray({1, 0, 0}), Num(1), Num(2), Num(3)}).empty());
    EXPECT_TRUE(Reported("Illegal matrix expected array with 16 elements"));
    EXPECT_TRUE(Array("matrix_transform_vertex", {Num(1), Num(1), Num(2), Num(3)}).empty());
    EXPECT_TRUE(Reported("Illegal argument type"));
}

TEST_F(MatrixBuiltinsTest, ProjectionBuildersRefuseZeroSizes)
{
    EXPECT_TRUE(Array("matrix_build_projection_perspective", Nums({0, 10, 1, 100})).empty());
    EXPECT_TRUE(Reported("matrix_build_projection_perspective() - can't have width or height of zero"));
    EXPECT_TRUE(Array("matrix_build_projection_perspective_fov", Nums({60, 0, 1, 100})).empty());
    EXPECT_TRUE(Reported("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"));
    // Equal near and far planes are not refused like a zero size: the call returns the identity,
    // where the depth range of 5 - 5 would otherwise be a divisor.
    ExpectNear(Array("matrix_build_projection_perspective", Nums({10, 10, 5, 5})), Translation(0, 0, 0),
               "near equal to far");
    // The expected values come from the builder itself, so this checks that the built-in passes
    // width, height, near and far on in that order. The builder's own numbers are checked in the
    // MatrixMath tests.
    float ortho[16];
    Matrix_BuildOrtho(ortho, 200, 100, 1, 1000);
    std::vector<double> want(ortho, ortho + 16);
    ExpectNear(Array("matrix_build_projection_ortho", Nums({200, 100, 1, 1000})), want, "ortho");
}

TEST_F(MatrixBuiltinsTest, GetAndSetTheRenderersMatrices)
{
    const std::vector<double> world = Translation(4, 5, 6);
    // Kind 2 is the world matrix. The set takes effect only with a device present, which the
    // fixture's base provides.
    CallBuiltin("matrix_set", {Num(2), NumArray(world)});
    EXPECT_FALSE(g_ErrorAbortRequested);
    ExpectNear(Array("matrix_get", {Num(2)}), world, "world read back");

    struct Refusal {
        const char* what;
        const char* name;
        std::vector<RValue> args;
        const char* text;
    };
    // Kinds just outside the range on both sides, then bad matrices for a valid kind. A missing
    // matrix gets the same message as a number, while an array of the wrong length gets its own.
    Refusal refusals[] = {
        {"get kind 3", "matrix_get", {Num(3)}, "Illegal matrix type"},
        {"get kind -1", "matrix_get", {Num(-1)}, "Illegal matrix type"},
        {"set kind 3", "matrix_set", {Num(3), NumArray(world)}, "Illegal matrix type"},
        {"set a number", "matrix_set", {Num(2), Num(1)}, "Illegal argument type, expecting matrix"},
        {"set no matrix", "matrix_set", {Num(2)}, "Illegal argument type, expecting matrix"},
        {"set 15 elements", "matrix_set", {Num(2), NumArray(std::vector<double>(15, 0.0))}, "Illegal matrix"},
    };
    for (Refusal& r : refusals) {
        EXPECT_TRUE(Array(r.name, std::move(r.args)).empty()) << r.what;
        EXPECT_TRUE(Reported(r.text)) << r.what;
    }
    ExpectNear(Array("matrix_get", {Num(2)}), world, "world unchanged by the refusals");
    // The renderer's matrices are global, so the identity goes back in to keep later draws from
    // being moved by (4, 5, 6).
    CallBuiltin("matrix_set", {Num(2), NumArray(Translation(0, 0, 0))});
}

TEST_F(MatrixBuiltinsTest, TheStackHoldsFiftyPushesAndPopsBackToTheIdentity)
{
    EXPECT_EQ(Real("matrix_stack_is_empty"), 1.0);
    // A push multiplies its matrix with the current top, so the offsets add up: fifty steps of 1
    // along x give 50.
    for (int i = 0; i < 50; ++i) CallBuiltin("matrix_stack_push", {NumArray(Translation(1, 0, 0))});
    EXPECT_FALSE(Reported("stack is full"));
    ExpectNear(Array("matrix_stack_top"), Translation(50, 0, 0), "fifty translations");
    CallBuiltin("matrix_stack_push", {});
    EXPECT_TRUE(Reported("matrix_stack_push() - stack is full"));
    // One pop more than the fifty pushes that fitted. The surplus pop does no harm: the stack ends
    // empty with the identity still on top.
    for (int i = 0; i < 51; ++i) CallBuiltin("matrix_stack_pop", {});
    EXPECT_EQ(Real("matrix_stack_is_empty"), 1.0);
    ExpectNear(Array("matrix_stack_top"), Translation(0, 0, 0), "base after popping below it");
}

// A push that reports a bad matrix still adds one level, so a script's matching pop stays balanced
// and does not remove an outer entry.
TEST_F(MatrixBuiltinsTest, RefusedPushesStillGrowTheStack)
{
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
        CallBuiltin("matrix_stack_clear", {});
        CallBuiltin("matrix_stack_push", {r.arg});
        EXPECT_TRUE(Reported(r.text)) << r.what;
        // Checked before the pop, because popping an empty stack also leaves it empty. Together
        // the two checks show that the depth grew by exactly one.
        EXPECT_EQ(Real("matrix_stack_is_empty"), 0.0) << r.what;
        CallBuiltin("matrix_stack_pop", {});
        EXPECT_EQ(Real("matrix_stack_is_empty"), 1.0) << r.what;
    }
}

// The new top is the pushed matrix times the old top, so the matrix pushed last acts on a point
// first. The other order would take (1, 0, 0) to (11, 0, 0) and then to (0, -11, 0).
TEST_F(MatrixBuiltinsTest, PushingTThenRGivesRTimesT)
{
    const std::vector<double> t = Translation(10, 0, 0);
    const std::vector<double> r = Array("matrix_build", Nums({0, 0, 0, 0, 0, 90, 1, 1, 1}));
    CallBuiltin("matrix_stack_push", {NumArray(t)});
    CallBuiltin("matrix_stack_push", {NumArray(r)});
    const std::vector<double> top = Array("matrix_stack_top");
    ExpectNear(top, Array("matrix_multiply", {NumArray(r), NumArray(t)}), "R x T");
    // (1, 0, 0) is turned to (0, -1, 0) first and then moved by 10 along x.
    std::vector<RValue> args = {NumArray(top), Num(1), Num(0), Num(0)};
    ExpectNear(Array("matrix_transform_vertex", std::move(args)), {10, -1, 0}, "point");
}

TEST_F(MatrixBuiltinsTest, StackSetReplacesTheTopAndRefusesWhatIsNoMatrix)
{
    // A push without arguments adds a level, so the set below replaces that entry and not the
    // base.
    CallBuiltin("matrix_stack_push", {});
    CallBuiltin("matrix_stack_set", {NumArray(Translation(3, 4, 5))});
    ExpectNear(Array("matrix_stack_top"), Translation(3, 4, 5), "set");
    CallBuiltin("matrix_stack_set", {Num(1)});
    EXPECT_TRUE(Reported("matrix_stack_set() - expects matrix"));
    CallBuiltin("matrix_stack_set", {NumArray({1, 2})});
    EXPECT_TRUE(Reported("matrix_stack_set() - Illegal matrix"));
    ExpectNear(Array("matrix_stack_top"), Translation(3, 4, 5), "unchanged by the refusals");
    CallBuiltin("matrix_stack_pop", {});
    // The identity here shows that the set wrote only to the top entry.
    ExpectNear(Array("matrix_stack_top"), Translation(0, 0, 0), "the base below it");
}

}  // namespace
