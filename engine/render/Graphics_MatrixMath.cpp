// The matrix arithmetic.
#include "render/Graphics_MatrixMath.h"

#include <cmath>
#include <cstring>

void Matrix_Identity(float* out)
{
    memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// The output must not overlap either input, because entries are written while later sums still
// read a and b. Use Matrix_MultiplyAffine to multiply in place on the left.
void Matrix_Multiply(float* out, const float* a, const float* b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

// Despite the name this is the full 4x4 product, with the same sums as Matrix_Multiply. The row
// copy lets out be the same matrix as a, but not b, whose rows are all read again for each row of
// out.
void Matrix_MultiplyAffine(float* out, const float* a, const float* b)
{
    // Row by row: each row of a is read whole before its row of out is written.
    for (int r = 0; r < 4; ++r) {
        float row[4] = {a[r * 4], a[r * 4 + 1], a[r * 4 + 2], a[r * 4 + 3]};
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += row[k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

// Maps x from -w/2..w/2 and y from -h/2..h/2 to -1..1, and z from zn..zf to 0..1. With zn 1 and zf
// 101, out[10] is 0.01 and out[14] is -0.01, so z = 1 gives 0 and z = 101 gives 1. A zero size or
// equal planes leave the identity instead of dividing by zero.
void Matrix_BuildOrtho(float* out, float w, float h, float zn, float zf)
{
    Matrix_Identity(out);
    if (!(w != 0.0f && h != 0.0f && zn != zf))
        return;
    memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f / w;
    out[5] = 2.0f / h;
    out[10] = 1.0f / (zf - zn);
    out[14] = zn / (zn - zf);
    out[15] = 1.0f;
}

// Here w and h are the view's size at the near plane: a point at x = w/2, z = zn gets clip x = zn
// and clip w = zn, which divides to 1. Depth runs from 0 at zn to 1 at zf after that divide.
void Matrix_BuildPerspective(float* out, float w, float h, float zn, float zf)
{
    Matrix_Identity(out);
    if (!(w != 0.0f && h != 0.0f && zn != zf))
        return;
    // Clears the identity's ones: out[15] must be 0 so that clip w is z alone, through out[11].
    memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * zn / w;
    out[5] = 2.0f * zn / h;
    out[10] = zf / (zf - zn);
    out[14] = -zn * zf / (zf - zn);
    out[11] = 1.0f;
}

// The angle is the full vertical one, in radians. At a right angle ys is 1, and an aspect of 2
// then makes out[0] 0.5, so twice the width fits across.
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float zn, float zf)
{
    Matrix_Identity(out);
    if (!(fov != 0.0f && aspect != 0.0f && zn != zf))
        return;
    memset(out, 0, 16 * sizeof(float));
    float ys = 1.0f / tanf(fov * 0.5f);
    out[5] = ys;
    out[0] = ys / aspect;
    out[10] = zf / (zf - zn);
    out[14] = -zn * zf / (zf - zn);
    out[11] = 1.0f;
}

namespace {

// Divides by the length, so the vector must not be zero.
void Normalise(float* v)
{
    float inv = 1.0f / sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

// The output must be separate from a and b, whose components are still read after out[0] is
// written.
void Cross(float* out, const float* a, const float* b)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// Builds a view whose z axis runs from eye to target. The two must differ, and up must not be
// parallel to that line, or the cross product has no length to normalise. With eye (0, 0, -10),
// target at the origin and up (0, 1, 0), the axes come out as the plain x, y and z, and the last
// row's z is 10: the target lies 10 in front.
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up)
{
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3], y[3];
    Cross(x, u, z);
    Normalise(x);
    Cross(y, z, x);
    Normalise(y);
    // The axes stand in the columns because points are row vectors; the last row moves the eye to
    // the origin.
    const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    memcpy(out, m, sizeof m);
}

// With row vectors, 90 degrees takes (1, 0) to (0, -1), which is counter-clockwise where y points
// down.
void Matrix_BuildRotationZ(float* out, float degrees)
{
    float a = degrees * 0.017453292f;
    float c = cosf(a), s = sinf(a);
    memset(out, 0, 16 * sizeof(float));
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
    out[10] = 1.0f;
    out[15] = 1.0f;
}

// For a row vector, each clip coordinate is the dot product with one column, so every clip limit
// becomes a sum or difference of columns. A point is inside a plane when its dot product with (x,
// y, z, 1) is not negative; for left, x >= -w becomes c3 + c0.
void Matrix_ExtractFrustumPlanes(float planes[6][4], const float* m)
{
    auto column = [m](int c, int row) { return m[row * 4 + c]; };
    for (int p = 0; p < 6; ++p) {
        for (int row = 0; row < 4; ++row) {
            const float c0 = column(0, row), c1 = column(1, row), c2 = column(2, row), c3 = column(3, row);
            float v = 0;
            switch (p) {
            case 0: v = c3 + c0; break;
            case 1: v = c3 - c0; break;
            case 2: v = c3 - c1; break;
            case 3: v = c3 + c1; break;
            // The near limit is z >= 0, not z >= -w, to match the 0..1 depth of the projections
            // built above.
            case 4: v = c2; break;
            case 5: v = c3 - c2; break;
            }
            planes[p][row] = v;
        }
        const float n = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]);
        // The fourth value is scaled too, so the dot product gives a distance. A plane without a
        // normal stays undivided.
        if (n > 0.0f)
            for (float& v : planes[p])
                v /= n;
    }
}

// Works out the transposed cofactors in a local array, then divides them by the determinant. For
// twice the identity, each diagonal cofactor is 8 and the determinant 16, giving 0.5.
bool Matrix_Inverse(float* m)
{
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] -
             m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] +
             m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] -
             m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] +
              m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] +
             m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] -
             m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] +
             m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] -
              m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
             m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] +
             m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] -
              m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] +
              m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
             m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
             m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
              m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expands along the first row, reusing the cofactors already found.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is refused; a nearly singular matrix still goes through, with very large
    // entries.
    if (det == 0.0f)
        return false;
    const float r = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * r;
    return true;
}
