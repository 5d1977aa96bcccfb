// The renderer's transform table (g_Render.matrices, Render_State.h, indexed by
// GR_MatrixIndex) and its setters: each setter flushes the batch, stores the
// matrix, rebuilds the products and hands the table to the shader. The
// arithmetic is in Graphics_MatrixMath.
#pragma once

#include <cstdint>

#include "render/Graphics_MatrixMath.h"

// Copies entry index (0-4; not range-checked).
void GR_Matrix_Get(int32_t index, float* out);
// Sets the table without a device or a flush (graphics start-up).
void GR_Matrix_InitIdentity();
void GR_Matrix_Set(int32_t index, const float* m);
void GR_Matrix_SetViewProj(const float* world, const float* view, const float* projection);
