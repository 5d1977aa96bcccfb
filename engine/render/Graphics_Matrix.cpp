// The flushing matrix setters: setting a matrix first submits the open batch, so
// vertices already reserved are drawn with the matrices they were made for.
#include "render/Graphics_Matrix.h"

#include <cstring>

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_StateDirty.h"
#include "render/Render_State.h"

namespace {

// Hands the table to the user shader and marks the built-in matrix constants.
void PublishMatrices()
{
    // The shader receives all five matrices, products included, so the products must be rebuilt
    // before this call.
    if (g_Render.shaders.current && g_Render.shaders.current->setMatrices)
        g_Render.shaders.current->setMatrices(g_Render.shaders.current->self, &g_Render.matrices.table[0][0], 5);
    StateDirty::pending |= SM_MATRICES;
}

}  // namespace

void GR_Matrix_Get(int32_t index, float* out)
{
    memcpy(out, g_Render.matrices.table[index], 16 * sizeof(float));
}

// The product entries are right as well, since a product of identities is the identity.
void GR_Matrix_InitIdentity()
{
    for (auto& m : g_Render.matrices.table)
        Matrix_Identity(m);
}

// Index 3 or 4 has no lasting effect: both products are rebuilt from world, view and projection
// straight after the store. Without a device the table stays untouched.
void GR_Matrix_Set(int32_t index, const float* m)
{
    if (!g_Render.device.gpu)
        return;
    GR_Batch_Flush();
    auto& table = g_Render.matrices.table;
    memcpy(table[index], m, 16 * sizeof(float));
    // World-view comes first because the second product reads it.
    Matrix_Multiply(table[MATRIX_WORLD_VIEW], table[MATRIX_WORLD], table[MATRIX_VIEW]);
    Matrix_Multiply(table[MATRIX_WORLD_VIEW_PROJECTION], table[MATRIX_WORLD_VIEW], table[MATRIX_PROJECTION]);
    PublishMatrices();
    if (index == MATRIX_VIEW || index == MATRIX_PROJECTION)
        g_Render.matrices.viewProjChanged = true;
}

// A null matrix keeps its present entry. Changing several at once costs one flush and one publish,
// where separate GR_Matrix_Set calls would repeat both.
void GR_Matrix_SetViewProj(const float* world, const float* view, const float* projection)
{
    if (!g_Render.device.gpu)
        return;
    GR_Batch_Flush();
    auto& table = g_Render.matrices.table;
    if (world)
        memcpy(table[MATRIX_WORLD], world, 16 * sizeof(float));
    if (view)
        memcpy(table[MATRIX_VIEW], view, 16 * sizeof(float));
    if (projection)
        memcpy(table[MATRIX_PROJECTION], projection, 16 * sizeof(float));
    if (view || projection)
        g_Render.matrices.viewProjChanged = true;
    // With only a new projection the stored world-view still holds, but the full product below
    // depends on all three and is always rebuilt.
    if (world || view)
        Matrix_Multiply(table[MATRIX_WORLD_VIEW], table[MATRIX_WORLD], table[MATRIX_VIEW]);
    Matrix_Multiply(table[MATRIX_WORLD_VIEW_PROJECTION], table[MATRIX_WORLD_VIEW], table[MATRIX_PROJECTION]);
    PublishMatrices();
}
