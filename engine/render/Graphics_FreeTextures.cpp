#include "render/Graphics_FreeTextures.h"

#include <cstdint>

#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

void GR_Texture_FreeAll()
{
    // Surfaces name entries of the texture table by id: they go first, so that
    // no record outlives its render target and later names another texture.
    Surface_Shutdown();
    for (int32_t i = 0; i < g_Render.textures.count; ++i)
        GR_Texture_Free(i);
    GR_Texture_ClearTable();
}
