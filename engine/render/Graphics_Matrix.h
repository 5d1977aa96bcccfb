// The renderer's transform setters: each flushes the batch, stores the matrix,
// rebuilds the products and hands the table to the shader. The table and the
// arithmetic are in Graphics_MatrixMath.
#pragma once

#include <cstdint>

#include "render/Graphics_MatrixMath.h"

void GR_Matrix_Set(int32_t index, const float* m);
void GR_Matrix_SetViewProj(const float* world, const float* view, const float* projection);
