// The renderer's transform table (view, projection, world and their products) and the
// matrix arithmetic: row-major 4x4 floats used with row vectors (p x M).
#pragma once

#include <cstdint>

enum GR_MatrixIndex { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };

// The table itself is g_Render.matrices (Render_State.h), indexed by GR_MatrixIndex.
void GR_Matrix_Get(int32_t index, float* out);
// Sets the table without a device or a flush (graphics start-up).
void GR_Matrix_InitIdentity();

void Matrix_Identity(float* out);
void Matrix_Multiply(float* out, const float* a, const float* b);
void Matrix_MultiplyAffine(float* out, const float* a, const float* b);
void Matrix_BuildOrtho(float* out, float w, float h, float zn, float zf);
void Matrix_BuildPerspective(float* out, float w, float h, float zn, float zf);
void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float zn, float zf);
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up);
void Matrix_BuildRotationZ(float* out, float degrees);
