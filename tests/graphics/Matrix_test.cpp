// The transform table and matrix builders.
#include <cmath>
#include <cstring>

#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Render_State.h"

namespace {

// The rows hold a zero first size, a zero second size and equal near and far planes. For the
// field-of-view builder the first two numbers are the angle and the aspect.
TEST(MatrixMath, ProjectionsGiveIdentityForDegenerateArguments)
{
    float m[16], id[16];
    Matrix_Identity(id);
    const float cases[][4] = {{0, 10, 1, 100}, {10, 0, 1, 100}, {10, 10, 5, 5}};
    for (const auto& c : cases) {
        // The fill makes sure that an identity found after the next call was written by it and not
        // left over.
        memset(m, 0x7f, sizeof m);
        Matrix_BuildOrtho(m, c[0], c[1], c[2], c[3]);
        EXPECT_EQ(memcmp(m, id, sizeof m), 0);
        Matrix_BuildPerspective(m, c[0], c[1], c[2], c[3]);
        EXPECT_EQ(memcmp(m, id, sizeof m), 0);
        Matrix_BuildPerspectiveFov(m, c[0], c[1], c[2], c[3]);
        EXPECT_EQ(memcmp(m, id, sizeof m), 0);
    }
    // The scales are 2 / 200 and 2 / 100. Depth runs from 0 to 1: z = 1 gives 1/31999 - 1/31999 =
    // 0, and z = 32000 gives 31999/31999 = 1.
    Matrix_BuildOrtho(m, 200, 100, 1, 32000);
    EXPECT_FLOAT_EQ(m[0], 0.01f);
    EXPECT_FLOAT_EQ(m[5], 0.02f);
    EXPECT_FLOAT_EQ(m[10], 1.0f / 31999.0f);
    EXPECT_FLOAT_EQ(m[14], 1.0f / -31999.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST(MatrixMath, RotationTurnsClockwiseOnAYDownScreen)
{
    float m[16];
    Matrix_BuildRotationZ(m, 90);
    // The point (1, 0) as a row times the matrix. It lands on (0, -1), which is one unit up where
    // y grows downwards.
    float x = 1 * m[0] + 0 * m[4] + m[12], y = 1 * m[1] + 0 * m[5] + m[13];
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);
}

// The fourth columns here are not 0, 0, 0, 1, yet all sixteen elements must equal the full
// product. Small whole numbers are exact in float, which is what allows a bytewise comparison.
TEST(MatrixMath, AffineProductMayOverwriteItsFirstOperand)
{
    float a[16], b[16], expected[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float((i * 7) % 5) - 2.0f;
    }
    // Computed first, because the next call overwrites a while still reading from it.
    Matrix_Multiply(expected, a, b);
    Matrix_MultiplyAffine(a, a, b);
    EXPECT_EQ(memcmp(a, expected, sizeof a), 0);
}

TEST(MatrixMath, LookAtMovesTheEyeToTheOrigin)
{
    const float eye[3] = {10, 20, -16000}, target[3] = {10, 20, 0}, up[3] = {0, 1, 0};
    float m[16];
    Matrix_BuildLookAt(m, eye, target, up);
    // The point straight ahead lands on the z axis.
    float p[3] = {10, 20, 5};
    float out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    EXPECT_NEAR(out[0], 0.0f, 1e-3f);
    EXPECT_NEAR(out[1], 0.0f, 1e-3f);
    // The distance from the eye: 5 - (-16000) = 16005. Floats of this size are about 0.001 apart,
    // hence the wider tolerance.
    EXPECT_NEAR(out[2], 16005.0f, 1e-2f);
}

TEST(MatrixTable, SettingWithoutADeviceChangesNothing)
{
    // The test relies on this: with a device the setters would write the threes into the table.
    ASSERT_EQ(g_Render.device.gpu, nullptr);
    float before[16], m[16], after[16];
    GR_Matrix_Get(MATRIX_WORLD, before);
    for (float& v : m)
        v = 3.0f;
    GR_Matrix_Set(MATRIX_WORLD, m);
    GR_Matrix_SetViewProj(m, m, m);
    GR_Matrix_Get(MATRIX_WORLD, after);
    EXPECT_EQ(memcmp(before, after, sizeof before), 0);
}

class MatrixTableTest : public RenderTest {};

TEST_F(MatrixTableTest, SettingOnlyTheProjectionKeepsWorldView)
{
    float world[16], view[16], proj[16];
    Matrix_Identity(world);
    world[12] = 5;
    Matrix_Identity(view);
    view[13] = 7;
    GR_Matrix_SetViewProj(world, view, nullptr);
    float wv[16];
    GR_Matrix_Get(MATRIX_WORLD_VIEW, wv);
    EXPECT_FLOAT_EQ(wv[12], 5.0f);
    EXPECT_FLOAT_EQ(wv[13], 7.0f);

    // Change world × view behind the setters' back: only the projection is given, so
    // world × view is not recomputed, and world × view × projection uses it.
    g_Render.matrices.table[MATRIX_WORLD_VIEW][12] = 100;
    // Width 2 gives an x scale of 2 / 2 = 1, so the planted 100 reaches the full product
    // unchanged.
    Matrix_BuildOrtho(proj, 2, 2, 0, 1);
    // Cleared so that the check below can only see a flag raised by the next call.
    g_Render.matrices.viewProjChanged = false;
    GR_Matrix_SetViewProj(nullptr, nullptr, proj);
    EXPECT_TRUE(g_Render.matrices.viewProjChanged);
    EXPECT_FLOAT_EQ(g_Render.matrices.table[MATRIX_WORLD_VIEW][12], 100.0f);
    EXPECT_FLOAT_EQ(g_Render.matrices.table[MATRIX_WORLD_VIEW_PROJECTION][12], 100.0f);

    // GR_Matrix_Set recomputes both products.
    GR_Matrix_Set(MATRIX_WORLD, world);
    EXPECT_FLOAT_EQ(g_Render.matrices.table[MATRIX_WORLD_VIEW][12], 5.0f);
}

// Vertices are batched and transformed when drawn, so a matrix change has to draw the waiting ones
// first. Otherwise the red square would move right along with the green one.
TEST_F(MatrixTableTest, SettingAMatrixDrawsWhatWasReservedWithTheOldOne)
{
    DrawRect(0, 0, 8, 8, RGBA(255, 0, 0));
    float world[16];
    Matrix_Identity(world);
    world[12] = 16;  // move everything 16 pixels right
    GR_Matrix_Set(MATRIX_WORLD, world);
    DrawRect(0, 0, 8, 8, RGBA(0, 255, 0));
    // Has to come before the pixel reads: the green square is still waiting here, and reading a
    // pixel draws it, which makes the count 2.
    EXPECT_EQ(g_Render.stats.batches, 1);
    EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(20, 4), RGBA(0, 255, 0));
    EXPECT_EQ(g_Render.stats.batches, 2);
}

}  // namespace
