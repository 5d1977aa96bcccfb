// The matrix arithmetic: row-major 4x4 floats used with row vectors (p x M), and the
// entries of the renderer's transform table (view, projection, world and their
// products; the table is in Graphics_Matrix).
#pragma once

#include <cstdint>
#include <cstring>

enum GR_MatrixIndex { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };

void Matrix_Identity(float* out);
void Matrix_Multiply(float* out, const float* a, const float* b);
void Matrix_MultiplyAffine(float* out, const float* a, const float* b);
void Matrix_BuildOrtho(float* out, float w, float h, float zn, float zf);
void Matrix_BuildPerspective(float* out, float w, float h, float zn, float zf);
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float zn, float zf);
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up);
void Matrix_BuildRotationZ(float* out, float degrees);
// The six clip planes (left, right, top, bottom, near, far) of a view x projection
// matrix, each normalised by its normal's length.
void Matrix_ExtractFrustumPlanes(float planes[6][4], const float* m);
// Inverts in place; false, leaving m as it was, when it has no inverse.
bool Matrix_Inverse(float* m);

// Whether two matrices hold the same bits (a memo of a value worked out from
// one holds for the other), in four 16-byte compares rather than a call.
inline bool Matrix_SameBits(const float* a, const float* b)
{
    uint64_t x[8], y[8];
    memcpy(x, a, sizeof x);
    memcpy(y, b, sizeof y);
    uint64_t differ = 0;
    for (int i = 0; i < 8; ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}
